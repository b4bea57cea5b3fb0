/*
 * Builds the scheduler control's two context menus each time one opens, and the label swatch drawn
 * in them. The cell menu creates events in the selected cells and moves the view by date. The
 * event menu opens, relabels, sets the state of or deletes the selected events. Its items capture
 * the selected events' keys, not their occurrences, and look each key up again when chosen, so an
 * event no longer shown is skipped. The handlers that change events run inside ui::reportErrors.
 */
#include "schedulermenus.h"

#include "eventlabels.h"
#include "schedulercontrol.h"

#include "platform/ui/errorreport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace scheduler {

QPixmap labelSwatch(const QColor& color, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0, 0, 0, 120));
    p.setBrush(color.isValid() ? color : QColor(Qt::transparent));
    // Drawn one pixel short of size, so the right and bottom frame edges stay inside the pixmap.
    p.drawRect(0, 0, size - 1, size - 1);
    return pixmap;
}

namespace {

// A modal dialog on the stack whose widgets are its children; the date and view are applied only
// on Ok.
void goToDateDialog(SchedulerControl& control) {
    SchedulerControl* c = &control;
    QDialog dialog(c);
    dialog.setWindowTitle(QStringLiteral("Go to Date"));
    auto* form = new QFormLayout(&dialog);
    auto* date = new QDateEdit(c->date(), &dialog);
    date->setCalendarPopup(true);
    auto* view = new QComboBox(&dialog);
    // Each item carries its view type as data, and the chosen one is read back for goToDate.
    view->addItem(QStringLiteral("Day"), int(SchedulerViewType::Day));
    view->addItem(QStringLiteral("Work Week"), int(SchedulerViewType::WorkWeek));
    view->addItem(QStringLiteral("Week"), int(SchedulerViewType::Week));
    view->addItem(QStringLiteral("Month"), int(SchedulerViewType::Month));
    view->setCurrentIndex(int(c->viewType()));
    form->addRow(QStringLiteral("&Date:"), date);
    form->addRow(QStringLiteral("&Show in:"), view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() == QDialog::Accepted)
        c->goToDate(date->date(), SchedulerViewType(view->currentData().toInt()));
}

}  // namespace

std::unique_ptr<QMenu> SchedulerMenus::cellMenu(SchedulerControl& control) {
    SchedulerControl* c = &control;
    auto menu = std::make_unique<QMenu>(c);
    menu->setObjectName(QStringLiteral("schedulerCellPopupMenu"));
    // The three new-event items are disabled when the cell column's resource is read-only, no
    // storage is set or creating is not allowed.
    const bool readOnly = c->resourceReadOnly(c->columnResource(c->cellColumn_)) || !c->storage_ ||
                          !c->creatingAllowed_;
    QAction* a = menu->addAction(QStringLiteral("&New Event"), c,
                                 [c] { ui::reportErrors([c] { c->newEvent(false, false); }); });
    a->setEnabled(!readOnly);
    a = menu->addAction(QStringLiteral("New All Day &Event"), c,
                        [c] { ui::reportErrors([c] { c->newEvent(true, false); }); });
    a->setEnabled(!readOnly);
    a = menu->addAction(QStringLiteral("New &Recurring Event"), c,
                        [c] { ui::reportErrors([c] { c->newEvent(false, true); }); });
    a->setEnabled(!readOnly);
    menu->addSeparator();
    menu->addAction(QStringLiteral("T&oday"), c, [c] {
        c->goToDate(c->currentDateTime().date(),
                    c->viewType_ == SchedulerViewType::Day ? SchedulerViewType::Day : c->viewType_);
    });
    menu->addAction(QStringLiteral("Go &to Date..."), c, [c] { goToDateDialog(*c); });
    // Without a selected cell the control's date is used; otherwise the day of the cell start, its
    // wall milliseconds divided by a day's length taken as a Julian day number.
    const QDate day = c->cellStart_ == kNoWallTime
                          ? c->date_
                          : QDate::fromJulianDay(c->cellStart_ / kMsecsPerDay);
    menu->addAction(QStringLiteral("Go to This &Day"), c,
                    [c, day] { c->goToDate(day, SchedulerViewType::Day); });
    return menu;
}

