#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace db {

class DataSet;

// Ties a detail dataset to the current row of its master: the detail holds the rows whose
// detail field equals, without regard to case, the master's value of its field.
class MasterLink {
public:
    MasterLink() = default;
    MasterLink(const MasterLink&) = delete;
    MasterLink& operator=(const MasterLink&) = delete;
    ~MasterLink();

    // Calls masterMoved, in the detail's context, whenever the master's rows or current row
    // change; a null master unlinks.
    void set(DataSet* master, const QString& masterField, const QString& detailField,
             QObject* detail, const std::function<void()>& masterMoved);
    DataSet* master() const { return master_; }
    const QString& detailField() const { return detailField_; }
    // The master's current value of its field (null while the master is closed); none without
    // a master or without that field.
    std::optional<QVariant> masterValue() const;
    static bool matches(const QVariant& detailValue, const std::optional<QVariant>& masterValue);

private:
    void disconnect();

    // Guarded: a master destroyed first unlinks itself.
    QPointer<DataSet> master_;
    QString masterField_;
    QString detailField_;
    QMetaObject::Connection reset_;
    QMetaObject::Connection current_;
};

}  // namespace db
