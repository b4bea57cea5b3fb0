/*
 * Builds the search panel: a text box with a search button, a check box that enables a checkable
 * resource list, and a check box that enables two date boxes. Storage, data manager and result
 * model are set after construction, and a search does nothing until all three are present. A
 * search reads the controls, builds the criteria with makeCriteria, runs FindEvents with the frame
 * itself as range key, rewrites every row of the result model and emits OnSearchDone. Each handler
 * runs inside ui::reportErrors, so a thrown error, such as an unreadable date, goes there instead
 * of escaping the Qt slot.
 */
#include "eventsearchframe.h"

#include "eventsearch.h"

#include "common/variants.h"
#include "platform/db/errors.h"
#include "platform/scheduler/schedulerevent.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/checkcombobox.h"
#include "platform/ui/datebox.h"
#include "platform/ui/errorreport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Date boxes start disabled; checkDateClick enables both together.
ui::DateBox* dateBox(QWidget* parent, const char* name) {
    auto* edit = new ui::DateBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEnabled(false);
    return edit;
}

}  // namespace

TEventSearchFrame::TEventSearchFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("eventSearchFrame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    // The panel's title bar names it already: the group only frames the controls.
    auto* group = new QGroupBox(this);
    outer->addWidget(group);
    outer->addStretch(1);
    auto* layout = new QVBoxLayout(group);

    cxLabel1 = new QLabel(QStringLiteral("Search for:"), group);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    layout->addWidget(cxLabel1);
    auto* textRow = new QHBoxLayout;
    editCaption = new QLineEdit(group);
    editCaption->setObjectName(QStringLiteral("editCaption"));
    cxLabel1->setBuddy(editCaption);
    imSearch = new QToolButton(group);
    imSearch->setObjectName(QStringLiteral("imSearch"));
    imSearch->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    imSearch->setIconSize(QSize(20, 20));
    imSearch->setAutoRaise(true);
    imSearch->setCursor(Qt::PointingHandCursor);
    imSearch->setToolTip(QStringLiteral("Search"));
    textRow->addWidget(editCaption, 1);
    textRow->addWidget(imSearch);
    layout->addLayout(textRow);

    checkResource = new QCheckBox(QStringLiteral("In resources:"), group);
    checkResource->setObjectName(QStringLiteral("checkResource"));
    layout->addWidget(checkResource);
    cbResource = new CheckComboBox(group);
    cbResource->setObjectName(QStringLiteral("cbResource"));
    // Stays disabled until the resource check box is ticked.
    cbResource->setEnabled(false);
    layout->addWidget(cbResource);

    checkDate = new QCheckBox(QStringLiteral("Between:"), group);
    checkDate->setObjectName(QStringLiteral("checkDate"));
    layout->addWidget(checkDate);
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(8);
    dateStart = dateBox(group, "dateStart");
    dateEnd = dateBox(group, "dateEnd");
    dateRow->addWidget(dateStart, 1);
    dateRow->addWidget(dateEnd, 1);
    layout->addLayout(dateRow);

    // The text box starts the search through returnPressed, so it is not among the controls
    // filtered below.
    connect(imSearch, &QToolButton::clicked, this,
            [this] { ui::reportErrors([this] { imSearchClick(); }); });
    connect(editCaption, &QLineEdit::returnPressed, this,
            [this] { ui::reportErrors([this] { imSearchClick(); }); });
    connect(checkResource, &QCheckBox::clicked, this,
            [this] { ui::reportErrors([this] { checkResourceClick(); }); });
    connect(checkDate, &QCheckBox::clicked, this,
            [this] { ui::reportErrors([this] { checkDateClick(); }); });
    // Enter starts the search from every control of the panel.
    for (QWidget* w : std::initializer_list<QWidget*>{checkResource, cbResource, checkDate,
                                                      dateStart->lineEdit(), dateEnd->lineEdit()})
        w->installEventFilter(this);
}

void TEventSearchFrame::setStorage(scheduler::SchedulerStorage* storage,
                                   SchedulerDataManager* dataManager) {
    storage_ = storage;
    dataManager_ = dataManager;
}

