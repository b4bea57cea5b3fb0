/*
 * Converts variant values to int and bool, treating NULL as 0 or false and throwing
 * ConversionError for anything that does not convert; it also re-reads a dataset's current row.
 */
#include "variants.h"

#include "platform/db/dataset.h"
#include "platform/db/errors.h"

#include <cmath>
#include <limits>

int VariantToInt(const QVariant& value) {
    if (value.isNull())
        return 0;
    bool ok = false;
    int result = 0;
    if (value.typeId() == QMetaType::QString) {
        // The string is trimmed and then parsed as an integer, so " 42 " gives 42 while "4.5"
        // fails and throws.
        result = value.toString().trimmed().toInt(&ok);
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // The range is checked before rounding, and lround sends halves away from zero: 2.5 gives
        // 3 and -2.5 gives -3.
        const double d = value.toDouble(&ok);
        // Rounds like the platform's variant conversion (to nearest).
        ok = ok && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max();
        result = ok ? static_cast<int>(std::lround(d)) : 0;
    } else {
        // All other types go through a 64-bit conversion, so a value outside the int range throws
        // instead of being truncated.
        const qlonglong n = value.toLongLong(&ok);
        ok = ok && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
        result = static_cast<int>(n);
    }
    if (!ok)
        throw ConversionError(QStringLiteral("Could not convert variant '%1' into type Integer")
                                  .arg(value.toString()));
    return result;
}

bool VariantToBool(const QVariant& value) {
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        // Words are checked first, then any number, with nonzero meaning true: "0.0" gives false,
        // " 2 " gives true and "yes" throws.
        if (s.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok)
            return d != 0.0;
        throw ConversionError(
            QStringLiteral("Could not convert variant '%1' into type Boolean").arg(s));
    }
    bool ok = false;
    // Types that are neither bool nor string are judged by their numeric value.
    const double d = value.toDouble(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("Could not convert variant '%1' into type Boolean")
                                  .arg(value.toString()));
    return d != 0.0;
}

void RefreshCurrentRecord(db::DataSet* dataSet) {
    dataSet->refreshCurrentRow();
}
