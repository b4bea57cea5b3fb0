#pragma once

// Pressing a widget where the user sees it.
#include <QTest>
#include <QWidget>

namespace testsupport {

// Clicks the middle of a shown widget, after checking that nothing of its window covers it there.
inline void pressShown(QWidget* widget) {
    QVERIFY(widget != nullptr);
    QVERIFY(widget->isVisible());
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QCOMPARE(window->childAt(at), widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

}  // namespace testsupport
