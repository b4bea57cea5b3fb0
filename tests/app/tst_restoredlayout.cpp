// The main window's panels as the next start brings them back, on an X server of the test's own
// (the offscreen platform has no stacking of windows): a floating panel in front of the main
// window, a docked panel at the width it was left, start after start.
#include "app/agendixapplication.h"
#include "app/resourcesschedulerform.h"
#include "mainwindowfixture.h"

#include "tests/support/xserver.h"

#include <QDockWidget>
#include <QTest>

using mainwindowtest::kWexor;

class TestRestoredLayout : public QObject {
    Q_OBJECT

    mainwindowtest::WindowTestFolder folder;

    // Started as the program starts: maximized, after its layout was read.
    std::unique_ptr<TResourcesSchedulerForm> start() {
        mainwindowtest::ScriptedLogin login({kWexor});
        auto form = std::make_unique<TResourcesSchedulerForm>(folder.dir->path());
        if (form->Aborted())
            return nullptr;
        form->showMaximized();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        // Whatever the window system does after mapping settles.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
        return form;
    }

private Q_SLOTS:
    void init() { folder.setUp(); }
    void cleanup() { folder.tearDown(); }

    // A panel left floating over the window comes back in front of it.
    void floatingPanelInFront() {
        QPoint centre;
        {
            auto form = start();
            QVERIFY(form);
            QDockWidget* panel = form->dpSearch;
            QVERIFY(panel->isVisible());
            panel->setFloating(true);
            panel->resize(300, 300);
            panel->move(form->geometry().center() - QPoint(150, 150));
            QCoreApplication::processEvents();
            QVERIFY(panel->isFloating());
            centre = panel->frameGeometry().center();
            QCOMPARE(QApplication::topLevelAt(centre), panel);
            form->close();
        }
        auto form = start();
        QVERIFY(form);
        QVERIFY(form->dpSearch->isFloating());
        QVERIFY(form->dpSearch->isVisible());
        centre = form->dpSearch->frameGeometry().center();
        QVERIFY(form->frameGeometry().contains(centre));
        QCOMPARE(QApplication::topLevelAt(centre), form->dpSearch);
    }

    // The resources panel keeps the width the user gave it.
    void dockedWidthKept() {
        int width = 0;
        {
            auto form = start();
            QVERIFY(form);
            form->resizeDocks({form->dpResources}, {320}, Qt::Horizontal);
            QCoreApplication::processEvents();
            width = form->dpResources->width();
            QVERIFY(width > 250);
            form->close();
        }
        for (int restart = 1; restart <= 3; ++restart) {
            auto form = start();
            QVERIFY(form);
            QCOMPARE(form->dpResources->width(), width);
            form->close();
        }
    }
};

int main(int argc, char** argv) {
    xservertest::XServer server;
    if (!server.start()) {
        std::puts("SKIP: no Xvfb here");
        return 77;
    }
    AgendixApplication app(argc, argv);
    TestRestoredLayout test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_restoredlayout.moc"
