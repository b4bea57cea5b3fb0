/*
 * Applies the definition dialog's edits to a batch dataset it does not own. Rows are reached by
 * 1-based record number or by bookmark, and every change stays in the dataset's cache until
 * applyChanges writes it with applyUpdates or discardChanges drops it with cancelUpdates. Methods
 * that add or move rows first post any open edit, so they start from a posted row.
 * RaiiDisableControls wraps the steps that walk the cursor across rows.
 */
#include "customfielddefinitions.h"

#include "common/datasetguards.h"
#include "common/variants.h"
#include "platform/db/dataset.h"
#include "platform/ui/promptservice.h"

#include <QList>
#include <QScopeGuard>

namespace {

const QString kName = QStringLiteral("Name");
const QString kOrder = QStringLiteral("Order");
const QString kType = QStringLiteral("Type");
const QString kDefaultValue = QStringLiteral("DefaultValue");

// Only an open edit or insert is posted; in any other state the dataset is left as it is.
void postIfEditing(db::DataSet* ds) {
    if (ds->state() == db::DataSetState::Edit || ds->state() == db::DataSetState::Insert)
        ds->post();
}

}  // namespace

void CustomFieldDefinitions::newField() {
    postIfEditing(fields_);
    // The new field's order is one more than that of the row that is last in the dataset's current
    // order. For example, a last Order of 4 gives 5, and an empty list gives 0.
    int order = 0;
    {
        RaiiDisableControls controls(fields_);
        if (!fields_->isEmpty()) {
            fields_->last();
            order = VariantToInt(fields_->fieldByName(kOrder).value()) + 1;
        }
        fields_->append();
        fields_->fieldByName(kOrder).setValue(order);
        fields_->fieldByName(kName).setValue(QStringLiteral("new field"));
        // Type 0 is Text in CustomFieldsManager::FieldKind.
        fields_->fieldByName(kType).setValue(0);
        fields_->post();
    }
}

bool CustomFieldDefinitions::deleteField() {
    // A row being inserted counts even in an empty list, so it can still be dropped.
    if (fields_->isEmpty() && fields_->state() != db::DataSetState::Insert)
        return false;
    if (!ui::PromptService::confirm(QStringLiteral("Are you sure you want to delete the field?")))
        return false;
    // An unposted insert is cancelled outright; a posted row is only marked deleted in the cache
    // until applyChanges.
    if (fields_->state() == db::DataSetState::Insert)
        fields_->cancel();
    else
        fields_->deleteRecord();
    return true;
}

void CustomFieldDefinitions::moveField(bool down) {
    postIfEditing(fields_);
    const int count = fields_->recordCount();
    if (count < 2)
        return;
    RaiiDisableControls controls(fields_);
    const int here = fields_->recNo();
    // Record numbers run from 1 to count. With 3 rows: down from 3 gives 1, up from 1 gives 3, and
    // down from 2 gives 3.
    const int there = down ? (here == count ? 1 : here + 1) : (here == 1 ? count : here - 1);
    // Both Order values are read before either is written, and the bookmark leads back to the
    // moved row once setRecNo has left it.
    const QVariant ownOrder = fields_->fieldByName(kOrder).value();
    const db::Bookmark moved = fields_->bookmark();
    fields_->setRecNo(there);
    const QVariant otherOrder = fields_->fieldByName(kOrder).value();
    fields_->edit();
    fields_->fieldByName(kOrder).setValue(ownOrder);
    fields_->post();
    fields_->gotoBookmark(moved);
    fields_->edit();
    fields_->fieldByName(kOrder).setValue(otherOrder);
    fields_->post();
    // A sorted list shows the new order at once.
    if (!fields_->sort().isEmpty())
        fields_->setSort(fields_->sort());
    fields_->gotoBookmark(moved);
}

QString CustomFieldDefinitions::validateName(QString& name) const {
    name = name.trimmed();
    const int current = fields_->recNo();
    for (int row = 0; row < fields_->recordCount(); ++row) {
        // recNo is 1-based, hence row + 1. In Insert state the edited row is not among the stored
        // rows, so the row at the current number is compared too. The comparison is trimmed but
        // case-sensitive: " Cost " clashes with "Cost".
        if (row + 1 == current && fields_->state() != db::DataSetState::Insert)
            continue;
        if (fields_->valueAt(row, fields_->fieldByName(kName)).toString().trimmed() == name)
            return QStringLiteral("A custom field with the name '%1' already exists").arg(name);
    }
    return {};
}

void CustomFieldDefinitions::clearDefault() {
    if (fields_->isEmpty() && fields_->state() != db::DataSetState::Insert)
        return;
    // From Browse, the row is put into Edit so the clear can be posted; in Edit or Insert, the
    // post also commits the row's other pending values.
    if (fields_->state() == db::DataSetState::Browse)
        fields_->edit();
    fields_->fieldByName(kDefaultValue).clear();
    fields_->post();
}

int CustomFieldDefinitions::applyChanges() {
    postIfEditing(fields_);
    bool confirmed = true;
    {
        RaiiDisableControls controls(fields_);
        QList<db::Bookmark> deleted;
        // This shows only the rows with cached changes, so the loop visits the deletions. The
        // guard is destroyed before the controls guard, so the filter is reset before controls
        // come back, even when a step throws.
        fields_->setFilterGroup(db::FilterGroup::PendingRecords);
        const auto unfilter =
            qScopeGuard([this] { fields_->setFilterGroup(db::FilterGroup::None); });
        for (fields_->first(); !fields_->eof(); fields_->next()) {
            if (fields_->updateStatus() == db::UpdateStatus::Deleted)
                deleted << fields_->bookmark();
        }
        if (!deleted.isEmpty() &&
            !ui::PromptService::confirm(QStringLiteral(
                "You are about to delete one or more custom fields.\nAll data related to the "
                "fields will be lost.\n\nDo you want to continue?"))) {
            confirmed = false;
            for (const db::Bookmark& row : deleted) {
                // Bookmarks that no longer resolve are skipped.
                if (!fields_->bookmarkValid(row))
                    continue;
                fields_->gotoBookmark(row);
                // Only the deletions are taken back; the other cached changes stay pending.
                fields_->undoDeletion();
            }
        }
    }
    if (!confirmed)
        return -1;
    return fields_->applyUpdates();
}

void CustomFieldDefinitions::discardChanges() {
    if (fields_->isActive())
        fields_->cancelUpdates();
}
