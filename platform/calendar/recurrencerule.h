#pragma once

#include "calendardata.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace calendar {

// The RRULE value (RFC 5545) of a pattern, as the desktop client writes it in its own export:
// each pattern type and day mask has its rule, "the last" is position -1. A series without end
// date or count has neither; an end date becomes UNTIL on that date (a DATE for an all-day
// series, the end of that day otherwise).
QString patternToRule(const PatternData& pattern, bool allDay);

// The pattern of a rule for a series that starts and ends (its first occurrence) at the given
// times. Throws CalendarError for a rule no pattern can hold (hourly, by week number, ...).
PatternData patternFromRule(const QString& rule, const QDateTime& start, const QDateTime& end);

// Whether the series has an occurrence whose start falls on the date.
bool patternOccursOn(const PatternData& pattern, bool allDay, QDate date);

}  // namespace calendar
