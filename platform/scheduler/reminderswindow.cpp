/*
 * Builds the reminders tool window over a ReminderService. Its list mirrors the service's active
 * reminders, and the buttons, the Delete key and row activation call back into the service to
 * open, dismiss or snooze. On each change the service reports, remindersChanged refills the list
 * through fillList, which restores the selection and the current row by comparing reminders by
 * value. It then shows the window for a newly arrived reminder, or hides it when the list empties.
 * Row i of the tree always stands for shown_[i], so the two are rebuilt together. Every command
 * runs through reportErrors, so a failing write is shown to the user instead of escaping into Qt's
 * event loop.
 */
#include "reminderswindow.h"

#include "schedulertime.h"

#include "platform/ui/errorreport.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace scheduler {

namespace {

// Refreshes the "Due in" texts twice a minute while the window is shown, so a text counted in
// whole minutes is at most half a minute stale.
constexpr int kDueRefreshMsecs = 30000;
constexpr qint64 kMinutesPerHour = 60;
constexpr qint64 kMinutesPerDay = 24 * kMinutesPerHour;
constexpr qint64 kMinutesPerWeek = 7 * kMinutesPerDay;

// Singular without a count, plural with one: count(1, "hour") gives "1 hour", count(3, "day")
// gives "3 days".
QString count(qint64 n, const char* unit) {
    return n == 1 ? QStringLiteral("1 %1").arg(QLatin1String(unit))
                  : QStringLiteral("%1 %2s").arg(n).arg(QLatin1String(unit));
}

}  // namespace

// Picks the largest unit the span reaches and rounds down. For example, -5400000 ms is 90 minutes;
// that is not under 60, so it becomes 1 hour, and the negative sign gives "1 hour overdue". A span
// of 30000 ms is 0 whole minutes and reads "Now", whether it is early or late.
QString reminderDueText(qint64 msecsUntilStart) {
    const qint64 minutes = std::llabs(msecsUntilStart) / kMsecsPerMinute;
    if (minutes == 0)
        return QStringLiteral("Now");
    QString amount;
    if (minutes < kMinutesPerHour)
        amount = count(minutes, "minute");
    else if (minutes < kMinutesPerDay)
        amount = count(minutes / kMinutesPerHour, "hour");
    else if (minutes < kMinutesPerWeek)
        amount = count(minutes / kMinutesPerDay, "day");
    else
        amount = count(minutes / kMinutesPerWeek, "week");
    // A span of zero never gets here, since it is under a minute; a negative span means the start
    // has already passed.
    return msecsUntilStart > 0 ? QStringLiteral("in ") + amount
                               : amount + QStringLiteral(" overdue");
}

// The lengths are in milliseconds, the form that snooze(reminder, msecs) takes; the constructor
// stores each one as its combo box item's data, in this order.
QList<std::pair<QString, qint64>> RemindersWindow::snoozeChoices() {
    constexpr qint64 minute = kMsecsPerMinute;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    return {{QStringLiteral("5 minutes"), 5 * minute},
            {QStringLiteral("10 minutes"), 10 * minute},
            {QStringLiteral("15 minutes"), 15 * minute},
            {QStringLiteral("30 minutes"), 30 * minute},
            {QStringLiteral("1 hour"), hour},
            {QStringLiteral("2 hours"), 2 * hour},
            {QStringLiteral("4 hours"), 4 * hour},
            {QStringLiteral("8 hours"), 8 * hour},
            {QStringLiteral("0.5 days"), 12 * hour},
            {QStringLiteral("1 day"), day},
            {QStringLiteral("2 days"), 2 * day},
            {QStringLiteral("3 days"), 3 * day},
            {QStringLiteral("4 days"), 4 * day},
            {QStringLiteral("1 week"), 7 * day},
            {QStringLiteral("2 weeks"), 14 * day}};
}

