#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace schedulertest {

// A fixed zone with daylight-saving changes (central Europe: last Sunday of March 02:00 to
// 03:00, last Sunday of October 03:00 back to 02:00), written as a rule so that no zone database
// is needed. Call from initTestCase().
inline void useFixedTimeZone() {
    qputenv("TZ", QByteArrayLiteral("CET-1CEST,M3.5.0,M10.5.0/3"));
    tzset();
}

}  // namespace schedulertest
