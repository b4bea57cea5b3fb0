#pragma once

#include "fixedzone.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>

namespace schedulertest {

// The fixed zone and British English dates for a widget test. Call from initTestCase().
inline void useFixedZoneAndLocale() {
    useFixedTimeZone();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// Fails the running test on any Qt warning but the offscreen platform's notes on what it cannot
// do with a window (size hints, raising, grabbing the keyboard). Call from init().
inline void failOnUnexpectedWarnings() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "^(?!This plugin does not support (propagateSizeHints|raise|grabbing the keyboard)).*")));
}

}  // namespace schedulertest
