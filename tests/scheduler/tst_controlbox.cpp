/*
 * Tests ControlBox, a widget that docks named panels taken from another window. The tests cover
 * adding panels in order, refusing bad adds without touching the panel, showing and hiding,
 * removing, and what happens when the box or a panel is destroyed. Each panel is a QLabel parented
 * to host, so the tests can check that a panel returns to host and outlives the box. panelsChanged
 * is spied after the setup steps, so each count covers only the call under test.
 */
#include "platform/scheduler/controlbox.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace scheduler;

class TestControlBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void panelsStackInOrder();
    void refusedPanels_data();
    void refusedPanels();
    void showAndHide();
    void removeGivesThePanelBack();
    void destroyingTheBoxKeepsThePanels();
    void destroyedPanelLeavesTheBox();

private:
    // The program's own window, which owns the panels.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
};

void TestControlBox::init() {
    // Any warning fails the test, except the offscreen platform's note that it keeps no window
    // size hints.
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support propagateSizeHints\\(\\)$)")));
    // Replacing host deletes the previous one together with any panels still parented to it, so
    // every test starts clean.
    host = std::make_unique<QWidget>();
}

void TestControlBox::panelsStackInOrder() {
    ControlBox box;
    // The spy is made before either add, so both successful adds are counted.
    QSignalSpy changed(&box, &ControlBox::panelsChanged);
    auto* taskPad = new QLabel(QStringLiteral("tasks"), host.get());
    auto* search = new QLabel(QStringLiteral("search"), host.get());

    QVERIFY(box.addPanel(QStringLiteral("dpTaskPad"), taskPad, QStringLiteral("TaskPad")));
    QVERIFY(box.addPanel(QStringLiteral("dpSearch"), search, QStringLiteral("Search")));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(box.panelNames(),
             (QStringList{QStringLiteral("dpTaskPad"), QStringLiteral("dpSearch")}));
    QCOMPARE(box.panel(QStringLiteral("dpSearch")), search);
    // An unknown name gives nullptr rather than failing.
    QCOMPARE(box.panel(QStringLiteral("dpNone")), nullptr);
    QVERIFY(box.isPanelVisible(QStringLiteral("dpTaskPad")));

    box.resize(200, 300);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Docking puts the panel inside the box's widget tree; the later tests show it going back to
    // host on removal.
    QVERIFY(box.isAncestorOf(taskPad));
    QVERIFY(taskPad->isVisible());
    QVERIFY(search->isVisible());
    // The panel added first is placed higher: taskPad's top edge lies above search's.
    QVERIFY(taskPad->mapTo(&box, QPoint(0, 0)).y() < search->mapTo(&box, QPoint(0, 0)).y());
}

void TestControlBox::refusedPanels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("samePanel");
    QTest::addColumn<bool>("nullPanel");

    QTest::newRow("empty name") << QString() << false << false;
    QTest::newRow("name taken") << QStringLiteral("dpTaskPad") << false << false;
    QTest::newRow("panel docked already") << QStringLiteral("dpOther") << true << false;
    QTest::newRow("no panel") << QStringLiteral("dpOther") << false << true;
}

void TestControlBox::refusedPanels() {
    QFETCH(QString, name);
    QFETCH(bool, samePanel);
    QFETCH(bool, nullPanel);

    ControlBox box;
    auto* taskPad = new QLabel(host.get());
    QVERIFY(box.addPanel(QStringLiteral("dpTaskPad"), taskPad));
    // The spy starts after the first add, so it sees only the refused one.
    QSignalSpy changed(&box, &ControlBox::panelsChanged);
    auto* other = new QLabel(host.get());

    // nullPanel wins over samePanel; the rows for an empty name and a taken name use the fresh
    // label other.
    QWidget* panel = nullPanel ? nullptr : samePanel ? taskPad : other;
    QVERIFY(!box.addPanel(name, panel));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(box.panelNames(), QStringList{QStringLiteral("dpTaskPad")});
    // A refused panel keeps its parent.
    QCOMPARE(other->parentWidget(), host.get());
}

