/*
 * Holds the result of a query as in-memory rows and presents them through a filtered, sorted view
 * with a cursor, an edit buffer and change signals. rows_ owns every Row; view_ holds pointers to
 * the rows that pass the filter group, filter predicate and master link, in sort order, and
 * current_ indexes into view_. Edits collect in buffer_ (and lookupBuffer_ for lookup fields)
 * until post, which either writes through RowWriter at once or, in batch mode, marks the row's
 * status and keeps its original values for applyUpdates or cancelUpdates. Signals are held back
 * while controls are disabled and sent afterwards as one reset.
 */
#include "dataset.h"

#include "connection.h"
#include "rowwriter.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <utility>

namespace db {

// A cached row. Its id identifies it for bookmarks and keeps the cursor on it across view
// rebuilds; rebuildView treats id 0 as no row.
struct DataSet::Row {
    quint64 id = 0;
    std::vector<QVariant> values;
    // The values as read, kept while a batch change of the row is pending.
    std::unique_ptr<std::vector<QVariant>> original;
    UpdateStatus status = UpdateStatus::Unmodified;
};

DataSet::DataSet(Connection* connection, QObject* parent)
    : QObject(parent), connection_(connection) {}

DataSet::~DataSet() = default;

void DataSet::setConnection(Connection* connection) {
    // Refused while open, because the rows, fields and value conversions belong to the current
    // connection.
    if (isActive())
        throw AgendixError(QStringLiteral("Cannot change the connection of an open dataset."));
    connection_ = connection;
}

// --- lifecycle ---

void DataSet::open() {
    // Opening an active dataset does nothing. If the query fails, beforeOpen has already been
    // raised and the dataset stays inactive.
    if (isActive())
        return;
    if (connection_ == nullptr || !connection_->isConnected())
        throw DatabaseError(
            QStringLiteral("The dataset '%1' has no open connection.").arg(commandName()));
    beforeOpen(*this);
    QSqlQuery query =
        connection_->execute(command_.selectText(connection_->dialect(),
                                                 connection_->registeredProcedures(), objectName()),
                             command_.bindings(), commandName());
    // Fields are rebuilt from the result columns before the sort is resolved, since sort names are
    // looked up among those fields.
    loadRows(query);
    resolveSort();
    state_ = DataSetState::Browse;
    // generation_ counts changes to the row data; open, close, post, delete and each batch step
    // raise it.
    ++generation_;
    // 0 keeps no particular row, so the cursor starts on the first row.
    rebuildView(0);
    notifyReset();
    Q_EMIT stateChanged();
    afterOpen(*this);
}

void DataSet::loadRows(QSqlQuery& query) {
    reader_.readColumns(query, connection_->dialect());
    const int columns = reader_.columnCount();

    // Data fields follow the columns; a field that exists under the same name is kept, so that
    // code holding it stays valid across a reopen. Lookup fields stay as they are.
    std::vector<std::unique_ptr<Field>> fields;
    for (int i = 0; i < columns; ++i) {
        const ResultReader::Column& column = reader_.column(i);
        // Matching is case-insensitive, so a column whose name changed only in case keeps its
        // Field object. A data field whose column is gone from the result is dropped.
        auto it = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) {
            return f && f->kind() == Field::Kind::Data &&
                   f->name().compare(column.name, Qt::CaseInsensitive) == 0;
        });
        std::unique_ptr<Field> field;
        if (it != fields_.end()) {
            field = std::move(*it);
            field->index_ = i;
            field->type_ = column.type;
        } else {
            field = std::make_unique<Field>(*this, column.name, Field::Kind::Data, column.type, i);
        }
        // A column is auto-increment when the reader reports it so or when it is the configured
        // identity field.
        if (column.autoValue || (!identityField_.isEmpty() &&
                                 column.name.compare(identityField_, Qt::CaseInsensitive) == 0))
            field->setAutoIncrement(true);
        fields.push_back(std::move(field));
    }
    // Lookup fields go after the data fields, so data field i sits at position i of fields_ and
    // its index equals its column.
    for (auto& f : fields_) {
        if (f && f->kind() == Field::Kind::Lookup)
            fields.push_back(std::move(f));
    }
    fields_ = std::move(fields);
    rebuildFieldMap();

    // Every reopen gives the rows fresh ids, so bookmarks taken before the reopen no longer match.
    rows_.clear();
    while (query.next()) {
        auto row = std::make_unique<Row>();
        row->id = nextRowId_++;
        row->values = reader_.rowValues(query);
        rows_.push_back(std::move(row));
    }
}

const Dialect* DataSet::liveDialect() const {
    // Without a live connection, cached values are converted without a dialect.
    return connection_ != nullptr && connection_->isConnected() ? &connection_->dialect() : nullptr;
}

