// The check list box pressed as a user presses it, through its window: the click that opens the
// list changes nothing, even when the button is let go over an item; a click on an item of the
// open list ticks or unticks that item and no other.
#include "platform/ui/checkcombobox.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace {

// The items: Room A (ticked), Room B, Room C (ticked) and Projector, which cannot be changed.
constexpr int kRoomB = 1;
constexpr int kRoomC = 2;
constexpr int kProjector = 3;
const QList<int> kTicked{10, 30};

}  // namespace

class TestCheckComboBox : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    CheckComboBox* box = nullptr;

    QWindow* handle() { return window->windowHandle(); }
    // Mouse events go to the window as the platform sends them, so that an open list takes them
    // wherever the pointer is.
    void press(QPoint global) {
        QTest::mousePress(handle(), Qt::LeftButton, {}, handle()->mapFromGlobal(global));
    }
    void release(QPoint global) {
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, handle()->mapFromGlobal(global));
    }
    QPoint boxCentre() { return box->mapToGlobal(box->rect().center()); }
    // The middle of an item where the open list shows it.
    QPoint itemCentre(int row) {
        QAbstractItemView* view = box->view();
        const QRect shown = view->visualRect(box->model()->index(row, 0));
        return view->viewport()->mapToGlobal(shown.center());
    }
    bool listShown() { return box->view()->isVisible(); }

private Q_SLOTS:
    void init() {
        window = std::make_unique<QWidget>();
        box = new CheckComboBox(window.get());
        box->setMinimumWidth(200);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(box);
        layout->addStretch();
        window->resize(240, 400);
        box->addCheckItem(QStringLiteral("Room A"), 10, true, true);
        box->addCheckItem(QStringLiteral("Room B"), 20, false, true);
        box->addCheckItem(QStringLiteral("Room C"), 30, true, true);
        box->addCheckItem(QStringLiteral("Projector"), 40, false, false);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup() {
        if (box != nullptr)
            box->hidePopup();
        box = nullptr;
        window.reset();
    }

    // The button goes down on the box and comes up where it went down or, after moving, over
    // an item of the list it opened.
    void openingChangesNothing_data() {
        QTest::addColumn<int>("releasedOn");  // the item; -1 where the button went down
        QTest::newRow("let go where pressed") << -1;
        QTest::newRow("let go over an unticked item") << kRoomB;
        QTest::newRow("let go over a ticked item") << kRoomC;
    }
    void openingChangesNothing() {
        QFETCH(int, releasedOn);
        QSignalSpy changed(box, &CheckComboBox::checksChanged);
        const QPoint down = boxCentre();
        press(down);
        QVERIFY(listShown());
        release(releasedOn < 0 ? down : itemCentre(releasedOn));
        QVERIFY(listShown());
        QCOMPARE(box->checkedTags(), kTicked);
        QCOMPARE(changed.count(), 0);
    }

    // The list opened with a click, then an item of the open list clicked.
    void clickInOpenList_data() {
        QTest::addColumn<int>("pressedOn");
        QTest::addColumn<int>("releasedOn");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<int>("changes");
        QTest::newRow("unticked item") << kRoomB << kRoomB << QList<int>{10, 20, 30} << 1;
        QTest::newRow("ticked item") << kRoomC << kRoomC << QList<int>{10} << 1;
        QTest::newRow("item that cannot be changed") << kProjector << kProjector << kTicked << 0;
        QTest::newRow("pressed on one item, let go on another") << kRoomB << kRoomC << kTicked << 0;
    }
    void clickInOpenList() {
        QFETCH(int, pressedOn);
        QFETCH(int, releasedOn);
        QFETCH(QList<int>, ticked);
        QFETCH(int, changes);
        QSignalSpy changed(box, &CheckComboBox::checksChanged);
        press(boxCentre());
        release(boxCentre());
        QVERIFY(listShown());
        press(itemCentre(pressedOn));
        release(itemCentre(releasedOn));
        QCOMPARE(box->checkedTags(), ticked);
        QCOMPARE(changed.count(), changes);
        // The list stays open for the next tick.
        QVERIFY(listShown());
    }
};

QTEST_MAIN(TestCheckComboBox)

#include "tst_checkcombobox.moc"
