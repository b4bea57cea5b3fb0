#pragma once

#include <QDate>

namespace db {

// Databases of this kind count date-times in days from this day (the fraction being the time of
// day); a time of day alone is stored on it.
inline constexpr qint64 kDayNumberOriginJulianDay = 2415019;  // 30 December 1899
inline constexpr QDate kDayNumberOrigin = QDate::fromJulianDay(kDayNumberOriginJulianDay);

}  // namespace db