QVariant DataSet::cachedValue(Row& row, int column) const {
    return reader_.cached(row.values[static_cast<size_t>(column)], column, liveDialect());
}

void DataSet::rebuildFieldMap() {
    fieldMap_.clear();
    exactFieldMap_.clear();
    // QHash::insert replaces, so when two fields differ only in case the later one owns the
    // lower-case key.
    for (size_t i = 0; i < fields_.size(); ++i)
        fieldMap_.insert(fields_[i]->name().toLower(), static_cast<int>(i));
    // A name spelt as the field was created finds the same field without lower-casing it;
    // only names the case-insensitive map resolves to that very field are listed.
    for (size_t i = 0; i < fields_.size(); ++i) {
        // With fields "Name" and "NAME", only "NAME" enters the exact map, so findField("Name")
        // falls back to the lower-case lookup and both paths return the same field.
        if (fieldMap_.value(fields_[i]->name().toLower()) == static_cast<int>(i))
            exactFieldMap_.insert(fields_[i]->name(), static_cast<int>(i));
    }
}

void DataSet::close() {
    if (!isActive())
        return;
    // An open edit is discarded, not posted. Batch changes not yet applied are lost with the rows.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        cancel();
    beforeClose(*this);
    rows_.clear();
    view_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    state_ = DataSetState::Inactive;
    ++generation_;
    notifyReset();
    Q_EMIT stateChanged();
    afterClose(*this);
}

// --- fields ---

QList<Field*> DataSet::fields() const {
    QList<Field*> list;
    list.reserve(static_cast<qsizetype>(fields_.size()));
    // The pointers stay owned by the dataset and last until the field is removed or dropped on
    // reopen.
    for (const auto& f : fields_)
        list << f.get();
    return list;
}

Field* DataSet::findField(const QString& name) const {
    // Filters and lookups call this per row: try the name as given before lower-casing it.
    const auto exact = exactFieldMap_.constFind(name);
    if (exact != exactFieldMap_.constEnd())
        return fields_[static_cast<size_t>(*exact)].get();
    const auto it = fieldMap_.constFind(name.toLower());
    return it == fieldMap_.constEnd() ? nullptr : fields_[static_cast<size_t>(*it)].get();
}

Field& DataSet::fieldByName(const QString& name) const {
    Field* f = findField(name);
    if (f == nullptr)
        throw AgendixError(QStringLiteral("%1: Field '%2' not found.").arg(commandName(), name));
    return *f;
}

int DataSet::fieldIndex(const QString& name) const {
    const Field* f = findField(name);
    return f != nullptr ? f->index() : -1;
}

Field* DataSet::addLookupField(const QString& name, const QString& keyField, DataSet* lookupDataSet,
                               const QString& lookupKeyField, const QString& lookupResultField) {
    // The duplicate check is case-insensitive, through findField.
    if (findField(name) != nullptr)
        throw AgendixError(QStringLiteral("Duplicate field name '%1'.").arg(name));
    // A lookup field has no column: index -1 and no type.
    auto field = std::make_unique<Field>(*this, name, Field::Kind::Lookup, QMetaType(), -1);
    field->setLookup(keyField, lookupDataSet, lookupKeyField, lookupResultField);
    Field* raw = field.get();
    fields_.push_back(std::move(field));
    rebuildFieldMap();
    notifyReset();
    return raw;
}

void DataSet::removeField(Field* field) {
    if (field == nullptr || field->kind() != Field::Kind::Lookup)
        throw AgendixError(QStringLiteral("Only lookup fields can be removed."));
    // Drops the field's buffered value so lookupBuffer_ keeps no entry keyed by the destroyed
    // field.
    lookupBuffer_.remove(field);
    std::erase_if(fields_, [field](const auto& f) { return f.get() == field; });
    rebuildFieldMap();
    notifyReset();
}

// --- values ---

DataSet::Row* DataSet::currentRow() const {
    // Null when the view is empty or the cursor is -1. In insert state this is the row at the
    // cursor, not the new row, whose values live in buffer_.
    if (current_ < 0 || current_ >= static_cast<int>(view_.size()))
        return nullptr;
    return view_[static_cast<size_t>(current_)];
}

