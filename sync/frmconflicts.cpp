/*
 * Builds the conflicts dialog, with one table row per conflict: the event's description, a
 * drop-down of actions and the calendar item's description. The constructor lays out the toolbar,
 * label, table and buttons, then fills the rows from the conflict list it holds by reference. Each
 * row's chosen action lives in its action cell under a private data role, and the toolbar buttons
 * and drop-downs change only that cell. When the dialog closes, done copies each row's action back
 * into the list by index. This works because fill made row i from entry i.
 */
#include "frmconflicts.h"

#include "eventconflict.h"
#include "outlooksynchronizer.h"

#include "platform/calendar/calendarmodel.h"
#include "platform/scheduler/recurrencedescription.h"
#include "platform/scheduler/schedulerevent.h"
#include "platform/ui/errorreport.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The action value is kept in its own role because the text alone cannot tell the two "Replace"
// entries apart.
constexpr int kActionRole = Qt::UserRole + 1;

struct ActionEntry {
    int value;
    const char* text;
    int picture;
};

// In the order the drop-down lists them.
constexpr ActionEntry kActions[] = {{exchange::caReplaceItem, "Replace", 0},
                                    {exchange::caReplaceEvent, "Replace", 1},
                                    {exchange::caSkip, "Skip", 2}};

// A value not found in kActions gets the last entry, so an unknown value such as 7 is shown as
// skip.
const ActionEntry& actionEntry(int value) {
    for (const ActionEntry& entry : kActions) {
        if (entry.value == value)
            return entry;
    }
    return kActions[2];
}

// Value, text and picture all come from the same entry, so the three always agree.
void showAction(QStandardItem* item, int value) {
    const ActionEntry& entry = actionEntry(value);
    item->setData(entry.value, kActionRole);
    item->setText(QString::fromLatin1(entry.text));
    item->setIcon(TfrmConflicts::actionPicture(entry.picture));
}

// An arrow across the picture, pointing right (towards the calendar's column) or left.
QPixmap arrowPicture(int size, bool towardsRight, QColor colour) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath arrow;
    // The outline is given in fractions of the size: a shaft from 0.08 to 0.55 across, between
    // heights 0.38 and 0.62, and a head whose tip is at 0.94, mid-height.
    arrow.moveTo(0.08 * s, 0.38 * s);
    arrow.lineTo(0.55 * s, 0.38 * s);
    arrow.lineTo(0.55 * s, 0.18 * s);
    arrow.lineTo(0.94 * s, 0.5 * s);
    arrow.lineTo(0.55 * s, 0.82 * s);
    arrow.lineTo(0.55 * s, 0.62 * s);
    arrow.lineTo(0.08 * s, 0.62 * s);
    arrow.closeSubpath();
    // The mirror maps x to s - x, so on a 32 px picture the tip at 30.08 moves to 1.92.
    if (!towardsRight)
        arrow = QTransform(-1, 0, 0, 1, s, 0).map(arrow);
    // The outline is at least 1 px wide. At 16 px, s / 24 is 0.67, so 1.0 is used; at 32 px it is
    // 1.33.
    p.setPen(QPen(colour.darker(140), qMax(1.0, s / 24)));
    p.setBrush(colour);
    p.drawPath(arrow);
    return pixmap;
}

// A struck-through circle: the pair is left as it is.
QPixmap skipPicture(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QColor red(0xc0, 0x39, 0x2b);
    // The stroke grows with the picture: about 1.78 px at 16 px and 3.56 px at 32 px, never below
    // 1.5.
    p.setPen(QPen(red, qMax(1.5, s / 9)));
    const QRectF circle(0.16 * s, 0.16 * s, 0.68 * s, 0.68 * s);
    p.drawEllipse(circle);
    p.drawLine(QPointF(0.28 * s, 0.72 * s), QPointF(0.72 * s, 0.28 * s));
    return pixmap;
}

// A start at exactly midnight shows the date alone in the locale's short format; any other time
// shows both date and time.
QString startText(const QDateTime& start) {
    const QLocale locale;
    if (start.time() == QTime(0, 0))
        return locale.toString(start.date(), QLocale::ShortFormat);
    return locale.toString(start, QLocale::ShortFormat);
}

