// The resources editor's window over real databases, pressed where it is shown: names typed
// into the grid and refused duplicates, the row buttons, pictures from the picture menu and the
// Image button, colours from the grid's combo and the colour dialog, and what OK and Cancel
// leave in the database.
#include "resourcesfixture.h"

#include "platform/db/dataset.h"
#include "platform/scheduler/eventlabels.h"
#include "platform/ui/messageboxprompt.h"
#include "platform/ui/promptservice.h"
#include "schedule/resourceseditor.h"
#include "schedule/resourcesform.h"
#include "tests/support/modaldialog.h"
#include "tests/support/pressing.h"
#include "tests/support/sqlitecopies.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using resourcestest::ResourcesFixture;
using testsupport::pressShown;

Q_DECLARE_METATYPE(ui::PromptButton)

namespace {

const QString kDuplicateRoom = u"A resource with the name 'Room' already exists"_s;
const QColor kPictureColor(200, 20, 40);

// What a shown popup menu offered: its items' texts and whether each was enabled.
struct MenuSeen {
    QStringList items;
    QList<bool> enabled;
    bool clicked = false;
};

}  // namespace

class TestResourcesForm : public QObject {
    Q_OBJECT

    std::unique_ptr<ResourcesFixture> fx;
    std::unique_ptr<TResourcesForm> form;
    QTemporaryDir files;

    // The editor over resources with these names in this order, shown and active.
    bool open(const QStringList& names) {
        for (int i = 0; i < names.size(); ++i)
            fx->addResource(names[i], i);
        db::DataSet& ds = fx->start();
        form = std::make_unique<TResourcesForm>(nullptr, 32, 32, &ds, fx->manager.get());
        form->show();
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }
    QTableView* grid() { return form->tableView; }
    QModelIndex cell(int row, int column) { return grid()->model()->index(row, column); }
    // The centre of a cell as the grid shows it, in its viewport.
    QPoint cellPoint(int row, int column) {
        const QRect rect = grid()->visualRect(cell(row, column));
        if (!grid()->viewport()->rect().contains(rect))
            qWarning("Cell %d, %d is not wholly in view.", row, column);
        return rect.center();
    }
    void clickCell(int row, int column) {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellPoint(row, column));
    }
    // A user's double click: press and release, then the second press and its release.
    void doubleClickCell(int row, int column) {
        const QPoint at = cellPoint(row, column);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, at);
    }
    // The colour painted in the middle of a cell.
    QColor paintedAt(int row, int column) {
        return grid()->viewport()->grab().toImage().pixelColor(cellPoint(row, column));
    }
    // The names in the grid, top to bottom.
    QStringList rowsShown() {
        QStringList names;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            names << cell(row, TResourcesForm::NameColumn).data().toString();
        return names;
    }
    QString currentShown() {
        return cell(grid()->currentIndex().row(), TResourcesForm::NameColumn).data().toString();
    }
    int rowOf(const QString& name) { return int(rowsShown().indexOf(name)); }
    // Opens the name cell's editor with a double click and types over its text.
    QLineEdit* typeName(int row, const QString& text) {
        doubleClickCell(row, TResourcesForm::NameColumn);
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (line == nullptr || line->parentWidget() != grid()->viewport())
            return nullptr;
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, text);
        return line;
    }
    // Opens the picture cell's menu with the context menu event the user's right click gives and
    // clicks the item with this caption where it is shown (none: closes the menu).
    MenuSeen pictureMenu(int row, const QString& item) {
        MenuSeen seen;
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                seen.items << a->text();
                seen.enabled << a->isEnabled();
                if (a->text() == item)
                    chosen = a;
            }
            if (chosen == nullptr || !chosen->isEnabled()) {
                menu->close();
                return;
            }
            seen.clicked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        });
        const QPoint at = cellPoint(row, TResourcesForm::ImageColumn);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid()->viewport(), &event);
        return seen;
    }
    // Enter or Tab in a cell's editor; the view takes the entry once back in its event loop.
    static void confirm(QWidget* editor, Qt::Key key) {
        QTest::keyClick(editor, key);
        QCoreApplication::sendPostedEvents();
    }
    QString pictureFile(const QString& kind) {
        const QString file = files.filePath(u"picture-"_s + kind);
        QFile f(file);
        if (kind == u"text"_s) {
            if (f.open(QIODevice::WriteOnly))
                f.write("no picture here");
        } else {
            QImage image(24, 16, QImage::Format_ARGB32);
            image.fill(kPictureColor);
            image.save(file, "PNG");
        }
        return file;
    }
    void pressOk() {
        pressShown(form->btnOk);
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QVERIFY(!form->isVisible());
    }

