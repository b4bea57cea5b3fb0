// The "Database update" window shown while the migration runs.

#include "data/databaseupdate.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDatabaseUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The window is a child of an 800×600 widget placed at (100, 100), and the last check expects
    // it centred on that parent's frame geometry.
    void showsCaptionPictureAndText() {
        QWidget main;
        main.setGeometry(100, 100, 800, 600);
        TDatabaseUpdate window(&main);
        QCOMPARE(window.windowTitle(), u"Database update"_s);
        QCOMPARE(window.size(), QSize(233, 97));
        const auto* text = window.findChild<QLabel*>(u"lblUpdating"_s);
        QVERIFY(text != nullptr);
        QCOMPARE(text->text(), u"Updating database..."_s);
        QVERIFY(text->alignment() & Qt::AlignHCenter);
        QCOMPARE(text->font().pixelSize(), 13);
        const auto* picture = window.findChild<QLabel*>(u"imgUpdate"_s);
        QVERIFY(picture != nullptr);
        QCOMPARE(picture->size(), QSize(48, 48));
        QVERIFY(!picture->pixmap().isNull());
        QCOMPARE(window.geometry().center(), main.frameGeometry().center());
    }

    // close(), Escape and reject() are each tried in turn, and the window must still be visible
    // after every one of them.
    void refusesToClose() {
        TDatabaseUpdate window;
        window.show();
        // Waits until the window is exposed, so the key click reaches a window that is really
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        window.reject();
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestDatabaseUpdate)
#include "tst_databaseupdate.moc"