// A series is described by its pattern; a pattern that cannot be read by its start.
QString seriesOrStart(const scheduler::SchedulerEvent& event) {
    // Only a pattern event with a valid recurrence is described by its recurrence; events of any
    // other type show their start.
    if (event.eventType() == scheduler::TcxEventType::etPattern && event.hasValidRecurrence())
        return scheduler::recurrenceDescription(event.recurrenceInfo());
    return startText(event.start());
}

// The action column: a drop-down of the three actions with their pictures.
class ActionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Each entry carries its action value as item data. setEditorData and setModelData look
    // entries up by that value, not by position.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("cmbAction"));
        box->setIconSize(QSize(16, 16));
        for (const ActionEntry& entry : kActions)
            box->addItem(TfrmConflicts::actionPicture(entry.picture),
                         QString::fromLatin1(entry.text), entry.value);
        // The drop-downs stay open for good, so there is no editor close to commit on; choosing an
        // entry therefore commits it at once.
        connect(box, &QComboBox::activated, this, [this, box] {
            // commitData is a non-const signal, while createEditor is const.
            auto* self = const_cast<ActionDelegate*>(this);
            Q_EMIT self->commitData(box);
        });
        return box;
    }
    // The drop-down covers the whole cell.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        // A value with no matching entry gives index -1, which leaves the drop-down blank.
        box->setCurrentIndex(box->findData(index.data(kActionRole)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        const int value = static_cast<QComboBox*>(editor)->currentData().toInt();
        const ActionEntry& entry = actionEntry(value);
        // Writes the same three roles as showAction, going through the entry so that an unknown
        // value is stored as skip.
        model->setData(index, entry.value, kActionRole);
        model->setData(index, QString::fromLatin1(entry.text), Qt::DisplayRole);
        model->setData(index, TfrmConflicts::actionPicture(entry.picture), Qt::DecorationRole);
    }
};

}  // namespace

// Each icon holds a 16 px and a 32 px pixmap, matching the drop-downs and the toolbar. Any number
// other than 0 or 1 gives the skip picture.
QIcon TfrmConflicts::actionPicture(int picture) {
    QIcon icon;
    for (int size : {16, 32}) {
        switch (picture) {
            case 0:
                icon.addPixmap(arrowPicture(size, true, QColor(0x2e, 0x86, 0xde)));
                break;
            case 1:
                icon.addPixmap(arrowPicture(size, false, QColor(0xe6, 0x7e, 0x22)));
                break;
            default:
                icon.addPixmap(skipPicture(size));
                break;
        }
    }
    return icon;
}

QString TfrmConflicts::eventDescription(const scheduler::SchedulerEvent& event) {
    return seriesOrStart(event) + QLatin1Char('\n') + event.caption();
}

// A recurring item is turned into a temporary event so its series can be described like an
// event's. If the conversion yields nothing, the item's start is shown instead.
QString TfrmConflicts::itemDescription(calendar::AppointmentItem& item) const {
    QString head;
    if (item.IsRecurring()) {
        // A series made from the item only to be described; it is never stored.
        const exchange::TempEvent series = synchronizer_->ItemToTempEvent(&item);
        head = series ? seriesOrStart(*series) : startText(item.Start());
    } else {
        head = startText(item.Start());
    }
    return head + QLatin1Char('\n') + item.Subject();
}

