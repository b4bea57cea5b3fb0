#pragma once

#include "recurrenceinfo.h"

#include <QString>

namespace scheduler {

// One English sentence naming a series' kind, interval, days and range, for example "Every 2
// weeks on Monday and Wednesday, from 3 March 2025 until 30 June 2025". The wording is fixed and
// does not follow the system locale. Days of a week are listed from `weekStart` on. Throws
// RecurrenceError for invalid information.
QString recurrenceDescription(const RecurrenceInfo& info, Qt::DayOfWeek weekStart = Qt::Monday);

}  // namespace scheduler