QVariant DataSet::rowFieldValue(const Row* row, const Field& field, bool current) const {
    // Only the current row reads from the edit buffer in edit or insert state; every other row
    // reads its stored values.
    const bool editing =
        current && (state_ == DataSetState::Edit || state_ == DataSetState::Insert);
    if (field.kind() == Field::Kind::Lookup) {
        // A value assigned to a lookup field while editing wins over the computed one until post
        // or cancel.
        if (editing) {
            const auto it = lookupBuffer_.constFind(const_cast<Field*>(&field));
            if (it != lookupBuffer_.constEnd())
                return *it;
        }
        // The lookup is computed from the key field's raw value; an unknown key field yields null.
        const Field* key = findField(field.keyField());
        if (key == nullptr)
            return {};
        const auto& values = editing ? buffer_ : row->values;
        return field.lookupValue(values[static_cast<size_t>(key->index())]);
    }
    if (editing)
        return converted(buffer_[static_cast<size_t>(field.index())], field.index());
    return cachedValue(const_cast<Row&>(*row), field.index());
}

QVariant DataSet::fieldValue(const Field& field) const {
    const Row* row = currentRow();
    // In insert state there may be no current row while the buffer still holds values, so a
    // missing row is refused only outside insert state.
    if (row == nullptr && state_ != DataSetState::Insert)
        return {};
    return rowFieldValue(row, field, true);
}

QVariant DataSet::fieldOldValue(const Field& field) const {
    const Row* row = currentRow();
    if (row == nullptr || state_ == DataSetState::Insert || field.kind() == Field::Kind::Lookup)
        return {};
    // A row with a pending batch change keeps its values as read, so the old value comes from
    // there; otherwise it equals the stored value.
    const auto& values = row->original ? *row->original : row->values;
    return converted(values[static_cast<size_t>(field.index())], field.index());
}

void DataSet::setFieldValue(Field& field, const QVariant& value) {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw AgendixError(
            QStringLiteral("%1: Dataset not in edit or insert mode.").arg(commandName()));
    if (field.kind() == Field::Kind::Lookup) {
        // Lookup values are kept apart from buffer_, because lookup fields have no column slot.
        lookupBuffer_.insert(&field, value);
    } else {
        if (field.isReadOnly())
            throw AgendixError(QStringLiteral("Field '%1' cannot be modified.").arg(field.name()));
        buffer_[static_cast<size_t>(field.index())] = value;
    }
    // onChange runs after the buffer holds the new value, so a handler reading the field through
    // the dataset sees it.
    modified_ = true;
    field.onChange(field);
    notifyRow(current_);
}

QVariant DataSet::valueAt(int row, int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= static_cast<int>(fields_.size()))
        return {};
    return valueAt(row, *fields_[static_cast<size_t>(fieldIndex)]);
}

QVariant DataSet::valueAt(int row, const Field& field) const {
    if (row < 0 || row >= static_cast<int>(view_.size()))
        return {};
    return rowFieldValue(view_[static_cast<size_t>(row)], field, row == current_);
}

QVariant DataSet::rawValueAt(int row, const Field& field) const {
    if (row < 0 || row >= static_cast<int>(view_.size()))
        return {};
    // Lookup fields and the row being edited take the converted path; every other row returns its
    // stored value unconverted.
    if (field.kind() == Field::Kind::Lookup ||
        (row == current_ && (state_ == DataSetState::Edit || state_ == DataSetState::Insert)))
        return valueAt(row, field);
    return view_[static_cast<size_t>(row)]->values[static_cast<size_t>(field.index())];
}

// --- view, navigation ---

void DataSet::rebuildView(quint64 keepRowId) {
    view_.clear();
    view_.reserve(rows_.size());
    const Field* detail = findField(masterLink_.detailField());
    const std::optional<QVariant> masterValue = masterLink_.masterValue();
    for (const auto& row : rows_) {
        // The pending-records group shows only rows with a batch status, deleted ones included;
        // every other group hides deleted rows.
        if (filterGroup_ == FilterGroup::PendingRecords) {
            if (row->status == UpdateStatus::Unmodified)
                continue;
        } else if (row->status == UpdateStatus::Deleted) {
            continue;
        }
        // The predicate applies only while filtering is switched on; the filter text itself is not
        // evaluated here.
        if (filtered_ && filterPredicate_ && !filterPredicate_(Record(*this, row->values)))
            continue;
        // With a master set, a row is hidden when the detail field is missing or its value does
        // not match the master's.
        if (masterLink_.master() != nullptr &&
            (detail == nullptr ||
             !MasterLink::matches(row->values[static_cast<size_t>(detail->index())], masterValue)))
            continue;
        view_.push_back(row.get());
    }
    sortRows(view_, sortFields_);
    // The cursor returns to the kept row when it is still visible, otherwise to the first row, or
    // -1 for an empty view.
    current_ = view_.empty() ? -1 : 0;
    if (keepRowId != 0) {
        for (size_t i = 0; i < view_.size(); ++i) {
            if (view_[i]->id == keepRowId) {
                current_ = static_cast<int>(i);
                break;
            }
        }
    }
    bof_ = eof_ = view_.empty();
}

