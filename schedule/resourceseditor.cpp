/*
 * Edits the resource table through a dataset whose changes are written by save(). It keeps events
 * and per-resource permissions in step with it. Deleting a resource with live events asks whether
 * to move or delete them, and eventsFates_ keeps the answer by resource ID until save() or
 * cancel(). save() handles pending rows in rank order and re-checks each kept answer against the
 * live resources. It applies a deletion and its event changes in one transaction, then updates
 * permissions for each row written.
 */
#include "resourceseditor.h"

#include "common/datasetguards.h"
#include "common/variants.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect.h"
#include "platform/scheduler/eventtypes.h"
#include "platform/ui/promptservice.h"
#include "security/plannersecuritymanager.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString kName = QStringLiteral("Name");
const QString kOrder = QStringLiteral("Order");
const QString kColor = QStringLiteral("Color");
const QString kImage = QStringLiteral("Image");
const QString kId = QStringLiteral("ID");
const QString kResourceId = QStringLiteral("ResourceID");
// The live events and resources; events are moved in their table, limited to live rows.
const QString kEvents = QStringLiteral("VW_SchedulerTable");
const QString kEventsTable = QStringLiteral("SchedulerTable");
const QString kLiveResources = QStringLiteral("VW_ResourcesTable");
const QString kUntitled = QStringLiteral("Untitled resource");
// The length of a permission's name in the permissions catalogue.
constexpr int kPermissionLength = 50;

// The fixed part of the longest permission name: each kind's name with an empty resource name.
int longestPermissionPrefix() {
    qsizetype longest = 0;
    for (int kind : TPlannerSecurityManager::kResourcePermissionKinds)
        longest = std::max(longest,
                           TPlannerSecurityManager::ResourcePermissionName(kind, QString()).size());
    return static_cast<int>(longest);
}