void TestControlBox::showAndHide() {
    ControlBox box;
    auto* taskPad = new QLabel(host.get());
    auto* search = new QLabel(host.get());
    box.addPanel(QStringLiteral("dpTaskPad"), taskPad);
    box.addPanel(QStringLiteral("dpSearch"), search);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy changed(&box, &ControlBox::panelsChanged);

    QVERIFY(box.hidePanel(QStringLiteral("dpSearch")));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!box.isPanelVisible(QStringLiteral("dpSearch")));
    QVERIFY(!search->isVisible());
    QVERIFY(taskPad->isVisible());

    // Hiding what is hidden changes nothing.
    QVERIFY(box.hidePanel(QStringLiteral("dpSearch")));
    QCOMPARE(changed.count(), 1);

    QVERIFY(box.showPanel(QStringLiteral("dpSearch")));
    QCOMPARE(changed.count(), 2);
    QVERIFY(search->isVisible());

    // An unknown name is refused, reads as not visible, and emits nothing.
    QVERIFY(!box.setPanelVisible(QStringLiteral("dpNone"), true));
    QVERIFY(!box.isPanelVisible(QStringLiteral("dpNone")));
    QCOMPARE(changed.count(), 2);

    // A panel's shown state is its own even while the whole box is hidden.
    box.hide();
    QVERIFY(box.isPanelVisible(QStringLiteral("dpSearch")));
}

void TestControlBox::removeGivesThePanelBack() {
    ControlBox box;
    // The QPointer turns null if the label is deleted, so QVERIFY(taskPad) proves that removal did
    // not delete it.
    QPointer<QLabel> taskPad = new QLabel(host.get());
    box.addPanel(QStringLiteral("dpTaskPad"), taskPad);
    QSignalSpy changed(&box, &ControlBox::panelsChanged);

    QVERIFY(box.removePanel(QStringLiteral("dpTaskPad")));
    QCOMPARE(changed.count(), 1);
    QVERIFY(taskPad);
    QCOMPARE(taskPad->parentWidget(), host.get());
    // A removed panel comes back hidden, under its old parent.
    QVERIFY(taskPad->isHidden());
    QVERIFY(box.panelNames().isEmpty());

    // A second removal finds no panel, returns false, and emits nothing.
    QVERIFY(!box.removePanel(QStringLiteral("dpTaskPad")));
    QCOMPARE(changed.count(), 1);

    // A panel without a parent goes back to having none, and can be docked again.
    auto loose = std::make_unique<QLabel>();
    QVERIFY(box.addPanel(QStringLiteral("dpSearch"), loose.get()));
    QVERIFY(box.removePanel(QStringLiteral("dpSearch")));
    QCOMPARE(loose->parentWidget(), nullptr);
    QVERIFY(box.addPanel(QStringLiteral("dpSearch"), loose.get()));
    QCOMPARE(box.panel(QStringLiteral("dpSearch")), loose.get());
    QVERIFY(box.removePanel(QStringLiteral("dpSearch")));
}

void TestControlBox::destroyingTheBoxKeepsThePanels() {
    // Destroying the box at the end of the inner block must leave both panels alive, each with the
    // parent it had before docking.
    QPointer<QLabel> taskPad = new QLabel(host.get());
    auto loose = std::make_unique<QLabel>();
    {
        ControlBox box;
        box.addPanel(QStringLiteral("dpTaskPad"), taskPad);
        box.addPanel(QStringLiteral("dpSearch"), loose.get());
    }
    QVERIFY(taskPad);
    QCOMPARE(taskPad->parentWidget(), host.get());
    QCOMPARE(loose->parentWidget(), nullptr);
}

void TestControlBox::destroyedPanelLeavesTheBox() {
    ControlBox box;
    auto* taskPad = new QLabel(host.get());
    auto* search = new QLabel(host.get());
    box.addPanel(QStringLiteral("dpTaskPad"), taskPad);
    box.addPanel(QStringLiteral("dpSearch"), search);
    QSignalSpy changed(&box, &ControlBox::panelsChanged);

    // Deleting a docked panel directly removes its name and emits panelsChanged once.
    delete taskPad;
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.panelNames(), QStringList{QStringLiteral("dpSearch")});
    QCOMPARE(box.panel(QStringLiteral("dpTaskPad")), nullptr);

    // The name is free again and the frame goes once the event loop runs.
    QVERIFY(box.addPanel(QStringLiteral("dpTaskPad"), new QLabel(host.get())));
    QTest::qWait(0);
    // Frames carry the panel name, so exactly one dpTaskPad frame means the old one is gone and
    // the new one exists.
    QCOMPARE(box.findChildren<QFrame*>(QStringLiteral("dpTaskPad")).size(), 1);
}

// QTEST_MAIN creates a QApplication, which widgets need.
QTEST_MAIN(TestControlBox)
#include "tst_controlbox.moc"