// Builds the widgets, routes every command through command(), and fills the list from the
// service's current active reminders. Without a service the list starts empty and each command
// does nothing, because each one checks service_.
RemindersWindow::RemindersWindow(ReminderService* service, QWidget* parent)
    : QWidget(parent, Qt::Tool), service_(service) {
    setObjectName(QStringLiteral("RemindersWindow"));
    setWindowTitle(QStringLiteral("Reminders"));
    resize(460, 320);

    subject_ = new QLabel(this);
    subject_->setObjectName(QStringLiteral("lblSubject"));
    QFont bold = subject_->font();
    bold.setBold(true);
    subject_->setFont(bold);
    // Captions are user text; plain format keeps any markup in them from being rendered.
    subject_->setTextFormat(Qt::PlainText);
    startTime_ = new QLabel(this);
    startTime_->setObjectName(QStringLiteral("lblStartTime"));

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("lvReminders"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Subject"), QStringLiteral("Due in")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    // Extended selection lets Dismiss and Snooze act on several reminders at once; Open is enabled
    // only for exactly one.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    openButton_ = new QPushButton(QStringLiteral("&Open Item"), this);
    openButton_->setObjectName(QStringLiteral("btnOpenItem"));
    dismissButton_ = new QPushButton(QStringLiteral("&Dismiss"), this);
    dismissButton_->setObjectName(QStringLiteral("btnDismiss"));
    dismissAllButton_ = new QPushButton(QStringLiteral("Dismiss &All"), this);
    dismissAllButton_->setObjectName(QStringLiteral("btnDismissAll"));
    snoozeButton_ = new QPushButton(QStringLiteral("&Snooze"), this);
    snoozeButton_->setObjectName(QStringLiteral("btnSnooze"));
    snoozeBox_ = new QComboBox(this);
    snoozeBox_->setObjectName(QStringLiteral("cmbSnooze"));
    for (const auto& choice : snoozeChoices())
        snoozeBox_->addItem(choice.first, choice.second);
    auto* snoozeLabel = new QLabel(QStringLiteral("Click Snooze to be &reminded again in:"), this);
    // The label's &r mnemonic moves focus to the snooze box.
    snoozeLabel->setBuddy(snoozeBox_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(subject_);
    layout->addWidget(startTime_);
    layout->addWidget(list_, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(dismissAllButton_);
    listButtons->addStretch(1);
    listButtons->addWidget(openButton_);
    listButtons->addWidget(dismissButton_);
    layout->addLayout(listButtons);
    layout->addWidget(snoozeLabel);
    auto* snoozeRow = new QHBoxLayout;
    snoozeRow->addWidget(snoozeBox_, 1);
    snoozeRow->addWidget(snoozeButton_);
    layout->addLayout(snoozeRow);

    connect(openButton_, &QPushButton::clicked, this,
            [this] { command(&RemindersWindow::openItem); });
    connect(dismissButton_, &QPushButton::clicked, this,
            [this] { command(&RemindersWindow::dismissSelected); });
    connect(dismissAllButton_, &QPushButton::clicked, this,
            [this] { command(&RemindersWindow::dismissAll); });
    connect(snoozeButton_, &QPushButton::clicked, this,
            [this] { command(&RemindersWindow::snoozeSelected); });
    // Activating a row (double click or Enter) opens its event, like the Open button.
    connect(list_, &QTreeWidget::itemActivated, this,
            [this] { command(&RemindersWindow::openItem); });
    // A selection change only refreshes the details and the button states; it writes nothing, so
    // it does not go through command().
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { updateDetails(); });
    // Delete dismisses the selected reminders; Escape puts the window away.
    auto* dismissKey = new QAction(this);
    dismissKey->setShortcut(QKeySequence::Delete);
    // WidgetWithChildrenShortcut limits Delete and Escape to this window and its children, so they
    // do not fire while focus is elsewhere.
    dismissKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(dismissKey, &QAction::triggered, this,
            [this] { command(&RemindersWindow::dismissSelected); });
    addAction(dismissKey);
    auto* closeKey = new QAction(this);
    closeKey->setShortcut(QKeySequence::Cancel);
    closeKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(closeKey, &QAction::triggered, this, &QWidget::hide);
    addAction(closeKey);

    // The timer runs only while the window is shown: showEvent starts it and hideEvent stops it.
    dueTimer_.setInterval(kDueRefreshMsecs);
    connect(&dueTimer_, &QTimer::timeout, this,
            [this] { ui::reportErrors([this] { updateDueTexts(); }); });
    // The service is held in a QPointer, so every later use checks it; Qt drops the connection
    // when either object is destroyed.
    if (service_) {
        connect(service_, &ReminderService::activeRemindersChanged, this,
                [this] { ui::reportErrors([this] { remindersChanged(); }); });
        fillList(service_->activeReminders());
    } else {
        fillList({});
    }
}

// Calls a member command through a pointer to member, so that errors from the service's writes are
// reported here rather than leaving the slot that triggered them.
void RemindersWindow::command(void (RemindersWindow::*action)()) {
    ui::reportErrors([this, action] { (this->*action)(); });
}

// Compares the new active list with what is shown before refilling. Any reminder not yet listed
// shows and raises the window, and a list that goes from some reminders to none hides it. A list
// that only shrank, or stayed the same, leaves the window as the user left it.
void RemindersWindow::remindersChanged() {
    const QList<Reminder> active = service_ ? service_->activeReminders() : QList<Reminder>();
    const bool arrived = std::any_of(active.cbegin(), active.cend(),
                                     [this](const Reminder& r) { return !shown_.contains(r); });
    const bool emptied = active.isEmpty() && !shown_.isEmpty();
    fillList(active);
    if (arrived) {
        show();
        raise();
    } else if (emptied) {
        hide();
    }
}

// Remembers the selected reminders, and the reminder in the current row, by value before clearing,
// because clear() deletes the items. After refilling, it reselects every remembered reminder that
// is still present, wherever its row moved to.
void RemindersWindow::fillList(const QList<Reminder>& reminders) {
    const QList<Reminder> selected = selectedReminders();
    QTreeWidgetItem* current = list_->currentItem();
    // The current item's row is mapped through the old shown_, so this must be read before shown_
    // is replaced.
    const Reminder currentReminder =
        current != nullptr ? shown_.value(list_->indexOfTopLevelItem(current)) : Reminder();
    {
        // Signals are blocked during the rebuild so that itemSelectionChanged does not run
        // updateDetails on a half-built list; updateDetails runs once at the end instead.
        const QSignalBlocker blocker(list_);
        list_->clear();
        shown_ = reminders;
        for (const Reminder& r : std::as_const(shown_))
            new QTreeWidgetItem(list_, {r.caption, QString()});
        bool any = false;
        for (int i = 0; i < shown_.size(); ++i) {
            if (selected.contains(shown_[i])) {
                list_->topLevelItem(i)->setSelected(true);
                any = true;
            }
            if (current != nullptr && shown_[i] == currentReminder)
                list_->setCurrentItem(list_->topLevelItem(i), 0, QItemSelectionModel::NoUpdate);
        }
        // Something is always selected, so the buttons act on what the user sees first.
        if (!any && !shown_.isEmpty())
            list_->setCurrentItem(list_->topLevelItem(0));
    }
    // One reminder gives "1 Reminder"; none or several give "0 Reminders" or "3 Reminders".
    setWindowTitle(shown_.size() == 1 ? QStringLiteral("1 Reminder")
                                      : QStringLiteral("%1 Reminders").arg(shown_.size()));
    updateDueTexts();
    updateDetails();
}

// Measures to the event's start, not to the reminder time, using the service's clock, so a test
// clock drives these texts too. An event starting at 10:00, read at 09:50, gives 600000 ms and
// shows "in 10 minutes".
void RemindersWindow::updateDueTexts() {
    if (!service_)
        return;
    const qint64 now = wallMsecs(service_->now());
    // Both bounds keep the loop within shown_ and within the tree, should their sizes differ.
    for (int i = 0; i < shown_.size() && i < list_->topLevelItemCount(); ++i)
        list_->topLevelItem(i)->setText(1, reminderDueText(shown_[i].startWall - now));
}

// With one reminder selected, shows its caption and start time; with none or several, shows a
// count instead. Open needs exactly one selected reminder, Dismiss and Snooze need at least one,
// and Dismiss All needs only that the list is not empty.
void RemindersWindow::updateDetails() {
    const QList<Reminder> selected = selectedReminders();
    if (selected.size() == 1) {
        subject_->setText(selected.first().caption);
        // The day written out and the time to the minute: a date-time's long form would add
        // seconds and the zone.
        const QDateTime start = selected.first().start();
        // A default QLocale follows the application's default locale.
        const QLocale locale;
        startTime_->setText(QStringLiteral("Start time: ") +
                            locale.toString(start.date(), QLocale::LongFormat) + QLatin1Char(' ') +
                            locale.toString(start.time(), QLocale::ShortFormat));
    } else {
        subject_->setText(selected.isEmpty()
                              ? QStringLiteral("No reminder is selected.")
                              : QStringLiteral("%1 reminders are selected.").arg(selected.size()));
        startTime_->clear();
    }
    openButton_->setEnabled(selected.size() == 1);
    dismissButton_->setEnabled(!selected.isEmpty());
    snoozeButton_->setEnabled(!selected.isEmpty());
    dismissAllButton_->setEnabled(!shown_.isEmpty());
}

// Row i stands for shown_[i]; the result keeps list order, which dismissSelected relies on.
QList<Reminder> RemindersWindow::selectedReminders() const {
    QList<Reminder> selected;
    for (int i = 0; i < shown_.size() && i < list_->topLevelItemCount(); ++i) {
        if (list_->topLevelItem(i)->isSelected())
            selected << shown_[i];
    }
    return selected;
}

void RemindersWindow::openItem() {
    const QList<Reminder> selected = selectedReminders();
    if (service_ && selected.size() == 1)
        service_->openEvent(selected.first());
}

void RemindersWindow::dismissSelected() {
    // In list order, earliest first: an occurrence of a series then moves the series on.
    const QList<Reminder> selected = selectedReminders();
    // The reminders are copied into `selected` before the loop, so a dismiss that changes the
    // active list and refills the window does not change what this loop walks.
    for (const Reminder& r : selected) {
        if (service_)
            service_->dismiss(r);
    }
}

void RemindersWindow::dismissAll() {
    if (service_)
        service_->dismissAll();
}

void RemindersWindow::snoozeSelected() {
    const QList<Reminder> selected = selectedReminders();
    // The item's data is the length in milliseconds taken from snoozeChoices; every selected
    // reminder is snoozed for the same length.
    const qint64 msecs = snoozeBox_->currentData().toLongLong();
    for (const Reminder& r : selected) {
        if (service_)
            service_->snooze(r, msecs);
    }
}

// Refreshes the texts as soon as the window is shown, since they may have gone stale while it was
// hidden, then keeps them current through the timer.
void RemindersWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateDueTexts();
    dueTimer_.start();
}

void RemindersWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    dueTimer_.stop();
}

}  // namespace scheduler