// Deletions and renames go before new rows: a new resource may take a name that a deleted or
// renamed one gave up, and must then get permissions of its own, not be renamed with the old.
int writeRank(db::UpdateStatus status) {
    // Only pending rows reach this, so Inserted is in practice the only status ranked 2.
    switch (status) {
        case db::UpdateStatus::Deleted:
            return 0;
        case db::UpdateStatus::Modified:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

int ResourcesEditor::maxNameLength() {
    // Computed once per process: a name gets what remains of the catalogue's 50 characters after
    // the longest fixed part; a 20-character prefix would leave 30.
    static const int length = kPermissionLength - longestPermissionPrefix();
    return length;
}

ResourcesEditor::ResourcesEditor(db::DataSet* resources, TPlannerSecurityManager* permissions)
    : resources_(resources), permissions_(permissions) {}

// Compares trimmed and case-insensitively: with "Untitled resource" and "untitled resource 2 "
// taken, the result is "Untitled resource 3". Numbering starts at 2 and the first free number
// wins, so gaps are reused.
QString ResourcesEditor::newResourceName(const QStringList& names) {
    QStringList used;
    used.reserve(names.size());
    for (const QString& n : names)
        used << n.trimmed();
    QString name = kUntitled;
    for (int n = 2; used.contains(name, Qt::CaseInsensitive); ++n)
        name = kUntitled + u' ' + QString::number(n);
    return name;
}

QStringList ResourcesEditor::names() const {
    QStringList result;
    const db::Field& name = resources_->fieldByName(kName);
    for (int row = 0; row < resources_->recordCount(); ++row)
        result << resources_->valueAt(row, name).toString();
    return result;
}

// Called first by newResource, moveResource and save so they work on a settled row.
void ResourcesEditor::postIfEditing() {
    const db::DataSetState state = resources_->state();
    if (state == db::DataSetState::Edit || state == db::DataSetState::Insert)
        resources_->post();
}

void ResourcesEditor::newResource() {
    postIfEditing();
    const QString name = newResourceName(names());
    // The highest order plus one: the rows are sorted by order, so that is the last row's.
    std::optional<int> highest;
    const db::Field& order = resources_->fieldByName(kOrder);
    for (int row = 0; row < resources_->recordCount(); ++row) {
        const int value = VariantToInt(resources_->valueAt(row, order));
        // An empty dataset leaves highest unset, so the first resource gets order 0.
        highest = highest ? std::max(*highest, value) : value;
    }
    resources_->append();
    const auto colors = static_cast<int>(kCustomColors.size());
    // Colours cycle by the record count after append: with 8 colours, a new row making the count 9
    // takes colour index 1.
    resources_->fieldByName(kColor).setValue(
        kCustomColors[static_cast<size_t>(resources_->recordCount() % colors)]);
    resources_->fieldByName(kOrder).setValue(highest ? *highest + 1 : 0);
    resources_->fieldByName(kName).setValue(name);
    resources_->post();
}

// True when the row was dropped or marked deleted; false when the dataset is empty or the user
// declined.
bool ResourcesEditor::deleteResource() {
    if (resources_->isEmpty() && resources_->state() != db::DataSetState::Insert)
        return false;
    const QVariant id = resources_->state() == db::DataSetState::Insert
                            ? QVariant()
                            : resources_->fieldByName(kId).value();
    // Only a stored row has an ID and can have events; an unposted insert goes straight to the
    // plain confirmation.
    const int events = id.isNull() ? 0 : eventCount(VariantToInt(id));
    if (events == 0) {
        if (!ui::PromptService::confirm(QStringLiteral("Delete record?")))
            return false;
    } else {
        // The events may go to any other resource already stored.
        std::vector<Resource> targets;
        const db::Field& idField = resources_->fieldByName(kId);
        const db::Field& name = resources_->fieldByName(kName);
        // Rows with a null ID are left out, so only stored resources are offered as targets.
        for (int row = 0; row < resources_->recordCount(); ++row) {
            const QVariant other = resources_->valueAt(row, idField);
            if (!other.isNull() && VariantToInt(other) != VariantToInt(id))
                targets.push_back({VariantToInt(other), resources_->valueAt(row, name).toString()});
        }
        const std::optional<EventsFate> fate =
            askEventsFate(resources_->fieldByName(kName).asString(), events, targets);
        if (!fate)
            return false;
        // Only the answer is kept here; events are changed by save().
        eventsFates_[VariantToInt(id)] = *fate;
    }
    // An unposted insert is dropped; a stored row is marked deleted until save() writes it.
    if (resources_->state() == db::DataSetState::Insert)
        resources_->cancel();
    else
        resources_->deleteRecord();
    return true;
}

int ResourcesEditor::eventCount(int resourceId) const {
    db::Connection& c = *resources_->connection();
    const db::Dialect& d = c.dialect();
    // Counts rows in the live-events view whose type is not etException, a null type counting as
    // 0.
    return VariantToInt(c.scalar(
        QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :id AND coalesce(%3, 0) <> :deleted")
            .arg(d.quoteName(kEvents), d.quoteIdentifier(kResourceId),
                 d.quoteIdentifier(QStringLiteral("EventType"))),
        {{QStringLiteral(":id"), resourceId},
         {QStringLiteral(":deleted"), int(scheduler::TcxEventType::etException)}}));
}

std::optional<ResourcesEditor::EventsFate> ResourcesEditor::askEventsFate(
    const QString& name, int count, const std::vector<Resource>& targets) const {
    ui::Prompt prompt;
    prompt.icon = ui::PromptIcon::Confirmation;
    const QString has =
        count == 1 ? QStringLiteral("The resource \"%1\" has 1 event.").arg(name)
                   : QStringLiteral("The resource \"%1\" has %2 events.").arg(name).arg(count);
    const QString them = count == 1 ? QStringLiteral("it") : QStringLiteral("them");
    // No is relabelled "Delete events", so No means delete and Cancel keeps everything.
    prompt.buttons = ui::PromptButton::No | ui::PromptButton::Cancel;
    prompt.buttonTexts = {{ui::PromptButton::No, QStringLiteral("&Delete events")}};
    // Without targets only Delete and Cancel are offered, with Cancel the default.
    if (targets.empty()) {
        prompt.text = has + QStringLiteral(
                                "\n\nNo other resource can take %1. Delete %1 with "
                                "the resource?")
                                .arg(them);
        prompt.defaultButton = ui::PromptButton::Cancel;
    } else {
        prompt.text = has + QStringLiteral(
                                "\n\nMove %1 to the resource chosen below, or delete "
                                "%1 with the resource?")
                                .arg(them);
        prompt.buttons |= ui::PromptButton::Yes;
        prompt.buttonTexts.append({ui::PromptButton::Yes, QStringLiteral("&Move events")});
        prompt.defaultButton = ui::PromptButton::Yes;
        for (const Resource& r : targets)
            prompt.choices << r.name;
    }
    // Yes needs a valid choice index, and an index out of range counts as Cancel. No returns
    // EventsFate{}, the delete answer.
    switch (ui::PromptService::ask(prompt)) {
        case ui::PromptButton::Yes:
            if (prompt.chosen < 0 || prompt.chosen >= int(targets.size()))
                return std::nullopt;
            return EventsFate{true, targets[size_t(prompt.chosen)].id};
        case ui::PromptButton::No:
            return EventsFate{};
        default:
            return std::nullopt;
    }
}

std::optional<ResourcesEditor::EventsFate> ResourcesEditor::fateOfDeletion(
    int resourceId, const QString& name, const QSet<int>& deleting) const {
    db::Connection& c = *resources_->connection();
    const db::Dialect& d = c.dialect();
    const QString live = QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
                             .arg(d.quoteIdentifier(kId), d.quoteIdentifier(kName),
                                  d.quoteName(kLiveResources), d.quoteIdentifier(kOrder));
    std::vector<Resource> targets;
    {
        QSqlQuery q = c.execute(live);
        while (q.next()) {
            const int id = VariantToInt(q.value(0));
            if (id != resourceId && !deleting.contains(id))
                targets.push_back({id, q.value(1).toString()});
        }
    }
    // A kept answer is reused if it deletes, or if its move target is still a target; otherwise
    // the question is asked again with the current targets.
    const auto chosen = eventsFates_.find(resourceId);
    if (chosen != eventsFates_.end()) {
        const EventsFate& fate = chosen->second;
        const bool targetLive =
            std::any_of(targets.cbegin(), targets.cend(),
                        [&fate](const Resource& r) { return r.id == fate.target; });
        if (!fate.move || targetLive)
            return fate;
    }
    // Counted again, since events may have changed since the answer; with none left there is
    // nothing to ask.
    const int events = eventCount(resourceId);
    // Rows no one sees (deleted occurrences) go with the resource.
    if (events == 0)
        return EventsFate{};
    return askEventsFate(name, events, targets);
}

void ResourcesEditor::applyEventsFate(int resourceId, const EventsFate& fate) {
    db::Connection& c = *resources_->connection();
    const db::Dialect& d = c.dialect();
    // Only rows whose Deleted column is 0 or null move; rows already marked deleted keep the old
    // resource ID.
    if (fate.move) {
        c.execute(QStringLiteral("UPDATE %1 SET %2 = :to WHERE %2 = :from AND coalesce(%3, 0) = 0")
                      .arg(d.quoteName(kEventsTable), d.quoteIdentifier(kResourceId),
                           d.quoteIdentifier(QStringLiteral("Deleted"))),
                  {{QStringLiteral(":to"), fate.target}, {QStringLiteral(":from"), resourceId}},
                  QStringLiteral("MoveResourceEvents"));
    } else {
        // Through the view, whose trigger marks each row deleted as a deleted event is.
        c.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = :from")
                      .arg(d.quoteName(kEvents), d.quoteIdentifier(kResourceId)),
                  {{QStringLiteral(":from"), resourceId}}, QStringLiteral("DeleteResourceEvents"));
    }
}

void ResourcesEditor::moveResource(bool down) {
    postIfEditing();
    const int count = resources_->recordCount();
    if (count < 2)
        return;
    {
        RaiiDisableControls controls(resources_);
        const db::Bookmark moved = resources_->bookmark();
        // recNo is 1-based; index is 0-based for the modulo.
        const int index = resources_->recNo() - 1;
        db::Field& order = resources_->fieldByName(kOrder);
        const QVariant a = order.value();
        // Past either end the move wraps around to the other.
        resources_->setRecNo((down ? index + 1 : index - 1 + count) % count + 1);
        const QVariant b = order.value();
        // Two posts: the neighbour takes the moved row's order, then the moved row, reached by
        // bookmark, takes the neighbour's.
        resources_->edit();
        order.setValue(a);
        resources_->post();
        resources_->gotoBookmark(moved);
        resources_->edit();
        order.setValue(b);
        resources_->post();
    }
    // Shown in the new order, the moved row still current.
    resources_->setSort(resources_->sort());
}

// Returns an empty string when the name is acceptable, else the message. Row `row` is skipped so a
// row may keep its own name; names compare trimmed and without case, as in newResourceName.
QString ResourcesEditor::validateName(int row, const QString& name) const {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("A resource needs a name.");
    if (trimmed.size() > maxNameLength())
        return QStringLiteral("A resource name may have at most %1 characters.")
            .arg(maxNameLength());
    const db::Field& field = resources_->fieldByName(kName);
    for (int r = 0; r < resources_->recordCount(); ++r) {
        if (r != row && resources_->valueAt(r, field).toString().trimmed().compare(
                            trimmed, Qt::CaseInsensitive) == 0)
            return QStringLiteral("A resource with the name '") + trimmed +
                   QStringLiteral("' already exists");
    }
    return {};
}

bool ResourcesEditor::loadImage(const QString& fileName) {
    if (resources_->isEmpty())
        return false;
    QImageReader reader(fileName);
    const QImage image = reader.read();
    if (image.isNull()) {
        ui::PromptService::warning(
            QStringLiteral("The picture \"%1\" cannot be read: %2.\n\nThe resource keeps its "
                           "picture.")
                .arg(fileName, reader.errorString()));
        return false;
    }
    return setImage(image, QStringLiteral("\"%1\"").arg(fileName));
}

bool ResourcesEditor::setImage(const QImage& image, const QString& source) {
    if (resources_->isEmpty() || image.isNull())
        return false;
    // Drawn at its own size onto a plain bitmap: transparent parts become white.
    QImage bitmap(image.size(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        painter.drawImage(0, 0, image);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    bitmap.save(&buffer, "BMP");
    // The limit is on the encoded BMP bytes; the KB shown rounds up, so 1025 bytes show as 2 KB.
    if (data.size() > kMaxPictureBytes) {
        ui::PromptService::warning(
            QStringLiteral("The picture %1 is too large: %2 by %3 pixels take %4 KB, and a "
                           "resource picture may take at most %5 KB, because every workstation "
                           "loads it.\n\nChoose a smaller picture; the resource keeps its "
                           "picture.")
                .arg(source)
                .arg(image.width())
                .arg(image.height())
                .arg((data.size() + 1023) / 1024)
                .arg(kMaxPictureBytes / 1024));
        return false;
    }
    resources_->edit();
    resources_->fieldByName(kImage).setValue(data);
    resources_->post();
    return true;
}

void ResourcesEditor::clearImage() {
    if (resources_->isEmpty())
        return;
    resources_->edit();
    resources_->fieldByName(kImage).clear();
    resources_->post();
}

void ResourcesEditor::setColor(int color) {
    if (resources_->isEmpty())
        return;
    resources_->edit();
    resources_->fieldByName(kColor).setValue(color);
    resources_->post();
}

int ResourcesEditor::save() {
    postIfEditing();
    int refused = 0;
    {
        RaiiDisableControls controls(resources_);
        // Filter cleared and view narrowed to pending records; the scope guard resets the filter
        // group even when an exception leaves the block.
        RaiiClearFilter filter(resources_);
        const auto allRows = qScopeGuard([this] {
            if (resources_->filterGroup() != db::FilterGroup::None)
                resources_->setFilterGroup(db::FilterGroup::None);
        });
        resources_->setFilterGroup(db::FilterGroup::PendingRecords);
        std::vector<std::pair<int, db::Bookmark>> pending;
        for (resources_->first(); !resources_->eof(); resources_->next())
            pending.emplace_back(writeRank(resources_->updateStatus()), resources_->bookmark());
        // stable_sort keeps dataset order within a rank: deletions, then modifications, then
        // inserts.
        std::stable_sort(pending.begin(), pending.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const db::Field& name = resources_->fieldByName(kName);
        const db::Field& id = resources_->fieldByName(kId);
        QSet<int> deleting;
        // Collects every ID being deleted first, so fateOfDeletion never offers one of them as a
        // move target.
        for (const auto& entry : pending) {
            resources_->gotoBookmark(entry.second);
            if (resources_->updateStatus() == db::UpdateStatus::Deleted)
                deleting.insert(VariantToInt(id.value()));
        }
        db::Connection& connection = *resources_->connection();
        for (const auto& entry : pending) {
            resources_->gotoBookmark(entry.second);
            const db::UpdateStatus status = resources_->updateStatus();
            // oldValue is the stored name that existing permissions are filed under.
            const QString oldName = name.oldValue().toString();
            const QString newName = name.asString();
            std::optional<EventsFate> fate;
            if (status == db::UpdateStatus::Deleted) {
                fate = fateOfDeletion(VariantToInt(id.value()), oldName, deleting);
                // Declined now: the resource stays, with its events.
                if (!fate)
                    continue;
                // Only deletions open a transaction, so the event change and the row deletion
                // commit or roll back together.
                connection.transaction();
            }
            // The events change only together with the deletion of their resource.
            auto rollback = qScopeGuard([&connection, &fate] {
                if (!fate)
                    return;
                try {
                    connection.rollback();
                } catch (...) {
                    // The error being thrown is the one worth reporting.
                }
            });
            try {
                if (fate)
                    applyEventsFate(VariantToInt(id.value()), *fate);
                // Writes only the current row; a concurrency violation is counted and the row
                // skipped, and any other error propagates after the rollback.
                resources_->applyCurrent();
            } catch (const DatabaseError& error) {
                if (!error.isConcurrencyViolation())
                    throw;
                // Left as it was: its permissions belong to the resource as it still is.
                ++refused;
                continue;
            }
            if (fate) {
                connection.commit();
                // After commit the guard is dismissed so it does not roll back a finished
                // transaction.
                rollback.dismiss();
            }
            if (permissions_ == nullptr)
                continue;
            // Permissions follow names: a rename maps old to new, an insert creates under the new
            // name, a deletion removes the stored old name.
            switch (status) {
                case db::UpdateStatus::Modified:
                    permissions_->RenameResourcePermissions(oldName, newName);
                    break;
                case db::UpdateStatus::Inserted:
                    permissions_->CreateResourcePermissions(newName);
                    break;
                case db::UpdateStatus::Deleted:
                    permissions_->DeleteResourcePermissions(oldName);
                    break;
                case db::UpdateStatus::Unmodified:
                    break;
            }
        }
    }
    // Answers are dropped after a save that completes, so a later deletion asks again.
    eventsFates_.clear();
    if (refused > 0)
        ui::PromptService::warning(
            QStringLiteral("Some resources have been changed by another user. These resources "
                           "could not be saved."));
    return refused;
}

void ResourcesEditor::cancel() {
    eventsFates_.clear();
    // Answers are dropped along with the cached changes, so none outlives its deletion.
    resources_->cancelUpdates();
}

// Reads the leading decimal digits: "12 pt" gives 12, and "abc" gives 0 because an empty string
// converts to 0.
int ResourcesEditor::sizeOfItem(const QString& item) {
    int digits = 0;
    while (digits < item.size() && item.at(digits).isDigit())
        ++digits;
    return item.left(digits).toInt();
}
