// Precompiled for the widget tests. QTest picks its main() by the Qt modules defined here, which
// is why only targets that use both Qt Test and Qt Widgets share it.
#include "widgets.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