private Q_SLOTS:
    void init() { fx = std::make_unique<ResourcesFixture>(ResourcesFixture::backend()); }
    void cleanup() {
        form.reset();
        TResourcesForm::pictureFileAsk = nullptr;
        TResourcesForm::colorAsk = nullptr;
        fx.reset();
    }

    // A name typed over "Desk" next to "Room": confirmed with Enter or Tab, or left unconfirmed
    // when OK is pressed. A refused name keeps the user in the cell; Escape then gives it up.
    void typeName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored");
        const QStringList unchanged{u"Desk"_s, u"Room"_s};
        QTest::newRow("trimmed, Enter") << u"  Hall  "_s << int(Qt::Key_Return) << QString()
                                        << QStringList{u"Hall"_s, u"Room"_s};
        QTest::newRow("own name in other case, Tab")
            << u"DESK"_s << int(Qt::Key_Tab) << QString() << QStringList{u"DESK"_s, u"Room"_s};
        QTest::newRow("longest name kept whole")
            << QString(37, u'x') << int(Qt::Key_Return) << QString()
            << QStringList{QString(37, u'x'), u"Room"_s};
        // Longer than the resource's permissions can be named after: refused, saying the limit.
        QTest::newRow("longer name refused")
            << QString(45, u'y') << int(Qt::Key_Return)
            << u"A resource name may have at most 37 characters."_s << unchanged;
        QTest::newRow("OK pressed while typing")
            << u"Hall "_s << 0 << QString() << QStringList{u"Hall"_s, u"Room"_s};
        // The permissions named after resources are told apart regardless of case.
        QTest::newRow("duplicate in other case, Tab")
            << u"room"_s << int(Qt::Key_Tab) << u"A resource with the name 'room' already exists"_s
            << unchanged;
        QTest::newRow("duplicate, Enter")
            << u"Room"_s << int(Qt::Key_Return) << kDuplicateRoom << unchanged;
        QTest::newRow("duplicate with blanks, Tab")
            << u" Room "_s << int(Qt::Key_Tab) << kDuplicateRoom << unchanged;
        QTest::newRow("blanks only")
            << u"   "_s << int(Qt::Key_Enter) << u"A resource needs a name."_s << unchanged;
    }
    void typeName() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        QVERIFY(open({u"Desk"_s, u"Room"_s}));
        QLineEdit* line = typeName(0, typed);
        QVERIFY(line != nullptr);
        if (key != 0)
            confirm(line, Qt::Key(key));
        if (!message.isEmpty()) {
            QCOMPARE(fx->shown, QStringList{message});
            // Still in the cell with the entry as typed.
            QCOMPARE(grid()->indexWidget(cell(0, TResourcesForm::NameColumn)), line);
            QCOMPARE(QApplication::focusWidget(), line);
            QCOMPARE(line->text(), typed);
            QCOMPARE(grid()->currentIndex(), cell(0, TResourcesForm::NameColumn));
            QTest::keyClick(line, Qt::Key_Escape);
            QVERIFY(grid()->indexWidget(cell(0, TResourcesForm::NameColumn)) == nullptr);
        } else if (key != 0) {
            QVERIFY(fx->shown.isEmpty());
            QCOMPARE(rowsShown(), stored);
        }
        pressOk();
        QCOMPARE(fx->storedNames(), stored);
        QVERIFY(fx->shown.size() <= 1);
        // The permissions follow the name the resource has now.
        QCOMPARE(fx->permissionsOf(stored.first()), std::make_pair(3, 3));
        if (stored.first().compare(u"Desk"_s, Qt::CaseInsensitive) != 0)
            QCOMPARE(fx->permissionsOf(u"Desk"_s), std::make_pair(0, 0));
    }

    // A name pasted into the cell is taken whole: one longer than a resource may have is
    // refused with the limit, not cut short.
    void pastedName_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("longest name")
            << QString(37, u'p') << QString() << QStringList{QString(37, u'p'), u"Room"_s};
        QTest::newRow("longer name")
            << QString(38, u'p') << u"A resource name may have at most 37 characters."_s
            << QStringList{u"Desk"_s, u"Room"_s};
    }
    void pastedName() {
        QFETCH(QString, pasted);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        QVERIFY(open({u"Desk"_s, u"Room"_s}));
        QApplication::clipboard()->setText(pasted);
        QLineEdit* line = typeName(0, QString());
        QVERIFY(line != nullptr);
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(line->text(), pasted);
        confirm(line, Qt::Key_Return);
        QCOMPARE(fx->shown, message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(grid()->indexWidget(cell(0, TResourcesForm::NameColumn)), line);
            QCOMPARE(line->text(), pasted);
            QTest::keyClick(line, Qt::Key_Escape);
        }
        pressOk();
        QCOMPARE(fx->storedNames(), stored);
    }

    // A refused name answered in the program's own message box, which takes the focus from the
    // cell: the user is back in the cell with the entry as typed and can put it right.
    void refusedNameInMessageBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("cleared, Enter")
            << QString() << int(Qt::Key_Return) << u"A resource needs a name."_s;
        QTest::newRow("name in use, Enter") << u"Room"_s << int(Qt::Key_Return) << kDuplicateRoom;
        QTest::newRow("name in use, Tab") << u"Room"_s << int(Qt::Key_Tab) << kDuplicateRoom;
    }
    void refusedNameInMessageBox() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, message);
        ui::installMessageBoxPrompts();
        const auto noBoxes = qScopeGuard([] { ui::PromptService::setDefaultHandler({}); });
        const ui::PromptService::ScopedHandler boxes(nullptr);
        QVERIFY(open({u"Desk"_s, u"Room"_s}));
        const QPointer<QLineEdit> line = typeName(0, typed);
        QVERIFY(!line.isNull());
        if (typed.isEmpty())
            QTest::keyClick(line, Qt::Key_Delete);
        QCOMPARE(line->text(), typed);

        testsupport::MessageBoxSeen seen;
        testsupport::answerMessageBox(form.get(), u"OK"_s, &seen);
        confirm(line, Qt::Key(key));
        QCOMPARE(seen.text, message);
        QVERIFY(seen.answered);
        // The window manager hands the activation back to the window behind the box.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Back in the cell with the entry as typed.
        QVERIFY(!line.isNull());
        QCOMPARE(grid()->indexWidget(cell(0, TResourcesForm::NameColumn)), line.get());
        QCOMPARE(QApplication::focusWidget(), line.get());
        QCOMPARE(line->text(), typed);

        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, u"Hall"_s);
        confirm(line, Qt::Key_Return);
        QCOMPARE(rowsShown(), (QStringList{u"Hall"_s, u"Room"_s}));
        pressOk();
        QCOMPARE(fx->storedNames(), (QStringList{u"Hall"_s, u"Room"_s}));
        QVERIFY(fx->shown.isEmpty());
    }

    // The row buttons pressed where shown, on the row clicked first; what the grid shows then
    // and what OK writes.
    void rowButtons_data() {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<ui::PromptButton>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("asked");
        const QStringList abc{u"A"_s, u"B"_s, u"C"_s};
        QTest::newRow("new") << u"A"_s << QStringList{u"btnNew"_s} << ui::PromptButton::Ok
                             << QStringList{u"A"_s, u"B"_s, u"C"_s, u"Untitled resource"_s}
                             << u"Untitled resource"_s << 0;
        QTest::newRow("two new") << u"B"_s << QStringList{u"btnNew"_s, u"btnNew"_s}
                                 << ui::PromptButton::Ok
                                 << QStringList{u"A"_s, u"B"_s, u"C"_s, u"Untitled resource"_s,
                                                u"Untitled resource 2"_s}
                                 << u"Untitled resource 2"_s << 0;
        QTest::newRow("delete, OK") << u"B"_s << QStringList{u"btnDelete"_s} << ui::PromptButton::Ok
                                    << QStringList{u"A"_s, u"C"_s} << u"C"_s << 1;
        QTest::newRow("delete the last, OK")
            << u"C"_s << QStringList{u"btnDelete"_s} << ui::PromptButton::Ok
            << QStringList{u"A"_s, u"B"_s} << u"B"_s << 1;
        QTest::newRow("delete, Cancel") << u"B"_s << QStringList{u"btnDelete"_s}
                                        << ui::PromptButton::Cancel << abc << u"B"_s << 1;
        QTest::newRow("new, then delete it") << u"A"_s << QStringList{u"btnNew"_s, u"btnDelete"_s}
                                             << ui::PromptButton::Ok << abc << u"C"_s << 1;
        QTest::newRow("down on the last")
            << u"C"_s << QStringList{u"btnDown"_s} << ui::PromptButton::Ok
            << QStringList{u"C"_s, u"B"_s, u"A"_s} << u"C"_s << 0;
        QTest::newRow("up on the first")
            << u"A"_s << QStringList{u"btnUp"_s} << ui::PromptButton::Ok
            << QStringList{u"C"_s, u"B"_s, u"A"_s} << u"A"_s << 0;
        QTest::newRow("up in the middle")
            << u"B"_s << QStringList{u"btnUp"_s} << ui::PromptButton::Ok
            << QStringList{u"B"_s, u"A"_s, u"C"_s} << u"B"_s << 0;
        QTest::newRow("down twice")
            << u"A"_s << QStringList{u"btnDown"_s, u"btnDown"_s} << ui::PromptButton::Ok
            << QStringList{u"B"_s, u"C"_s, u"A"_s} << u"A"_s << 0;
        QTest::newRow("new, then up")
            << u"A"_s << QStringList{u"btnNew"_s, u"btnUp"_s} << ui::PromptButton::Ok
            << QStringList{u"A"_s, u"B"_s, u"Untitled resource"_s, u"C"_s} << u"Untitled resource"_s
            << 0;
    }
    void rowButtons() {
        QFETCH(QString, clicked);
        QFETCH(QStringList, buttons);
        QFETCH(ui::PromptButton, answer);
        QFETCH(QStringList, rows);
        QFETCH(QString, current);
        QFETCH(int, asked);
        const QStringList before{u"A"_s, u"B"_s, u"C"_s};
        QVERIFY(open(before));
        QCOMPARE(rowsShown(), before);
        clickCell(rowOf(clicked), TResourcesForm::NameColumn);
        QCOMPARE(currentShown(), clicked);
        fx->reply = answer;
        for (const QString& name : buttons)
            pressShown(form->findChild<QPushButton*>(name));
        QCOMPARE(fx->shown, QStringList(asked, u"Delete record?"_s));
        QCOMPARE(rowsShown(), rows);
        // The grid's current row and the dataset's are the same resource.
        QCOMPARE(currentShown(), current);
        QCOMPARE(fx->resources().fieldByName(u"Name"_s).asString(), current);
        QVERIFY(grid()->selectionModel()->isRowSelected(grid()->currentIndex().row()));
        // After New the grid has the focus, so that typing names the new resource.
        if (buttons.last() == u"btnNew"_s)
            QCOMPARE(QApplication::focusWidget(), grid());
        pressOk();
        QCOMPARE(fx->storedNames(), rows);
        for (const QString& name : before + rows)
            QCOMPARE(fx->permissionsOf(name).second, rows.contains(name) ? 3 : 0);
    }

    // Delete on B (A has "Stand-up"): when B has events the question says how many and offers
    // the other resources to take them; the answer is carried out by OK, also for events another
    // workstation booked on B meanwhile, and no event is left on a deleted resource.
    void deleteResourceWithEvents_data() {
        QTest::addColumn<QStringList>("eventsOfB");
        QTest::addColumn<QString>("answer");  // a resource to move to, "delete" or "cancel"
        QTest::addColumn<QString>("bookedMeanwhile");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("events");
        const QStringList two{u"Review"_s, u"Visit"_s};
        const QString hasTwo = u"The resource \"B\" has 2 events."_s;
        QTest::newRow("moved to C")
            << two << u"C"_s << QString() << QStringList{hasTwo} << QStringList{u"A"_s, u"C"_s}
            << QStringList{u"A: Stand-up"_s, u"C: Review"_s, u"C: Visit"_s};
        QTest::newRow("one event moved to A")
            << QStringList{u"Visit"_s} << u"A"_s << QString()
            << QStringList{u"The resource \"B\" has 1 event."_s} << QStringList{u"A"_s, u"C"_s}
            << QStringList{u"A: Stand-up"_s, u"A: Visit"_s};
        QTest::newRow("deleted with it")
            << two << u"delete"_s << QString() << QStringList{hasTwo} << QStringList{u"A"_s, u"C"_s}
            << QStringList{u"A: Stand-up"_s};
        QTest::newRow("cancelled") << two << u"cancel"_s << QString() << QStringList{hasTwo}
                                   << QStringList{u"A"_s, u"B"_s, u"C"_s}
                                   << QStringList{u"A: Stand-up"_s, u"B: Review"_s, u"B: Visit"_s};
        QTest::newRow("booked meanwhile, moved with the others")
            << two << u"C"_s << u"Late"_s << QStringList{hasTwo} << QStringList{u"A"_s, u"C"_s}
            << QStringList{u"A: Stand-up"_s, u"C: Late"_s, u"C: Review"_s, u"C: Visit"_s};
        QTest::newRow("booked meanwhile on a resource without events")
            << QStringList{} << u"delete"_s << u"Late"_s
            << QStringList{u"Delete record?"_s, u"The resource \"B\" has 1 event."_s}
            << QStringList{u"A"_s, u"C"_s} << QStringList{u"A: Stand-up"_s};
    }
    void deleteResourceWithEvents() {
        QFETCH(QStringList, eventsOfB);
        QFETCH(QString, answer);
        QFETCH(QString, bookedMeanwhile);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, names);
        QFETCH(QStringList, events);
        QStringList shown;
        QStringList offered;
        ui::PromptService::ScopedHandler prompts([&](const ui::Prompt& p) {
            shown << p.text.section(u'\n', 0, 0);
            if (p.text == u"Delete record?"_s)
                return ui::PromptButton::Ok;
            offered = p.choices;
            if (answer == u"delete"_s)
                return p.buttonNamed(u"Delete events"_s);
            if (answer == u"cancel"_s)
                return ui::PromptButton::Cancel;
            p.chosen = int(p.choices.indexOf(answer));
            return p.buttonNamed(u"Move events"_s);
        });
        QVERIFY(open({u"A"_s, u"B"_s, u"C"_s}));
        fx->addEvent(u"A"_s, u"Stand-up"_s);
        for (const QString& caption : eventsOfB)
            fx->addEvent(u"B"_s, caption);
        clickCell(rowOf(u"B"_s), TResourcesForm::NameColumn);
        pressShown(form->btnDelete);
        if (!bookedMeanwhile.isEmpty())
            fx->addEvent(u"B"_s, bookedMeanwhile);
        pressOk();
        QCOMPARE(shown, asked);
        if (answer != u"delete"_s && answer != u"cancel"_s)
            QCOMPARE(offered, (QStringList{u"A"_s, u"C"_s}));
        QCOMPARE(fx->storedNames(), names);
        QCOMPARE(fx->storedEvents(), events);
    }

    // Changes of every kind, then Cancel, Escape or closing the window: nothing is written and
    // the grid shows the resources as they are stored.
    void leavingWithoutOk_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << u"cancel"_s;
        QTest::newRow("Escape") << u"escape"_s;
        QTest::newRow("window closed") << u"close"_s;
    }
    void leavingWithoutOk() {
        QFETCH(QString, how);
        QVERIFY(open({u"A"_s, u"B"_s}));
        QLineEdit* line = typeName(0, u"Z"_s);
        QVERIFY(line != nullptr);
        confirm(line, Qt::Key_Return);
        pressShown(form->btnNew);
        clickCell(rowOf(u"B"_s), TResourcesForm::NameColumn);
        TResourcesForm::colorAsk = [](QWidget*, QColor) { return QColor(Qt::green); };
        pressShown(form->btnColor);
        pressShown(form->btnDown);
        QCOMPARE(rowsShown(), (QStringList{u"Z"_s, u"Untitled resource"_s, u"B"_s}));
        if (how == u"cancel"_s)
            pressShown(form->btnCancel);
        else if (how == u"escape"_s)
            QTest::keyClick(form.get(), Qt::Key_Escape);
        else
            QVERIFY(form->close());
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QVERIFY(!form->isVisible());
        QVERIFY(!fx->resources().hasPendingUpdates());
        QCOMPARE(rowsShown(), (QStringList{u"A"_s, u"B"_s}));
        QCOMPARE(fx->storedNames(), (QStringList{u"A"_s, u"B"_s}));
        QCOMPARE(fx->resourceValue(u"B"_s, u"Color"_s).toInt(), 255);
        QCOMPARE(fx->permissionsOf(u"Z"_s).first, 0);
        QVERIFY(fx->shown.isEmpty());
    }

    // A picture loaded into B from the picture menu's "&Load image" or the Image button: shown
    // stretched over its cell and written by OK; a file that is no picture and a cancelled file
    // dialog leave the row as it was.
    void loadPicture_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("menu, picture") << true << u"png"_s << QString();
        QTest::newRow("button, picture") << false << u"png"_s << QString();
        QTest::newRow("menu, not a picture") << true << u"text"_s << u"cannot be read"_s;
        QTest::newRow("button, not a picture") << false << u"text"_s << u"cannot be read"_s;
        QTest::newRow("menu, dialog cancelled") << true << QString() << QString();
    }
    void loadPicture() {
        QFETCH(bool, fromMenu);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QVERIFY(open({u"A"_s, u"B"_s}));
        const QString file = kind.isEmpty() ? QString() : pictureFile(kind);
        int asked = 0;
        TResourcesForm::pictureFileAsk = [&](QWidget* parent) {
            ++asked;
            return parent == form.get() ? file : QString();
        };
        const int b = rowOf(u"B"_s);
        const QColor empty = paintedAt(b, TResourcesForm::ImageColumn);
        if (fromMenu) {
            // The menu's row becomes the current one.
            const MenuSeen seen = pictureMenu(b, u"&Load image"_s);
            QVERIFY(seen.clicked);
            QCOMPARE(seen.items, (QStringList{u"Cu&t"_s, u"&Copy"_s, u"&Paste"_s, u"&Delete"_s,
                                              u"&Save..."_s, u"&Load image"_s}));
            // Without a picture only pasting (with one on the clipboard) and loading are offered.
            QCOMPARE(seen.enabled.at(0), false);
            QCOMPARE(seen.enabled.at(1), false);
            QCOMPARE(seen.enabled.at(3), false);
            QCOMPARE(seen.enabled.at(4), false);
        } else {
            clickCell(b, TResourcesForm::NameColumn);
            pressShown(form->btnImage);
        }
        QCOMPARE(asked, 1);
        QCOMPARE(currentShown(), u"B"_s);
        // Looked at with A current, so that B is not painted as selected.
        clickCell(rowOf(u"A"_s), TResourcesForm::NameColumn);
        const QByteArray data = fx->resources().lookup(u"Name"_s, u"B"_s, u"Image"_s).toByteArray();
        if (kind != u"png"_s) {
            if (message.isEmpty())
                QVERIFY(fx->shown.isEmpty());
            else
                QVERIFY2(fx->shown.size() == 1 && fx->shown.first().contains(message),
                         qPrintable(fx->shown.join(u'|')));
            QVERIFY(data.isEmpty());
            QCOMPARE(paintedAt(b, TResourcesForm::ImageColumn), empty);
            QVERIFY(!fx->resources().hasPendingUpdates());
        } else {
            QVERIFY(fx->shown.isEmpty());
            QVERIFY(data.startsWith("BM"));
            const QRect rect = grid()->visualRect(cell(b, TResourcesForm::ImageColumn));
            const QImage painted = grid()->viewport()->grab().toImage();
            // Stretched: the picture's colour from near one corner to near the other.
            for (const QPoint& p :
                 {rect.center(), rect.topLeft() + QPoint(3, 3), rect.bottomRight() - QPoint(3, 3)})
                QCOMPARE(painted.pixelColor(p), kPictureColor);
        }
        pressOk();
        QCOMPARE(fx->resourceValue(u"B"_s, u"Image"_s).toByteArray(), data);
        QVERIFY(fx->resourceValue(u"A"_s, u"Image"_s).isNull());
    }

    // With a picture, the menu offers cutting, copying, deleting and saving; Delete removes it,
    // and OK writes the resource without one.
    void deletePictureFromMenu() {
        fx->addResource(u"A"_s, 0);
        fx->seed->execute(
            u"UPDATE %1 SET %2 = :i"_s.arg(fx->quoted(u"ResourcesTable"_s), fx->column(u"Image"_s)),
            {{u":i"_s, [this] {
                  QFile f(pictureFile(u"png"_s));
                  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
              }()}});
        QVERIFY(open({u"B"_s}));
        clickCell(rowOf(u"B"_s), TResourcesForm::NameColumn);
        QCOMPARE(paintedAt(rowOf(u"A"_s), TResourcesForm::ImageColumn), kPictureColor);
        const MenuSeen seen = pictureMenu(rowOf(u"A"_s), u"&Delete"_s);
        QVERIFY(seen.clicked);
        QCOMPARE(seen.enabled, (QList<bool>{true, true, seen.enabled.at(2), true, true, true}));
        clickCell(rowOf(u"B"_s), TResourcesForm::NameColumn);
        QVERIFY(paintedAt(rowOf(u"A"_s), TResourcesForm::ImageColumn) != kPictureColor);
        pressOk();
        QVERIFY(fx->resourceValue(u"A"_s, u"Image"_s).isNull());
        QVERIFY(fx->shown.isEmpty());
    }

    // Two copies of the program on one SQLite file. The first shows the picture dialog, which
    // starts away from the database's folder and lists pictures only, and the user goes to that
    // folder in it; the second copy adds a resource and ends. What the first saves afterwards
    // reaches the file, since its locks on the database outlasted the dialog.
    void pictureDialogBesideAnotherCopy() {
        if (ResourcesFixture::backend() != db::Provider::SQLite)
            QSKIP("Copies of the program share a database file only on SQLite.");
        // As in the program, the data module's connection is the only one to the file: the
        // fixture's own would hold the locks together with it.
        fx->addResource(u"A"_s, 0);
        fx->seed->close();
        QVERIFY(open({}));
        const QString database = fx->database->settings().database;
        const QString folder = QFileInfo(database).absolutePath();
        // A portable copy runs in its own folder, which holds the database.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        QVERIFY(testsupport::holdsSqliteLocks(database));

        const auto same = [](const QString& a, const QString& b) {
            return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
        };
        QString started;
        QStringList filters;
        QStringList seen;
        bool listed = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            started = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
            auto* model = dialog->findChild<QFileSystemModel*>();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QPushButton* openButton =
                buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr;
            if (name != nullptr && model != nullptr && openButton != nullptr) {
                // Every file of a folder has its type once the folder is reported loaded.
                QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
                // The folder pasted as the file name, then Open, which goes into it.
                name->setText(folder);
                pressShown(openButton);
                const auto there = [&] { return same(dialog->directory().absolutePath(), folder); };
                listed = QTest::qWaitFor([&] {
                    for (const QList<QVariant>& signal : loaded) {
                        if (same(signal.value(0).toString(), folder))
                            return there();
                    }
                    return false;
                });
                QCoreApplication::processEvents();
                for (const QList<QVariant>& signal : loaded)
                    seen << signal.value(0).toString();
                seen << u"shown: "_s + dialog->directory().absolutePath()
                     << u"typed: "_s + name->text();
            }
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        pressShown(form->btnImage);
        QVERIFY2(listed, qPrintable(seen.join(u" | "_s)));

        // The second copy adds a resource and ends; then the first adds one and presses OK.
        const QString insert = u"INSERT INTO %1 (%2, %3, %4) VALUES (:v1, :v2, 255)"_s.arg(
            fx->quoted(u"ResourcesTable"_s), fx->column(u"Name"_s), fx->column(u"Order"_s),
            fx->column(u"Color"_s));
        const testsupport::CopyRun added =
            testsupport::runSqliteCopy(database, insert, {u"Second copy"_s, u"5"_s});
        QVERIFY2(added.exitCode == 0, qPrintable(added.errors));
        clickCell(rowOf(u"A"_s), TResourcesForm::NameColumn);
        pressShown(form->btnNew);
        pressOk();
        QVERIFY2(fx->shown.isEmpty(), qPrintable(fx->shown.join(u'|')));

        // A third copy finds every resource saved.
        const testsupport::CopyRun read = testsupport::runSqliteCopy(
            database, u"SELECT %1 FROM %2 ORDER BY %1"_s.arg(fx->column(u"Name"_s),
                                                             fx->quoted(u"VW_ResourcesTable"_s)));
        QVERIFY2(read.exitCode == 0, qPrintable(read.errors));
        QCOMPARE(read.lines, (QStringList{u"A"_s, u"Second copy"_s, u"Untitled resource"_s}));
        // The first copy, the only one left on the file, still holds its locks.
        QVERIFY(testsupport::holdsSqliteLocks(database));

        QVERIFY2(!same(started, folder), qPrintable(started));
        QCOMPARE(filters.size(), 1);
        QVERIFY2(filters.first().startsWith(u"Pictures ("_s), qPrintable(filters.first()));
    }

    // The grid's colour combo on A: the twelve custom colours as swatches without names in a
    // font twice the grid's, and A's own colour after them; the one clicked is painted in the
    // cell and written by OK.
    void colorCombo_data() {
        QTest::addColumn<int>("item");
        QTest::newRow("first") << 0;
        QTest::newRow("white") << 1;
        QTest::newRow("last") << 11;
    }
    void colorCombo() {
        QFETCH(int, item);
        QVERIFY(open({u"A"_s, u"B"_s}));
        doubleClickCell(0, TResourcesForm::ColorColumn);
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(combo != nullptr);
        QCOMPARE(combo->parentWidget(), grid()->viewport());
        QCOMPARE(combo->count(), 13);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(combo->itemData(i).toInt(),
                     ResourcesEditor::kCustomColors[static_cast<size_t>(i)]);
            QVERIFY(combo->itemText(i).isEmpty());
            QVERIFY(!combo->itemIcon(i).isNull());
        }
        QCOMPARE(combo->currentIndex(), 12);
        QCOMPARE(combo->itemData(12).toInt(), 255);
        QCOMPARE(combo->font().pointSizeF(), grid()->font().pointSizeF() * 2);

        // Opened from the keyboard: a list opened by a press ignores a release that follows it
        // within a double-click's time.
        QTest::keyClick(combo, Qt::Key_F4);
        QAbstractItemView* list = combo->view();
        QVERIFY(list->isVisible());
        // Scrolled to it as the user would: more colours than the list shows at once.
        list->scrollTo(list->model()->index(item, 0));
        // The swatch at the entry's start is what shows of it; the entry is wider than the list.
        const QRect entry =
            list->visualRect(list->model()->index(item, 0)).intersected(list->viewport()->rect());
        QVERIFY(!entry.isEmpty());
        QCOMPARE(
            list->viewport()->grab().toImage().pixelColor(entry.center()),
            scheduler::colorFromValue(ResourcesEditor::kCustomColors[static_cast<size_t>(item)]));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
        QVERIFY(!list->isVisible());
        QCOMPARE(combo->currentIndex(), item);
        // Leaving the cell keeps the choice.
        clickCell(1, TResourcesForm::NameColumn);
        const int color = ResourcesEditor::kCustomColors[static_cast<size_t>(item)];
        QCOMPARE(paintedAt(0, TResourcesForm::ColorColumn), scheduler::colorFromValue(color));
        pressOk();
        QCOMPARE(fx->resourceValue(u"A"_s, u"Color"_s).toInt(), color);
        QCOMPARE(fx->resourceValue(u"B"_s, u"Color"_s).toInt(), 255);
    }

    // The Color button on B: the dialog starts at B's colour; a chosen colour is painted in the
    // cell, offered by the grid's combo and written by OK; a cancelled dialog changes nothing.
    void colorDialog_data() {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void colorDialog() {
        QFETCH(bool, chosen);
        QVERIFY(open({u"A"_s, u"B"_s}));
        const QColor pick(0x12, 0x34, 0x56);
        QColor start;
        TResourcesForm::colorAsk = [&](QWidget* parent, QColor from) -> std::optional<QColor> {
            start = from;
            if (!chosen || parent != form.get())
                return std::nullopt;
            return pick;
        };
        clickCell(1, TResourcesForm::NameColumn);
        pressShown(form->btnColor);
        QCOMPARE(start, scheduler::colorFromValue(255));
        const QColor expected = chosen ? pick : scheduler::colorFromValue(255);
        clickCell(0, TResourcesForm::NameColumn);
        QCOMPARE(paintedAt(1, TResourcesForm::ColorColumn), expected);

        doubleClickCell(1, TResourcesForm::ColorColumn);
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(combo != nullptr);
        QCOMPARE(combo->count(), 13);
        QCOMPARE(combo->currentData().toInt(), scheduler::colorValue(expected));
        QTest::keyClick(combo, Qt::Key_Escape);
        QVERIFY(grid()->indexWidget(cell(1, TResourcesForm::ColorColumn)) == nullptr);

        pressOk();
        QCOMPARE(fx->resourceValue(u"B"_s, u"Color"_s).toInt(), scheduler::colorValue(expected));
        QCOMPARE(fx->resourceValue(u"A"_s, u"Color"_s).toInt(), 255);
        QVERIFY(fx->shown.isEmpty());
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestResourcesForm)
#include "tst_resourcesform.moc"
