/*
 * Links a detail dataset to its master. set wires the master's reset and current-row signals to a
 * callback, masterValue reads the master's field, and matches decides whether a detail value
 * belongs to it.
 */
#include "masterlink.h"

#include "dataset.h"
#include "valueorder.h"

namespace db {

MasterLink::~MasterLink() {
    disconnect();
}

void MasterLink::disconnect() {
    QObject::disconnect(reset_);
    QObject::disconnect(current_);
}

void MasterLink::set(DataSet* master, const QString& masterField, const QString& detailField,
                     QObject* detail, const std::function<void()>& masterMoved) {
    // Drops the previous master's connections first, so relinking never leaves two masters calling
    // masterMoved.
    disconnect();
    master_ = master;
    masterField_ = masterField;
    detailField_ = detailField;
    if (master != nullptr) {
        reset_ = QObject::connect(master, &DataSet::dataReset, detail, masterMoved);
        current_ = QObject::connect(master, &DataSet::currentChanged, detail, masterMoved);
    }
}

std::optional<QVariant> MasterLink::masterValue() const {
    if (master_ == nullptr)
        return std::nullopt;
    const Field* field = master_->findField(masterField_);
    if (field == nullptr)
        return std::nullopt;
    return master_->isActive() ? field->value() : QVariant();
}

// A missing master value, a null master value or a null detail value never matches, so a closed
// master matches no detail value.
bool MasterLink::matches(const QVariant& detailValue, const std::optional<QVariant>& masterValue) {
    return masterValue && !masterValue->isNull() && !detailValue.isNull() &&
           textEquals(detailValue, *masterValue, Qt::CaseInsensitive);
}

}  // namespace db