std::unique_ptr<QMenu> SchedulerMenus::eventMenu(SchedulerControl& control) {
    SchedulerControl* c = &control;
    auto menu = std::make_unique<QMenu>(c);
    menu->setObjectName(QStringLiteral("schedulerEventPopupMenu"));
    const QList<SchedulerEventOccurrence> events = c->selectedEvents();
    // One selected event on a read-only resource is enough to disable labels, states and delete
    // for the whole selection.
    const bool readOnly =
        std::any_of(events.cbegin(), events.cend(), [c](const SchedulerEventOccurrence& o) {
            return c->resourceReadOnly(o.event->resourceId());
        });
    // Keys, not occurrences, go into the handlers; each handler maps them back to the events shown
    // when it runs.
    QList<SchedulerControl::Key> keys;
    for (const SchedulerEventOccurrence& o : events)
        keys << SchedulerControl::keyOf(o);
    // Applies a change to each selected event still shown when the item is chosen.
    const auto forEach = [c, keys](const std::function<void(SchedulerEvent&)>& change) {
        // Each change goes through the actions, so each series occurrence asks whether the change
        // is for it or for the series; keys no longer shown are skipped.
        ui::reportErrors([&] {
            for (const SchedulerControl::Key& k : keys) {
                const int i = c->shownIndexOf(k);
                if (i >= 0)
                    c->actions_.change(c->shown_[i], [&](SchedulerEvent& e, bool) { change(e); });
            }
        });
    };

    QAction* open = menu->addAction(QStringLiteral("&Open"), c, [c, keys] {
        ui::reportErrors([&] {
            // Open edits the first key only, and it is enabled only when exactly one event is
            // selected.
            const int i = keys.isEmpty() ? -1 : c->shownIndexOf(keys.front());
            if (i >= 0)
                c->editEvent(c->shown_[i], true, false);
        });
    });
    open->setEnabled(events.size() == 1);

    QMenu* labels = menu->addMenu(QStringLiteral("Label"));
    labels->setObjectName(QStringLiteral("schedulerLabelMenu"));
    labels->setEnabled(!readOnly && !events.isEmpty());
    // A label is checked only with a single selected event; with several, current is -1.
    const int current = events.size() == 1 ? events.front().event->labelColor() : -1;
    // The swatch is two pixels smaller than a line of the control's font.
    const int swatch = c->fontMetrics().height() - 2;
    for (const EventLabel& label : eventLabels().labels()) {
        QAction* a = labels->addAction(QIcon(labelSwatch(colorFromValue(label.color), swatch)),
                                       label.caption);
        a->setCheckable(true);
        a->setChecked(label.color == current);
        const int color = label.color;
        // The colour is captured by value, so each item sets its own label.
        QObject::connect(a, &QAction::triggered, c, [forEach, color] {
            forEach([color](SchedulerEvent& e) { e.setLabelColor(color); });
        });
    }

    QMenu* showAs = menu->addMenu(QStringLiteral("&Show Time As"));
    showAs->setObjectName(QStringLiteral("schedulerShowTimeAsMenu"));
    showAs->setEnabled(!readOnly && !events.isEmpty());
    const std::pair<EventState, QString> states[] = {
        {EventState::Free, QStringLiteral("&Free")},
        {EventState::Tentative, QStringLiteral("&Tentative")},
        {EventState::Busy, QStringLiteral("&Busy")},
        {EventState::OutOfOffice, QStringLiteral("&Out of Office")},
    };
    for (const auto& [state, caption] : states) {
        QAction* a = showAs->addAction(caption);
        a->setCheckable(true);
        // Checked only when one event is selected and its state matches.
        a->setChecked(events.size() == 1 && events.front().event->state() == state);
        const EventState s = state;
        QObject::connect(a, &QAction::triggered, c,
                         [forEach, s] { forEach([s](SchedulerEvent& e) { e.setState(s); }); });
    }
    menu->addSeparator();
    QAction* del = menu->addAction(QStringLiteral("&Delete"), c, [c, keys] {
        // The selection is set back to the events the menu was opened on before deleting, in case
        // it changed while the menu was open.
        c->selection_ = keys;
        ui::reportErrors([c] { c->deleteSelectedEvents(); });
    });
    del->setEnabled(!readOnly && !events.isEmpty());
    // Listeners get the finished menu and its label submenu before the caller shows it.
    Q_EMIT c->eventPopupMenuPopup(menu.get(), labels);
    return menu;
}

}  // namespace scheduler