void DataSet::checkBrowse(const char* operation) const {
    if (!isActive())
        throw AgendixError(QStringLiteral("%1: Cannot perform %2 on a closed dataset.")
                               .arg(commandName(), QLatin1String(operation)));
}

void DataSet::setCurrent(int index, bool raiseScroll) {
    // Staying on the same row does nothing: no post, no hooks, no signal.
    if (index == current_)
        return;
    // Leaving an edited row posts it when something changed and cancels it otherwise; a failing
    // post throws before the cursor moves.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        if (modified_)
            post();
        else
            cancel();
    }
    if (raiseScroll)
        beforeScroll(*this);
    current_ = index;
    // While controls are disabled the signal is held back and turned into a pending reset.
    if (!holdBack())
        Q_EMIT currentChanged(current_);
    if (raiseScroll)
        afterScroll(*this);
}

void DataSet::first() {
    checkBrowse("First");
    if (!view_.empty())
        setCurrent(0);
    // first sets bof even when the cursor was already on row 0; eof is set only for an empty view.
    bof_ = true;
    eof_ = view_.empty();
}

void DataSet::last() {
    checkBrowse("Last");
    if (!view_.empty())
        setCurrent(static_cast<int>(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
}

void DataSet::next() {
    checkBrowse("Next");
    // At the last row next does not move and only sets eof, which ends a loop over the view.
    if (current_ + 1 < static_cast<int>(view_.size())) {
        setCurrent(current_ + 1);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
    }
}

void DataSet::prior() {
    checkBrowse("Prior");
    if (current_ > 0) {
        setCurrent(current_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
}

void DataSet::setRecNo(int recNo) {
    checkBrowse("RecNo");
    // Record numbers are 1-based: record 1 is view row 0.
    if (recNo < 1 || recNo > static_cast<int>(view_.size()))
        throw AgendixError(QStringLiteral("Record number %1 out of range.").arg(recNo));
    setCurrent(recNo - 1);
    bof_ = eof_ = false;
}

bool DataSet::locate(const QString& fieldName, const QVariant& value, LocateOptions options) {
    checkBrowse("Locate");
    const Field& field = fieldByName(fieldName);
    const Qt::CaseSensitivity cs =
        options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool text = value.typeId() == QMetaType::QString;
    for (size_t i = 0; i < view_.size(); ++i) {
        // The current row reads through the edit buffer, so a value typed but not yet posted can
        // match.
        const QVariant v = rowFieldValue(view_[i], field, static_cast<int>(i) == current_);
        // Matching, in order: null matches only null; a text value with partialKey matches a
        // prefix ("Sm" finds "Smith"); text compares as text when case is ignored or the field
        // holds text; anything else uses sameValue.
        bool match;
        if (v.isNull() || value.isNull())
            match = v.isNull() && value.isNull();
        else if (text && options.partialKey)
            match = v.toString().startsWith(value.toString(), cs);
        else if (text && (options.caseInsensitive || v.typeId() == QMetaType::QString))
            match = textEquals(v, value, cs);
        else
            match = sameValue(v, value);
        if (match) {
            // Moving to the match posts or cancels an edit in progress first.
            setCurrent(static_cast<int>(i));
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

QVariant DataSet::lookup(const QString& keyField, const QVariant& key,
                         const QString& resultField) const {
    if (!isActive())
        return {};
    const Field& k = fieldByName(keyField);
    const Field& r = fieldByName(resultField);
    for (size_t i = 0; i < view_.size(); ++i) {
        // Reads stored values only, never the edit buffer, and skips rows whose key is null.
        // Returns null when inactive or nothing matches; unknown field names throw.
        const QVariant v = rowFieldValue(view_[i], k, false);
        if (!v.isNull() && sameValue(v, key))
            return rowFieldValue(view_[i], r, false);
    }
    return {};
}

Bookmark DataSet::bookmark() const {
    const Row* row = currentRow();
    // Id 0 stands for no row; such a bookmark is null and never valid.
    return Bookmark{row != nullptr ? row->id : 0};
}

bool DataSet::bookmarkValid(const Bookmark& bookmark) const {
    if (bookmark.isNull())
        return false;
    // A bookmark is valid only while its row is in the current view, so a filtered-out or deleted
    // row fails the check.
    return std::any_of(view_.begin(), view_.end(),
                       [&](const Row* r) { return r->id == bookmark.rowId; });
}

void DataSet::gotoBookmark(const Bookmark& bookmark) {
    checkBrowse("GotoBookmark");
    for (size_t i = 0; i < view_.size(); ++i) {
        if (view_[i]->id == bookmark.rowId) {
            setCurrent(static_cast<int>(i));
            bof_ = eof_ = false;
            return;
        }
    }
    throw AgendixError(QStringLiteral("%1: Record not found.").arg(commandName()));
}

// --- sort and filter ---

void DataSet::setSort(const QString& sort) {
    // The text is stored even when inactive and resolved at the next open; resolveSort may throw
    // after it has been stored.
    sort_ = sort.trimmed();
    if (isActive()) {
        resolveSort();
        rebuildView(bookmark().rowId);
        notifyReset();
    }
}

void DataSet::resolveSort() {
    sortFields_.clear();
    // "LastName DESC; [First Name]" splits into two parts: LastName descending, then First Name
    // ascending once its brackets are stripped.
    const QStringList parts =
        sort_.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
    for (QString name : parts) {
        name = name.trimmed();
        bool descending = false;
        if (name.endsWith(QStringLiteral(" DESC"), Qt::CaseInsensitive)) {
            descending = true;
            name.chop(5);
        } else if (name.endsWith(QStringLiteral(" ASC"), Qt::CaseInsensitive)) {
            name.chop(4);
        }
        name = name.trimmed();
        if (name.size() >= 2 && ((name.front() == u'[' && name.back() == u']') ||
                                 (name.front() == u'"' && name.back() == u'"')))
            name = name.mid(1, name.size() - 2);
        if (name.isEmpty())
            continue;
        const Field* f = findField(name);
        // Only data fields can be sorted; a lookup field or an unknown name throws.
        if (f == nullptr || f->kind() != Field::Kind::Data)
            throw AgendixError(QStringLiteral("%1: Cannot sort by '%2'.").arg(commandName(), name));
        sortFields_.push_back({f->index(), descending});
    }
}

void DataSet::setFilter(const QString& text, Predicate predicate) {
    filterText_ = text;
    filterPredicate_ = std::move(predicate);
    // The view changes only while filtering is on; otherwise the new predicate waits for
    // setFiltered(true).
    if (isActive() && filtered_) {
        rebuildView(bookmark().rowId);
        notifyReset();
    }
}

void DataSet::setFiltered(bool filtered) {
    if (filtered_ == filtered)
        return;
    filtered_ = filtered;
    if (isActive()) {
        rebuildView(bookmark().rowId);
        notifyReset();
    }
}

void DataSet::setFilterGroup(FilterGroup group) {
    filterGroup_ = group;
    if (isActive()) {
        rebuildView(bookmark().rowId);
        notifyReset();
    }
}

// --- editing ---

void DataSet::edit() {
    checkBrowse("Edit");
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    // Editing an empty dataset starts an append instead.
    if (view_.empty()) {
        append();
        return;
    }
    beforeEdit(*this);
    // The buffer starts as a copy of the stored values, so columns left alone post unchanged.
    buffer_ = currentRow()->values;
    lookupBuffer_.clear();
    modified_ = false;
    setState(DataSetState::Edit);
}

void DataSet::insert() {
    checkBrowse("Insert");
    // A pending edit is posted when modified and cancelled otherwise, as when the cursor moves.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        if (modified_)
            post();
        else
            cancel();
    }
    beforeInsert(*this);
    buffer_ = reader_.nullRow();
    lookupBuffer_.clear();
    // The new row will be placed at the cursor's position, ahead of the current row, or at 0 in an
    // empty view.
    insertPosition_ = current_ < 0 ? 0 : current_;
    const Field* detail = findField(masterLink_.detailField());
    // A detail dataset fills its link field with the master's value, so the new row belongs to the
    // current master row.
    if (const std::optional<QVariant> masterValue = masterLink_.masterValue();
        detail && masterValue)
        buffer_[static_cast<size_t>(detail->index())] = *masterValue;
    modified_ = false;
    setState(DataSetState::Insert);
    // Raised after the state change, so handlers can set initial values through setFieldValue.
    onNewRecord(*this);
}

void DataSet::append() {
    insert();
    // insert placed the new row at the cursor; append moves the position past the last view row,
    // so post adds it at the end.
    insertPosition_ = static_cast<int>(view_.size());
}

bool DataSet::isModified() const {
    return (state_ == DataSetState::Edit || state_ == DataSetState::Insert) && modified_;
}

void DataSet::setState(DataSetState state) {
    if (state_ == state)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

void DataSet::cancel() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    // Nothing was written and the stored values were never touched, so dropping the buffers
    // restores the row.
    buffer_.clear();
    lookupBuffer_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    notifyRow(current_);
    afterCancel(*this);
}

bool DataSet::post() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return true;
    // beforePost may throw and leave the edit in place.
    beforePost(*this);
    const bool inserting = state_ == DataSetState::Insert;
    std::unique_ptr<Row> newRow;
    if (inserting) {
        newRow = std::make_unique<Row>();
        // The new row's id is taken before writing, so ids stay unique whether or not the write
        // succeeds.
        newRow->id = nextRowId_++;
    }
    // The onPostError handler chooses: Retry runs the write again, Abort cancels the edit and
    // returns false, and anything else rethrows with the dataset still in edit or insert state.
    for (;;) {
        try {
            // In batch mode nothing is written here; the row is only marked.
            if (updateMode_ == UpdateMode::Immediate) {
                if (inserting)
                    writeInsert(*newRow, buffer_);
                else
                    writeUpdate(currentRow()->values, buffer_);
            }
            break;
        } catch (const DatabaseError& error) {
            PostErrorAction action = PostErrorAction::Fail;
            onPostError(*this, error, action);
            if (action == PostErrorAction::Retry)
                continue;
            if (action == PostErrorAction::Abort) {
                cancel();
                return false;
            }
            throw;
        }
    }

    if (inserting) {
        // Immediate mode has already filled the row, with any identity value the database
        // assigned; in batch mode it is still empty and takes the buffer.
        if (newRow->values.empty())
            newRow->values = buffer_;
        if (updateMode_ == UpdateMode::Batch)
            newRow->status = UpdateStatus::Inserted;
        Row* raw = newRow.get();
        rows_.push_back(std::move(newRow));
        // The new row goes straight into the view at the clamped insert position, without passing
        // through the filter or the sort.
        const int position = qBound(0, insertPosition_, static_cast<int>(view_.size()));
        view_.insert(view_.begin() + position, raw);
        current_ = position;
        bof_ = eof_ = false;
    } else {
        Row* row = currentRow();
        if (updateMode_ == UpdateMode::Batch) {
            // The original values are captured only on the first change of an unchanged row, so
            // later edits still compare against what was read. An inserted row stays Inserted.
            if (!row->original && row->status == UpdateStatus::Unmodified)
                row->original = std::make_unique<std::vector<QVariant>>(row->values);
            if (row->status == UpdateStatus::Unmodified)
                row->status = UpdateStatus::Modified;
        }
        row->values = buffer_;
    }
    buffer_.clear();
    lookupBuffer_.clear();
    modified_ = false;
    ++generation_;
    setState(DataSetState::Browse);
    // An insert shifts row positions, so views reset; an update refreshes a single row.
    if (inserting)
        notifyReset();
    else
        notifyRow(current_);
    afterPost(*this);
    return true;
}

void DataSet::hideRow(Row* row) {
    const auto inView = std::find(view_.begin(), view_.end(), row);
    if (inView != view_.end())
        view_.erase(inView);
    // The cursor moves up when the hidden row was at or past the end, and becomes -1 when the view
    // empties.
    if (current_ >= static_cast<int>(view_.size()))
        current_ = static_cast<int>(view_.size()) - 1;
    bof_ = eof_ = view_.empty();
}

void DataSet::removeRow(Row* row) {
    hideRow(row);
    std::erase_if(rows_, [row](const auto& r) { return r.get() == row; });
}

void DataSet::deleteRecord() {
    checkBrowse("Delete");
    // Deleting the row being inserted just discards it.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DataSetState::Edit)
        cancel();
    Row* row = currentRow();
    if (row == nullptr)
        throw AgendixError(QStringLiteral("%1: Cannot perform this operation on an empty dataset.")
                               .arg(commandName()));
    beforeDelete(*this);
    // Immediate mode writes the delete first; if that throws, the row stays.
    if (updateMode_ == UpdateMode::Immediate) {
        writeDelete(row->values);
        removeRow(row);
    } else if (row->status == UpdateStatus::Inserted) {
        // A batch-inserted row was never written, so it is dropped outright.
        removeRow(row);
    } else {
        // Otherwise the row is marked Deleted with its values as read kept for the key, and stays
        // in rows_ until applied or cancelled.
        if (!row->original)
            row->original = std::make_unique<std::vector<QVariant>>(row->values);
        row->status = UpdateStatus::Deleted;
        if (filterGroup_ != FilterGroup::PendingRecords)
            hideRow(row);
    }
    ++generation_;
    notifyReset();
    afterDelete(*this);
}

// --- writing ---

std::vector<int> DataSet::keyIndexes() const {
    // Updates and deletes need key fields; their names are resolved to column indexes, and an
    // unknown name throws.
    if (keyFields_.isEmpty())
        throw AgendixError(QStringLiteral("%1: No key fields for updates.").arg(commandName()));
    std::vector<int> indexes;
    for (const QString& k : keyFields_)
        indexes.push_back(fieldByName(k).index());
    return indexes;
}

std::vector<WriteColumn> DataSet::writeColumns(const std::vector<QVariant>& original,
                                               const std::vector<QVariant>& values) const {
    // One entry per result column, indexed by column; lookup fields add none.
    std::vector<WriteColumn> columns(static_cast<size_t>(reader_.columnCount()));
    for (const auto& f : fields_) {
        if (f->kind() != Field::Kind::Data)
            continue;
        const size_t i = static_cast<size_t>(f->index());
        WriteColumn& c = columns[i];
        c.name = f->name();
        c.type = f->type();
        c.oldValue = original[i];
        c.newValue = values[i];
        c.autoIncrement = f->isAutoIncrement();
        // Auto-increment columns are never marked changed. Example: original {1, "A"} and values
        // {1, "B"} with column 0 auto-increment mark only column 1 as changed.
        c.changed = !c.autoIncrement && !sameValue(original[i], values[i]);
        c.longData = reader_.isLongColumn(f->index());
    }
    return columns;
}

RowWriter DataSet::rowWriter() const {
    // A new writer per statement, carrying the dataset's name and its extra row condition.
    return RowWriter(*connection_, commandName(), liveRowCondition_);
}

QString DataSet::writeTable(const QString& table, const char* operation) const {
    if (table.isEmpty())
        throw AgendixError(
            QStringLiteral("%1: No table to %2.").arg(commandName(), QLatin1String(operation)));
    return table;
}

void DataSet::writeInsert(Row& row, const std::vector<QVariant>& values) {
    const QString table = writeTable(updateTable(), "insert into");
    row.values = values;
    // The writer may return the column index and value of an identity the database generated,
    // which is written back into the row.
    if (const auto identity = rowWriter().insertRow(table, writeColumns(values, values)))
        row.values[static_cast<size_t>(identity->first)] = identity->second;
}

void DataSet::writeUpdate(const std::vector<QVariant>& original,
                          const std::vector<QVariant>& values) {
    const QString table = writeTable(updateTable(), "update");
    const std::vector<WriteColumn> columns = writeColumns(original, values);
    // An update with no changed column sends nothing.
    if (StatementWriter::changesAnything(columns))
        rowWriter().updateRow(table, columns, keyIndexes());
}

void DataSet::writeDelete(const std::vector<QVariant>& original) {
    const QString table = writeTable(deleteTable(), "delete from");
    // Passing the original as both old and new values marks no column changed; only the keys of
    // the row as read are used.
    rowWriter().deleteRow(table, writeColumns(original, original), keyIndexes());
}

// --- batch mode ---

UpdateStatus DataSet::updateStatus() const {
    const Row* row = currentRow();
    return row != nullptr ? row->status : UpdateStatus::Unmodified;
}

bool DataSet::hasPendingUpdates() const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const auto& r) { return r->status != UpdateStatus::Unmodified; });
}

void DataSet::applyRow(Row& row) {
    switch (row.status) {
        case UpdateStatus::Unmodified:
            return;
        case UpdateStatus::Modified:
            // The key comes from the original values, since the key columns may themselves have
            // been edited.
            writeUpdate(row.original ? *row.original : row.values, row.values);
            break;
        case UpdateStatus::Inserted: {
            // A copy is passed because writeInsert assigns row.values from its argument before
            // writing.
            const std::vector<QVariant> values = row.values;
            writeInsert(row, values);
            break;
        }
        case UpdateStatus::Deleted:
            writeDelete(row.original ? *row.original : row.values);
            // The row object is destroyed here, so the function returns without touching it again.
            removeRow(&row);
            ++generation_;
            return;
    }
    row.status = UpdateStatus::Unmodified;
    row.original.reset();
    ++generation_;
}

void DataSet::applyCurrent() {
    checkBrowse("UpdateBatch");
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        post();
    Row* row = currentRow();
    if (row == nullptr)
        return;
    // Read before applyRow, which destroys a deleted row.
    const bool deleting = row->status == UpdateStatus::Deleted;
    applyRow(*row);
    if (deleting)
        notifyReset();
    else
        notifyRow(current_);
}

int DataSet::applyUpdates() {
    checkBrowse("UpdateBatch");
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        post();
    // Pending rows are collected first, because applying a deletion erases that row from rows_
    // during the loop.
    std::vector<Row*> pending;
    for (const auto& r : rows_) {
        if (r->status != UpdateStatus::Unmodified)
            pending.push_back(r.get());
    }
    int refused = 0;
    const quint64 keep = bookmark().rowId;
    for (Row* row : pending) {
        try {
            applyRow(*row);
        } catch (const DatabaseError& error) {
            // A concurrency violation leaves the row pending and is counted; any other error stops
            // the batch, with earlier rows already applied and the view rebuilt before rethrowing.
            if (!error.isConcurrencyViolation()) {
                rebuildView(keep);
                notifyReset();
                throw;
            }
            ++refused;
        }
    }
    rebuildView(keep);
    notifyReset();
    return refused;
}

void DataSet::cancelUpdates() {
    if (!isActive())
        return;
    cancel();
    // The bookmark is taken after cancel; if the current row was a batch insert it is about to be
    // erased, and the cursor then goes to the first row.
    const quint64 keep = bookmark().rowId;
    // Rows inserted in the batch disappear; every other row gets back the values read from the
    // database and loses its status.
    std::erase_if(rows_, [](const auto& r) { return r->status == UpdateStatus::Inserted; });
    for (auto& r : rows_) {
        if (r->original)
            r->values = std::move(*r->original);
        r->original.reset();
        r->status = UpdateStatus::Unmodified;
    }
    ++generation_;
    rebuildView(keep);
    notifyReset();
}

void DataSet::undoDeletion() {
    checkBrowse("Undo deletion");
    Row* row = currentRow();
    if (row == nullptr || row->status != UpdateStatus::Deleted)
        return;
    bool changed = false;
    // A row edited and then deleted comes back as Modified, one deleted without edits as
    // Unmodified: values {1, "B"} against original {1, "A"} give Modified.
    if (row->original) {
        for (size_t i = 0; i < row->values.size() && !changed; ++i)
            changed = !sameValue(row->values[i], (*row->original)[i]);
    }
    if (changed) {
        row->status = UpdateStatus::Modified;
    } else {
        row->status = UpdateStatus::Unmodified;
        row->original.reset();
    }
    ++generation_;
    // The restored row reappears in views that hid it, with the cursor on it.
    rebuildView(row->id);
    notifyReset();
}

void DataSet::refreshCurrentRow() {
    checkBrowse("Resync");
    Row* row = currentRow();
    if (row == nullptr || state_ == DataSetState::Insert)
        return;
    const QString table = writeTable(updateTable(), "re-read from");
    // The row is found by the keys it had in the database.
    const auto& keys = row->original ? *row->original : row->values;
    QSqlQuery q = rowWriter().readRow(table, writeColumns(keys, keys), keyIndexes());
    const QSqlRecord record = q.record();
    // Only columns that name a data field are copied, converted by the dialect to the field's
    // type.
    for (int i = 0; i < record.count(); ++i) {
        const Field* f = findField(record.fieldName(i));
        if (f == nullptr || f->kind() != Field::Kind::Data)
            continue;
        row->values[static_cast<size_t>(f->index())] =
            connection_->dialect().fromDatabase(q.value(i), f->type());
    }
    // Re-reading discards any pending batch change of the row.
    row->original.reset();
    row->status = UpdateStatus::Unmodified;
    // An open edit restarts from the fresh values, losing what was typed.
    if (state_ == DataSetState::Edit) {
        buffer_ = row->values;
        lookupBuffer_.clear();
        modified_ = false;
    }
    ++generation_;
    notifyRow(current_);
}

// --- controls ---

void DataSet::disableControls() {
    ++disableCount_;
}

void DataSet::enableControls() {
    // Calls nest; only the call that brings the count back to 0 sends the one held-back reset, and
    // only if something was held.
    if (disableCount_ > 0 && --disableCount_ == 0 && std::exchange(resetPending_, false))
        notifyReset();
}

bool DataSet::holdBack() {
    if (disableCount_ == 0)
        return false;
    // Any held-back notification, even a single row or cursor change, becomes a full reset once
    // controls are enabled.
    resetPending_ = true;
    return true;
}

void DataSet::notifyReset() {
    if (holdBack())
        return;
    // A reset is followed by the cursor position, which a rebuild may have changed.
    Q_EMIT dataReset();
    Q_EMIT currentChanged(current_);
}

void DataSet::notifyRow(int index) {
    if (!holdBack() && index >= 0)
        Q_EMIT rowChanged(index);
}

// --- master/detail ---

void DataSet::setMasterSource(DataSet* master, const QString& masterField,
                              const QString& detailField) {
    // The link calls applyMasterFilter whenever the master changes; the filter is also applied at
    // once.
    masterLink_.set(master, masterField, detailField, this, [this] { applyMasterFilter(); });
    applyMasterFilter();
}

void DataSet::applyMasterFilter() {
    if (!isActive())
        return;
    // A master change discards an edit in progress instead of posting it.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        cancel();
    // The cursor goes to the first matching row, and afterScroll is raised since the current
    // record changed.
    rebuildView(0);
    notifyReset();
    afterScroll(*this);
}

}  // namespace db