TfrmConflicts::TfrmConflicts(QWidget* owner, const QString& applicationName,
                             exchange::OutlookSynchronizer* synchronizer,
                             exchange::EventConflictList& conflicts)
    : QDialog(owner), synchronizer_(synchronizer), conflicts_(conflicts) {
    // The calendar's side is called by the calendar the user chose, not by a program they may
    // not use.
    const QString calendarName = synchronizer_->calendarName();
    setObjectName(QStringLiteral("frmConflicts"));
    setWindowTitle(QStringLiteral("Resolve conflicts"));

    barActions = new QToolBar(this);
    barActions->setObjectName(QStringLiteral("barActions"));
    barActions->setIconSize(QSize(32, 32));
    barActions->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each toolbar action keeps its action value as data and passes it to ReplaceAllClick when
    // triggered.
    const auto addButton = [this](const char* name, const QString& caption, const QString& hint,
                                  int picture, int tag) {
        QAction* action = barActions->addAction(actionPicture(picture), caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, action] {
            ui::reportErrors([this, action] { ReplaceAllClick(action->data().toInt()); });
        });
        return action;
    };
    // The two hints swap the names: application replaces calendar for picture 0, and calendar
    // replaces application for picture 1.
    btnReplaceAllItems =
        addButton("btnReplaceAllItems", QStringLiteral("Replace all"),
                  QStringLiteral("%1 replaces %2 in every row").arg(applicationName, calendarName),
                  0, exchange::caReplaceItem);
    btnReplaceAllEvents =
        addButton("btnReplaceAllEvents", QStringLiteral("Replace all"),
                  QStringLiteral("%1 replaces %2 in every row").arg(calendarName, applicationName),
                  1, exchange::caReplaceEvent);
    btnSkipAll = addButton("btnSkipAll", QStringLiteral("Skip all"),
                           QStringLiteral("Skip every row"), 2, exchange::caSkip);

    lblExplanation = new QLabel(this);
    lblExplanation->setObjectName(QStringLiteral("lblExplanation"));
    lblExplanation->setWordWrap(true);
    lblExplanation->setText(
        QStringLiteral("The items below have been modified in both $appDesc$ and $calendar$. To "
                       "resolve the conflicts, choose which items to replace.")
            .replace(QStringLiteral("$calendar$"), calendarName)
            .replace(QStringLiteral("$appDesc$"), applicationName));

    model = new QStandardItemModel(0, 3, this);
    // The first header starts as a placeholder and is replaced by the application's name on the
    // next line.
    model->setHorizontalHeaderLabels(
        {QStringLiteral("$appDesc$"), QStringLiteral("Action"), calendarName});
    model->setHeaderData(colDatabase, Qt::Horizontal, applicationName);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setModel(model);
    grid->setItemDelegateForColumn(colAction, new ActionDelegate(grid));
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    // Cells are edited only through the persistent drop-downs that fill opens.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(true);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(colDatabase, QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(colAction, QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionResizeMode(colOutlook, QHeaderView::Stretch);
    grid->setColumnWidth(colAction, 120);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    btnSync = new QPushButton(QStringLiteral("&Sync"), this);
    btnSync->setObjectName(QStringLiteral("btnSync"));
    btnSync->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Both buttons close through done, so the rows' actions are written back on Cancel too;
    // applying them is left to the caller.
    connect(btnSync, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSync);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(barActions);
    layout->addWidget(lblExplanation);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    resize(720, 420);

    fill();
}

void TfrmConflicts::fill() {
    // Repaints are held off while the rows are built; the scope guard turns them back on even if a
    // description throws.
    grid->setUpdatesEnabled(false);
    const auto updates = qScopeGuard([this] { grid->setUpdatesEnabled(true); });
    // The row count is set first, so that each setItem fills an existing row.
    model->setRowCount(conflicts_.count());
    for (int i = 0; i < conflicts_.count(); ++i) {
        const exchange::EventConflict& conflict = conflicts_[i];
        auto* database = new QStandardItem(eventDescription(*conflict.event));
        auto* action = new QStandardItem;
        showAction(action, conflict.action);
        auto* outlook = new QStandardItem(itemDescription(*conflict.item));
        for (QStandardItem* item : {database, action, outlook})
            item->setEditable(false);
        model->setItem(i, colDatabase, database);
        model->setItem(i, colAction, action);
        model->setItem(i, colOutlook, outlook);
        // A drop-down that stays open is the only way to change an action, since edit triggers are
        // off.
        grid->openPersistentEditor(model->index(i, colAction));
    }
}

// Changes only the model's action cells; the list takes them over in done. A tag that is not an
// action value shows skip.
void TfrmConflicts::ReplaceAllClick(int tag) {
    for (int i = 0; i < model->rowCount(); ++i)
        showAction(model->item(i, colAction), tag);
}

int TfrmConflicts::rowAction(int row) const {
    return model->item(row, colAction)->data(kActionRole).toInt();
}

void TfrmConflicts::done(int result) {
    // The loop is bounded by both counts so that neither the list nor the model is overrun.
    for (int i = 0; i < conflicts_.count() && i < model->rowCount(); ++i)
        conflicts_[i].action = rowAction(i);
    QDialog::done(result);
}
