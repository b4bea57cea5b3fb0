/*
 * Orders and matches dataset values whatever type the backend returned. compareValues tries the
 * narrowest rule that fits both sides: NULL first, integer-like types as 64-bit integers, any
 * other pair of numbers as doubles, strings without case, and date-times by time. Any other pair
 * goes to QVariant::compare, and to case-insensitive text when that finds no order. isIntegralType
 * is isNumericType without the two floating types, so the integer rule is checked first.
 */
#include "valueorder.h"

namespace db {

// Bool and the char types count as numbers here, so true compares equal to an integer 1.
bool isNumericType(int typeId) {
    switch (typeId) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Bool:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return true;
        default:
            return false;
    }
}

bool isIntegralType(int typeId) {
    return isNumericType(typeId) && typeId != QMetaType::Double && typeId != QMetaType::Float;
}

int compareValues(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull();
    const bool bn = b.isNull();
    // Two NULLs are equal, and a lone NULL sorts first: (NULL, 5) gives -1 and (5, NULL) gives 1.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const int ta = a.typeId();
    const int tb = b.typeId();
    // Integral pairs compare as qint64 rather than through double. A pair such as 3 and 3.5 falls
    // to the next branch, because Double is not integral.
    if (isIntegralType(ta) && isIntegralType(tb)) {
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumericType(ta) && isNumericType(tb)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QString && tb == QMetaType::QString) {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    // Pairs QVariant cannot order, such as a string against a date, fall back to their text forms
    // compared without case.
    const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool textEquals(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs) {
    return QString::compare(a.toString(), b.toString(), cs) == 0;
}

}  // namespace db
