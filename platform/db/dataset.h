#pragma once

#include "datasetcommand.h"
#include "dialect.h"
#include "errors.h"
#include "field.h"
#include "hook.h"
#include "masterlink.h"
#include "record.h"
#include "resultreader.h"
#include "valueorder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace db {

class Connection;
class RowWriter;
struct WriteColumn;

enum class DataSetState { Inactive, Browse, Edit, Insert };
// Immediate: each post is sent at once. Batch: changes stay in the cache until applied.
enum class UpdateMode { Immediate, Batch };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };
enum class PostErrorAction { Fail, Abort, Retry };
enum class FilterGroup { None, PendingRecords };

// Identifies a row of a dataset for as long as the dataset holds it.
struct Bookmark {
    quint64 rowId = 0;
    bool isNull() const { return rowId == 0; }
    bool operator==(const Bookmark&) const = default;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

class DataSet;

// A client-side cursor over the result of a stored procedure, a table or a query: all rows are
// held in memory, navigated, sorted and filtered here, and changes are written back to a
// configured target as single-row statements conditioned on the values read.
class DataSet : public QObject {
    Q_OBJECT
public:
    using Predicate = std::function<bool(const Record&)>;

    explicit DataSet(Connection* connection = nullptr, QObject* parent = nullptr);
    ~DataSet() override;

    void setConnection(Connection* connection);
    Connection* connection() const { return connection_; }
    // Name reported with every command of this dataset (defaults to the object name).
    QString commandName() const { return command_.commandName(objectName()); }

    // --- source ---
    void setStoredProcedure(const QString& procedure) { command_.setStoredProcedure(procedure); }
    void setTableName(const QString& table) { command_.setTableName(table); }
    void setCommandText(const QString& sql) { command_.setCommandText(sql); }
    SourceKind sourceKind() const { return command_.sourceKind(); }
    const QString& source() const { return command_.source(); }

    Parameter& addParameter(const QString& name, QMetaType type, int size = 0, bool nullable = true,
                            Parameter::Direction direction = Parameter::Direction::Input) {
        return command_.addParameter(name, type, size, nullable, direction);
    }
    QList<Parameter>& parameters() { return command_.parameters(); }
    const QList<Parameter>& parameters() const { return command_.parameters(); }
    // Case-insensitive; with or without the "@" prefix. Throws when missing.
    Parameter& parameter(const QString& name) { return command_.parameter(name); }
    Parameter* findParameter(const QString& name) { return command_.findParameter(name); }
    void setParameterValue(const QString& name, const QVariant& value) {
        command_.setParameterValue(name, value);
    }

    // --- writes ---
    void setUpdateMode(UpdateMode mode) { updateMode_ = mode; }
    UpdateMode updateMode() const { return updateMode_; }
    // Target of inserts, updates and row refreshes; defaults to the table of a table source.
    void setUpdateTable(const QString& table) { command_.setUpdateTable(table); }
    QString updateTable() const { return command_.updateTable(); }
    // Target of deletes; defaults to the update table.
    void setDeleteTable(const QString& table) { command_.setDeleteTable(table); }
    QString deleteTable() const { return command_.deleteTable(); }
    // A condition (trusted program text, never user input) added to every update, delete and
    // refresh: for instance that the row is not soft-deleted.
    void setLiveRowCondition(const QString& condition) { liveRowCondition_ = condition; }
    const QString& liveRowCondition() const { return liveRowCondition_; }
    void setKeyFields(const QStringList& fields) { keyFields_ = fields; }
    const QStringList& keyFields() const { return keyFields_; }
    // Identity column filled by the database on insert.
    void setIdentityField(const QString& field) { identityField_ = field; }
    const QString& identityField() const { return identityField_; }

    // --- lifecycle ---
    void open();
    void close();
    bool isActive() const { return state_ != DataSetState::Inactive; }
    DataSetState state() const { return state_; }

    // --- fields ---
    QList<Field*> fields() const;
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field* findField(const QString& name) const;
    Field& fieldByName(const QString& name) const;
    Field* addLookupField(const QString& name, const QString& keyField, DataSet* lookupDataSet,
                          const QString& lookupKeyField, const QString& lookupResultField);
    void removeField(Field* field);

