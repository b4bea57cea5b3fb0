#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

namespace db {

// How a dataset orders and matches the values it holds, whatever type the backend returned:
// NULL first, numbers by value, text without regard to case.
bool isNumericType(int typeId);
bool isIntegralType(int typeId);
// -1, 0 or 1.
int compareValues(const QVariant& a, const QVariant& b);
bool textEquals(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs);

// Columns to sort by, each with whether it sorts descending.
using SortColumns = std::vector<std::pair<int, bool>>;

namespace detail {

// Sorts rows by a key extracted once per row: NULL first, then by key, keeping the read order
// among equal keys (reversed as a whole for a descending sort).
template <typename Key, typename Row, typename Extract>
void sortByKey(std::vector<Row*>& rows, size_t column, bool descending, Extract extract) {
    struct Item {
        bool present;
        Key key;
        Row* row;
    };
    std::vector<Item> items;
    items.reserve(rows.size());
    for (Row* r : rows) {
        const QVariant& v = r->values[column];
        items.push_back(v.isNull() ? Item{false, Key{}, r} : Item{true, extract(v), r});
    }
    const auto less = [](const Item& a, const Item& b) {
        if (a.present != b.present)
            return !a.present;
        return a.key < b.key;
    };
    if (descending)
        std::stable_sort(items.begin(), items.end(),
                         [&less](const Item& a, const Item& b) { return less(b, a); });
    else
        std::stable_sort(items.begin(), items.end(), less);
    for (size_t i = 0; i < items.size(); ++i)
        rows[i] = items[i].row;
}

}  // namespace detail

// Stable sort of rows (anything with a `values` vector) by the columns. One column of a single
// type sorts by a key read once per row, which is much faster on large results than comparing
// variants.
template <typename Row>
void sortRows(std::vector<Row*>& rows, const SortColumns& columns) {
    if (columns.empty())
        return;
    if (columns.size() > 1) {
        std::stable_sort(rows.begin(), rows.end(), [&columns](const Row* a, const Row* b) {
            for (const auto& [column, descending] : columns) {
                const size_t c = static_cast<size_t>(column);
                const int order = compareValues(a->values[c], b->values[c]);
                if (order != 0)
                    return descending ? order > 0 : order < 0;
            }
            return false;
        });
        return;
    }
    const size_t f = static_cast<size_t>(columns.front().first);
    const bool descending = columns.front().second;
    // One key type for the whole column, from the values it holds.
    bool integral = true, numeric = true, text = true, dates = true;
    for (const Row* r : rows) {
        const QVariant& v = r->values[f];
        if (v.isNull())
            continue;
        const int t = v.typeId();
        integral = integral && isIntegralType(t);
        numeric = numeric && isNumericType(t);
        text = text && t == QMetaType::QString;
        dates = dates && t == QMetaType::QDateTime;
    }
    if (integral) {
        detail::sortByKey<qint64>(rows, f, descending,
                                  [](const QVariant& v) { return v.toLongLong(); });
    } else if (numeric) {
        detail::sortByKey<double>(rows, f, descending,
                                  [](const QVariant& v) { return v.toDouble(); });
    } else if (text) {
        detail::sortByKey<QString>(rows, f, descending,
                                   [](const QVariant& v) { return v.toString().toCaseFolded(); });
    } else if (dates) {
        detail::sortByKey<std::pair<qint64, int>>(rows, f, descending, [](const QVariant& v) {
            const QDateTime d = v.toDateTime();
            return std::pair<qint64, int>(d.date().toJulianDay(), d.time().msecsSinceStartOfDay());
        });
    } else {
        std::stable_sort(rows.begin(), rows.end(), [f, descending](const Row* a, const Row* b) {
            const int order = compareValues(a->values[f], b->values[f]);
            return descending ? order > 0 : order < 0;
        });
    }
}

}  // namespace db