// The header labels follow the order of the Column enum, which cells are written by, so both must
// change together.
void TEventSearchFrame::setResultModel(QStandardItemModel* model) {
    results_ = model;
    results_->setColumnCount(ColumnCount);
    results_->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Caption"),
                                         QStringLiteral("Resource"), QStringLiteral("Start"),
                                         QStringLiteral("Finish"), QStringLiteral("Location"),
                                         QStringLiteral("Message")});
}

// Enter or Return in a filtered control is consumed and runs the search; every other event goes on
// to the base filter.
bool TEventSearchFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The open list of resources takes Enter for itself.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            !(watched == cbResource && cbResource->view()->isVisible())) {
            ui::reportErrors([this] { imSearchClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The list is rebuilt from the storage each time the box is switched on, so it shows the current
// resources with their IDs as tags; switching off only disables it.
void TEventSearchFrame::checkResourceClick() {
    const bool on = checkResource->isChecked();
    cbResource->setEnabled(on);
    if (!on || storage_ == nullptr)
        return;
    cbResource->clearItems();
    for (int i = 0; i < storage_->resourceCount(); ++i)
        cbResource->addCheckItem(storage_->resource(i).name, VariantToInt(storage_->resource(i).id),
                                 false, true);
}

void TEventSearchFrame::checkDateClick() {
    const bool on = checkDate->isChecked();
    dateStart->setEnabled(on);
    dateEnd->setEnabled(on);
}

// A box that cannot commit its text aborts the search with the trimmed text quoted in the error.
QDate TEventSearchFrame::dateOf(ui::DateBox* edit) {
    if (!edit->commit())
        throw AgendixError(
            QStringLiteral("\"%1\" is not a date.").arg(edit->lineEdit()->text().trimmed()));
    return edit->date();
}

void TEventSearchFrame::imSearchClick() {
    // Returns silently until setStorage and setResultModel have both supplied non-null objects.
    if (storage_ == nullptr || dataManager_ == nullptr || results_ == nullptr)
        return;
    std::set<qint32> checked;
    if (checkResource->isChecked()) {
        // The tags are the resource IDs that checkResourceClick attached to the items.
        for (int tag : cbResource->checkedTags())
            checked.insert(tag);
    }
    // The boxes are read only when the days count: text left in a switched-off box is no
    // reason to refuse.
    const bool between = checkDate->isChecked();
    const QDate first = between ? dateOf(dateStart) : QDate();
    const QDate last = between ? dateOf(dateEnd) : QDate();
    const search::SearchCriteria criteria = search::makeCriteria(
        editCaption->text(), between, first, last, checkResource->isChecked(), checked);
    // Passing the frame as range key keeps its registration apart from those of other callers of
    // the data manager.
    const std::vector<scheduler::SchedulerEvent*> found =
        search::FindEvents(*storage_, *dataManager_, this, criteria);

    // The old rows are removed first, then the model is sized to the hits, and every cell is
    // filled below.
    results_->removeRows(0, results_->rowCount());
    results_->setRowCount(int(found.size()));
    for (int row = 0; row < int(found.size()); ++row) {
        const scheduler::SchedulerEvent& e = *found[size_t(row)];
        // Each cell keeps its shown text under the display role and, under kValueRole, the
        // separate value when one is given, else the same text; for example the Resource cell
        // shows the name and stores the resource ID.
        const auto cell = [this, row](Column column, const QVariant& display,
                                      const QVariant& value = {}) {
            auto* item = new QStandardItem;
            item->setEditable(false);
            item->setData(display, Qt::DisplayRole);
            item->setData(value.isValid() ? value : display, kValueRole);
            results_->setItem(row, column, item);
        };
        cell(ID, e.id().toString(), e.id());
        cell(Caption, e.caption());
        QString resourceName;
        // The name stays blank when the event has no resource or its ID is not found in the
        // storage; the ID is still stored in the value role.
        if (e.hasResource()) {
            const int index = storage_->resourceIndexOf(e.resourceId());
            if (index >= 0)
                resourceName = storage_->resource(index).name;
        }
        cell(Resource, resourceName, e.resourceId());
        cell(Start, e.start());
        cell(Finish, e.finish());
        cell(Location, e.location());
        cell(Message, e.message());
    }
    Q_EMIT OnSearchDone();
}