    // --- navigation (over the sorted, filtered view) ---
    int recordCount() const { return static_cast<int>(view_.size()); }
    bool isEmpty() const { return view_.empty(); }
    int recNo() const { return view_.empty() ? 0 : current_ + 1; }
    void setRecNo(int recNo);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void last();
    void next();
    void prior();
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {});
    // The result field's value in the first row whose key field equals the key; null when none.
    QVariant lookup(const QString& keyField, const QVariant& key, const QString& resultField) const;

    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& bookmark) const;
    void gotoBookmark(const Bookmark& bookmark);

    // --- sort and filter ---
    // "Field", "Field DESC", or several separated by ";" or ","; empty for the order the rows
    // were read in. Set before opening, it applies from the open on.
    void setSort(const QString& sort);
    const QString& sort() const { return sort_; }
    // A predicate over rows, described by a text (for display and for restoring).
    void setFilter(const QString& text, Predicate predicate);
    const QString& filterText() const { return filterText_; }
    const Predicate& filterPredicate() const { return filterPredicate_; }
    void setFiltered(bool filtered);
    bool isFiltered() const { return filtered_; }
    void setFilterGroup(FilterGroup group);
    FilterGroup filterGroup() const { return filterGroup_; }

    // --- editing ---
    void edit();
    void insert();
    void append();
    // Writes the edited row. Immediate mode sends it at once; a failure goes through onPostError.
    // Returns false when a handler chose Abort (the edit is then cancelled).
    bool post();
    void cancel();
    void deleteRecord();
    bool isModified() const;

    // --- batch mode ---
    UpdateStatus updateStatus() const;
    bool hasPendingUpdates() const;
    // Writes the current row's pending change; throws DatabaseError when refused (the row keeps
    // its change).
    void applyCurrent();
    // Writes every pending row; rows refused as concurrency violations keep their changes and are
    // counted in the result; any other error propagates.
    int applyUpdates();
    void cancelUpdates();
    // Takes back the pending deletion of the current row (reached under the pending-records
    // filter); a change made to the row before it was deleted stays pending.
    void undoDeletion();

    // Re-reads the current row from the update table; throws when it can no longer be read.
    void refreshCurrentRow();

    // --- controls ---
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // --- master/detail ---
    void setMasterSource(DataSet* master, const QString& masterField, const QString& detailField);
    DataSet* masterSource() const { return masterLink_.master(); }

    // Values of the current row (for models and tests).
    QVariant valueAt(int row, int fieldIndex) const;
    QVariant valueAt(int row, const Field& field) const;
    // As the backend returned it, without the conversion valueAt applies to loosely typed
    // columns (SQLite date-times stay text): for readers that parse the stored form themselves.
    QVariant rawValueAt(int row, const Field& field) const;
    // Changes with every change of the rows held (open, post, delete, apply, cancel).
    quint64 generation() const { return generation_; }

    Hook<DataSet&> beforeOpen;
    Hook<DataSet&> afterOpen;
    Hook<DataSet&> beforeClose;
    Hook<DataSet&> afterClose;
    Hook<DataSet&> beforeScroll;
    Hook<DataSet&> afterScroll;
    Hook<DataSet&> beforeEdit;
    Hook<DataSet&> beforeInsert;
    Hook<DataSet&> onNewRecord;
    Hook<DataSet&> beforePost;
    Hook<DataSet&> afterPost;
    Hook<DataSet&> afterCancel;
    Hook<DataSet&> beforeDelete;
    Hook<DataSet&> afterDelete;
    Hook<DataSet&, const DatabaseError&, PostErrorAction&> onPostError;

Q_SIGNALS:
    // For attached controls; held back while controls are disabled.
    void dataReset();
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged();

private:
    struct Row;
    friend class Field;
    friend class Record;

    Row* currentRow() const;
    QVariant fieldValue(const Field& field) const;
    // The edit buffer's value for the current row while editing or inserting (the row may then
    // be null).
    QVariant rowFieldValue(const Row* row, const Field& field, bool current) const;
    void rebuildFieldMap();
    // The dialect while connected: values stay as read without one.
    const Dialect* liveDialect() const;
    QVariant converted(const QVariant& raw, int column) const {
        return reader_.converted(raw, column, liveDialect());
    }
    QVariant cachedValue(Row& row, int column) const;
    // Takes the row out of the view (it stays held); removeRow drops it altogether.
    void hideRow(Row* row);
    void removeRow(Row* row);
    QVariant fieldOldValue(const Field& field) const;
    void setFieldValue(Field& field, const QVariant& value);
    int fieldIndex(const QString& name) const;

    void loadRows(class QSqlQuery& query);
    void rebuildView(quint64 keepRowId);
    void resolveSort();
    void applyMasterFilter();
    void setCurrent(int index, bool raiseScroll = true);
    void checkBrowse(const char* operation) const;
    // While controls are disabled, notifications are held back as one reset at enableControls.
    bool holdBack();
    void notifyReset();
    void notifyRow(int index);
    void setState(DataSetState state);

    RowWriter rowWriter() const;
    // The table, or an error naming the operation when none is set.
    QString writeTable(const QString& table, const char* operation) const;
    void writeInsert(Row& row, const std::vector<QVariant>& values);
    void writeUpdate(const std::vector<QVariant>& original, const std::vector<QVariant>& values);
    void writeDelete(const std::vector<QVariant>& original);
    void applyRow(Row& row);
    // The data fields as the statement writer takes them, by column position.
    std::vector<WriteColumn> writeColumns(const std::vector<QVariant>& original,
                                          const std::vector<QVariant>& values) const;
    std::vector<int> keyIndexes() const;
    bool sameValue(const QVariant& a, const QVariant& b) const {
        return ResultReader::sameValue(a, b, liveDialect());
    }

    Connection* connection_ = nullptr;
    DataSetCommand command_;

    UpdateMode updateMode_ = UpdateMode::Immediate;
    QString liveRowCondition_;
    QStringList keyFields_;
    QString identityField_;

    DataSetState state_ = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> fields_;
    ResultReader reader_;
    std::vector<std::unique_ptr<Row>> rows_;  // in the order read (new rows appended)
    std::vector<Row*> view_;                  // sorted and filtered
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    quint64 nextRowId_ = 1;

    std::vector<QVariant> buffer_;          // edit or insert buffer
    QHash<Field*, QVariant> lookupBuffer_;  // lookup values set while editing
    int insertPosition_ = 0;

    QString sort_;
    SortColumns sortFields_;
    QString filterText_;
    Predicate filterPredicate_;
    bool filtered_ = false;
    FilterGroup filterGroup_ = FilterGroup::None;

    int disableCount_ = 0;
    bool modified_ = false;
    quint64 generation_ = 0;
    QHash<QString, int> fieldMap_;       // lower-case name -> position in fields_
    QHash<QString, int> exactFieldMap_;  // name as created -> position in fields_
    bool resetPending_ = false;

    MasterLink masterLink_;
};

}  // namespace db
