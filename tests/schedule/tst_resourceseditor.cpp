// The resources editor's rules over real databases: new names, colours and order, moving with
// wrap-around, name validation, pictures, and OK writing row by row with the permissions of
// each written resource kept in step, also when another workstation changed a row meanwhile.
#include "resourcesfixture.h"

#include "platform/db/dataset.h"
#include "platform/ui/promptservice.h"
#include "schedule/resourceseditor.h"
#include "security/plannersecuritymanager.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using resourcestest::ResourcesFixture;

// Registers ui::PromptButton as a meta-type, which QTest needs before deleteAsks_data can add a
// column of that type and deleteAsks can QFETCH it.
Q_DECLARE_METATYPE(ui::PromptButton)

namespace {}  // namespace

// Each test function, and each data row of a data-driven one, gets a fresh fixture from init; the
// private helpers either forward to that fixture or read the dataset the editor was built over.
class TestResourcesEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<ResourcesFixture> fx;
    // Set only by start(), so a test must call start() before any helper that goes through the
    // editor; it is given the fixture's dataset and manager, which is why cleanup drops it before
    // the fixture.
    std::unique_ptr<ResourcesEditor> editor;
    // Holds the picture files that pictures() writes; it lasts as long as the test object, so
    // files from earlier data rows stay on disk until then.
    QTemporaryDir files;

    // Writes straight to the database, so the editor sees the row only if start() runs afterwards;
    // every test seeds its rows before calling start().
    int addResource(const QString& name, int order) { return fx->addResource(name, order); }
    QVariant resourceValue(const QString& name, const QString& column) {
        return fx->resourceValue(name, column);
    }
    QStringList storedNames() { return fx->storedNames(); }
    std::pair<int, int> permissionsOf(const QString& name) { return fx->permissionsOf(name); }

    // The editor over every resource, logged in as the account.
    db::DataSet& start() {
        db::DataSet& ds = fx->start();
        // Any editor from an earlier call is replaced. The dataset is returned so that a test can
        // check its record count and fields directly.
        editor = std::make_unique<ResourcesEditor>(&ds, fx->manager.get());
        return ds;
    }
    db::DataSet& resources() { return fx->resources(); }
    QStringList namesInView() { return editor->names(); }
    // A failing QVERIFY here returns only from this helper, not from the calling test. Callers
    // rely on a successful locate making the named row the current one.
    void goTo(const QString& name) { QVERIFY(resources().locate(u"Name"_s, name)); }
    // Changes only the dataset's cache; the tests read the stored names only after editor->save().
    void rename(const QString& from, const QString& to) {
        goTo(from);
        resources().edit();
        resources().fieldByName(u"Name"_s).setValue(to);
        resources().post();
    }
    // Reads each row by index rather than calling locate, which the tests use to move the current
    // row; returns -1 when no row has this name.
    int orderOf(const QString& name) {
        const db::Field& n = resources().fieldByName(u"Name"_s);
        const db::Field& o = resources().fieldByName(u"Order"_s);
        for (int row = 0; row < resources().recordCount(); ++row)
            if (resources().valueAt(row, n).toString() == name)
                return resources().valueAt(row, o).toInt();
        return -1;
    }

private Q_SLOTS:
    // Runs before every test function and before each data row, so no test sees rows or pending
    // edits left by another.
    void init() { fx = std::make_unique<ResourcesFixture>(ResourcesFixture::backend()); }
    // The editor goes first because it was built over the fixture's dataset and security manager.
    void cleanup() {
        editor.reset();
        fx.reset();
    }

    // The rows show that the lowest free number is taken, with the bare name counting as number 1.
    // If "Untitled resource" and "Untitled resource 3" exist, 2 is free and chosen; if the bare
    // name and 2 exist, the next is 3.
    void newResourceName_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList{} << u"Untitled resource"_s;
        QTest::newRow("plain in use")
            << QStringList{u"Untitled resource"_s} << u"Untitled resource 2"_s;
        QTest::newRow("gap at 2") << QStringList{u"Untitled resource"_s, u"Untitled resource 3"_s}
                                  << u"Untitled resource 2"_s;
        QTest::newRow("2 in use") << QStringList{u"Untitled resource 2"_s, u"Untitled resource"_s}
                                  << u"Untitled resource 3"_s;
        // The permissions named after resources are told apart regardless of case.
        QTest::newRow("other case")
            << QStringList{u"untitled resource"_s} << u"Untitled resource 2"_s;
        // Once trimmed, " Untitled resource " counts as the bare name, so the next name is number
        // 2.
        QTest::newRow("blanks around")
            << QStringList{u" Untitled resource "_s} << u"Untitled resource 2"_s;
    }
    // This calls a static function over a plain list of names; no editor is needed.
    void newResourceName() {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        QCOMPARE(ResourcesEditor::newResourceName(names), expected);
    }

    // New on an empty list, a second New, and OK: stored with their permissions granted to the
    // user who created them.
    void newResourcesAreCreatedWithPermissions() {
        db::DataSet& ds = start();
        QCOMPARE(ds.recordCount(), 0);
        // Each New appends a row after the last order value and makes it current, so the colour
        // and name read next belong to the second new row.
        editor->newResource();
        editor->newResource();
        QCOMPARE(namesInView(), (QStringList{u"Untitled resource"_s, u"Untitled resource 2"_s}));
        QCOMPARE(orderOf(u"Untitled resource"_s), 0);
        QCOMPARE(orderOf(u"Untitled resource 2"_s), 1);
        // On an empty list the first new resource takes kCustomColors[0], which is checked after
        // saving, and the second takes kCustomColors[1].
        QCOMPARE(ds.fieldByName(u"Color"_s).asInt(), ResourcesEditor::kCustomColors[1]);
        QCOMPARE(ds.fieldByName(u"Name"_s).asString(), u"Untitled resource 2"_s);
        QVERIFY(storedNames().isEmpty());

        // Zero means no row was refused; in concurrentChangeIsSkipped, one refused row makes save
        // return 1.
        QCOMPARE(editor->save(), 0);
        QVERIFY(fx->shown.isEmpty());
        QCOMPARE(storedNames(), (QStringList{u"Untitled resource"_s, u"Untitled resource 2"_s}));
        QCOMPARE(resourceValue(u"Untitled resource"_s, u"Color"_s).toInt(),
                 ResourcesEditor::kCustomColors[0]);
        // Granted permissions read as (3, 3); a name with no grants reads as (0, 0), as the other
        // tests compare.
        QCOMPARE(permissionsOf(u"Untitled resource"_s), std::make_pair(3, 3));
        QCOMPARE(permissionsOf(u"Untitled resource 2"_s), std::make_pair(3, 3));
        QVERIFY(!ds.hasPendingUpdates());
    }

    // Moving down swaps a row with the next one. The last row wraps by swapping with the first,
    // which is a swap and not a rotation: C down in A, B, C gives C, B, A. Moving up on the first
    // row swaps it with the last. A single row has nothing to swap with.
    void moveWraps_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("down in the middle")
            << 3 << u"A"_s << true << QStringList{u"B"_s, u"A"_s, u"C"_s};
        QTest::newRow("down on the last")
            << 3 << u"C"_s << true << QStringList{u"C"_s, u"B"_s, u"A"_s};
        QTest::newRow("up on the first")
            << 3 << u"A"_s << false << QStringList{u"C"_s, u"B"_s, u"A"_s};
        QTest::newRow("up in the middle")
            << 3 << u"C"_s << false << QStringList{u"A"_s, u"C"_s, u"B"_s};
        QTest::newRow("single down") << 1 << u"A"_s << true << QStringList{u"A"_s};
        QTest::newRow("single up") << 1 << u"A"_s << false << QStringList{u"A"_s};
    }
    void moveWraps() {
        QFETCH(int, rows);
        QFETCH(QString, current);
        QFETCH(bool, down);
        QFETCH(QStringList, expected);
        const QStringList all{u"A"_s, u"B"_s, u"C"_s};
        for (int i = 0; i < rows; ++i)
            addResource(all[i], i * 10);
        start();
        goTo(current);
        editor->moveResource(down);
        QCOMPARE(namesInView(), expected);
        // The moved resource stays the current one, and only the two swapped rows changed.
        QCOMPARE(resources().fieldByName(u"Name"_s).asString(), current);
        for (int i = 0; i < rows; ++i)
            QCOMPARE(orderOf(expected[i]) / 10, i);
        // With one row nothing changes, so nothing is pending; with three rows the swap leaves
        // edits in the cache.
        QCOMPARE(resources().hasPendingUpdates(), rows > 1);
        QCOMPARE(editor->save(), 0);
        QCOMPARE(storedNames(), expected);
    }

    // The row argument is the row being named: Desk is row 0 and Room is row 1. So "ROOM" is
    // Room's own name, while "room" on Desk clashes. A name of 37 characters passes and 38 fails.
    // The message quotes the name trimmed but in the case as typed. An empty QString means the
    // name is accepted.
    void validateName_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("other case")
            << 0 << u"room"_s << u"A resource with the name 'room' already exists"_s;
        QTest::newRow("own name in other case") << 1 << u"ROOM"_s << QString();
        QTest::newRow("longest") << 0 << QString(37, u'x') << QString();
        QTest::newRow("too long") << 0 << QString(38, u'x')
                                  << u"A resource name may have at most 37 characters."_s;
        QTest::newRow("own name") << 1 << u"Room"_s << QString();
        QTest::newRow("taken") << 0 << u"Room"_s
                               << u"A resource with the name 'Room' already exists"_s;
        QTest::newRow("taken with blanks")
            << 0 << u"  Room "_s << u"A resource with the name 'Room' already exists"_s;
        QTest::newRow("blanks only") << 0 << u"   "_s << u"A resource needs a name."_s;
        QTest::newRow("free") << 1 << u" Hall "_s << QString();
    }
    void validateName() {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QString, error);
        addResource(u"Desk"_s, 0);
        addResource(u"Room"_s, 1);
        start();
        QCOMPARE(editor->validateName(row, name), error);
    }

    // OK while another workstation renamed one of the changed resources: the other rows are
    // written with their permissions, the refused one and its permissions stay as they are,
    // and the user is told once.
    void concurrentChangeIsSkipped() {
        addResource(u"Room 1"_s, 0);
        addResource(u"Room 2"_s, 1);
        addResource(u"Room 3"_s, 2);
        addResource(u"Room 4"_s, 3);
        start();
        rename(u"Room 1"_s, u"Hall 1"_s);
        rename(u"Room 2"_s, u"Hall 2"_s);
        goTo(u"Room 3"_s);
        // This asks "Delete record?", which the fixture's handler answers; the first entry of the
        // shown list checked after save records that question.
        QVERIFY(editor->deleteResource());
        editor->newResource();
        // Another workstation renames only Room 2, so the row renamed to Hall 2 is the one
        // refused. The rename to Hall 1, the deletion of Room 3 and the new row are still written.
        fx->seed->execute(u"UPDATE %1 SET %2 = :n WHERE %2 = :o"_s.arg(
                              fx->quoted(u"ResourcesTable"_s), fx->column(u"Name"_s)),
                          {{u":n"_s, u"Other 2"_s}, {u":o"_s, u"Room 2"_s}});

        QCOMPARE(editor->save(), 1);
        QCOMPARE(fx->shown, (QStringList{u"Delete record?"_s,
                                         u"Some resources have been changed by another user. These "
                                         u"resources could not be saved."_s}));
        QCOMPARE(storedNames(),
                 (QStringList{u"Hall 1"_s, u"Other 2"_s, u"Room 4"_s, u"Untitled resource"_s}));
        QCOMPARE(permissionsOf(u"Hall 1"_s), std::make_pair(3, 3));
        // Room 1's grants moved with it to Hall 1. Room 2 keeps its grants because its rename was
        // refused, so Hall 2 gets none. Room 3's grants went with the deletion, and Room 4 was
        // left untouched.
        QCOMPARE(permissionsOf(u"Room 1"_s), std::make_pair(0, 0));
        QCOMPARE(permissionsOf(u"Room 2"_s), std::make_pair(3, 3));
        QCOMPARE(permissionsOf(u"Hall 2"_s), std::make_pair(0, 0));
        QCOMPARE(permissionsOf(u"Room 3"_s), std::make_pair(0, 0));
        QCOMPARE(permissionsOf(u"Room 4"_s), std::make_pair(3, 3));
        QCOMPARE(permissionsOf(u"Untitled resource"_s), std::make_pair(3, 3));
        // The refused row keeps its change in the cache until the next reload.
        QVERIFY(resources().hasPendingUpdates());
        // save leaves the dataset without a filter or a filter group.
        QVERIFY(!resources().isFiltered());
        QCOMPARE(resources().filterGroup(), db::FilterGroup::None);
    }

    // A new resource taking the name another one gives up gets permissions of its own; the
    // renamed one keeps its grants under the new name.
    void newResourceTakesAGivenUpName() {
        // Room 1 is renamed before the new row is named Room 1, so the name is free in the cache
        // when the new row takes it.
        addResource(u"Room 1"_s, 0);
        start();
        rename(u"Room 1"_s, u"Room 9"_s);
        editor->newResource();
        rename(u"Untitled resource"_s, u"Room 1"_s);
        QCOMPARE(editor->save(), 0);
        QCOMPARE(storedNames(), (QStringList{u"Room 9"_s, u"Room 1"_s}));
        QCOMPARE(permissionsOf(u"Room 9"_s), std::make_pair(3, 3));
        QCOMPARE(permissionsOf(u"Room 1"_s), std::make_pair(3, 3));
        // Different IDs show the new Room 1 was inserted as its own row rather than matched by
        // name to the renamed one.
        QVERIFY(resourceValue(u"Room 1"_s, u"ID"_s).toInt() !=
                resourceValue(u"Room 9"_s, u"ID"_s).toInt());
    }

    // Fresh means deleting a new, unsaved row, which still asks. Answering OK drops only that new
    // row, so A and B both remain stored.
    void deleteAsks_data() {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<ui::PromptButton>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("stored, OK") << false << ui::PromptButton::Ok << QStringList{u"B"_s};
        QTest::newRow("stored, Cancel")
            << false << ui::PromptButton::Cancel << QStringList{u"A"_s, u"B"_s};
        QTest::newRow("new, OK") << true << ui::PromptButton::Ok << QStringList{u"A"_s, u"B"_s};
    }
    void deleteAsks() {
        QFETCH(bool, fresh);
        QFETCH(ui::PromptButton, answer);
        QFETCH(QStringList, expected);
        addResource(u"A"_s, 0);
        addResource(u"B"_s, 1);
        start();
        if (fresh)
            editor->newResource();
        else
            goTo(u"A"_s);
        // The answer the fixture's prompt handler will give to the delete question.
        fx->reply = answer;
        // deleteResource returns true only when the answer is Ok.
        QCOMPARE(editor->deleteResource(), answer == ui::PromptButton::Ok);
        QCOMPARE(fx->shown, QStringList{u"Delete record?"_s});
        QCOMPARE(namesInView(), expected);
        QCOMPARE(editor->save(), 0);
        QCOMPARE(storedNames(), expected);
        // A's grants read 0 once A is deleted and saved, and 3 otherwise.
        QCOMPARE(permissionsOf(u"A"_s).first, expected.contains(u"A"_s) ? 3 : 0);
    }

    void cancelWritesNothing() {
        addResource(u"A"_s, 0);
        addResource(u"B"_s, 1);
        start();
        rename(u"A"_s, u"Z"_s);
        editor->newResource();
        goTo(u"B"_s);
        // This applies to B, the current row after goTo; the move that follows swaps B down past
        // the new row.
        editor->setColor(0x00ff00);
        editor->moveResource(true);
        // Drops every pending edit at once: the rename, the new row, the colour and the move.
        editor->cancel();
        QVERIFY(!resources().hasPendingUpdates());
        QCOMPARE(namesInView(), (QStringList{u"A"_s, u"B"_s}));
        QCOMPARE(storedNames(), (QStringList{u"A"_s, u"B"_s}));
        // B keeps its stored 255, not the 0x00ff00 set before Cancel.
        QCOMPARE(resourceValue(u"B"_s, u"Color"_s).toInt(), 255);
        // Z was never saved, so no grants exist under that name.
        QCOMPARE(permissionsOf(u"Z"_s).first, 0);
    }

    void pictures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("png") << u"png"_s << true << QString();
        QTest::newRow("not a picture") << u"text"_s << false << u"cannot be read"_s;
        QTest::newRow("too large") << u"large"_s << false << u"is too large"_s;
    }
    void pictures() {
        QFETCH(QString, kind);
        QFETCH(bool, stored);
        QFETCH(QString, message);
        addResource(u"A"_s, 0);
        start();
        goTo(u"A"_s);
        const QString file = files.filePath(u"picture."_s + kind);
        if (kind == u"text"_s) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no picture here");
        } else {
            // A PNG with a transparent half: drawn onto a white bitmap.
            const QSize size = kind == u"large"_s ? QSize(800, 600) : QSize(40, 20);
            QImage image(size, QImage::Format_ARGB32);
            image.fill(QColor(0, 0, 255));
            // Clears the right half: columns 20 to 39 of the small image.
            for (int y = 0; y < size.height(); ++y)
                for (int x = size.width() / 2; x < size.width(); ++x)
                    image.setPixel(x, y, qRgba(0, 0, 0, 0));
            QVERIFY(image.save(file, "PNG"));
        }
        // A refused file leaves the Image field empty and nothing pending, and produces one
        // message containing the row's phrase.
        QCOMPARE(editor->loadImage(file), stored);
        const QByteArray data = resources().fieldByName(u"Image"_s).asBytes();
        if (!stored) {
            QCOMPARE(fx->shown.size(), 1);
            QVERIFY2(fx->shown.first().contains(message), qPrintable(fx->shown.first()));
            QVERIFY(data.isEmpty());
            QVERIFY(!resources().hasPendingUpdates());
            return;
        }
        QVERIFY(fx->shown.isEmpty());
        // Stored as a BMP, whose data begins with "BM".
        QVERIFY(data.startsWith("BM"));
        QImage back;
        QVERIFY(back.loadFromData(data, "BMP"));
        QCOMPARE(back.size(), QSize(40, 20));
        // (5, 5) lies in the opaque left half. (35, 5) lies in the transparent half and so comes
        // back white.
        QCOMPARE(back.pixelColor(5, 5), QColor(0, 0, 255));
        QCOMPARE(back.pixelColor(35, 5), QColor(Qt::white));
        QCOMPARE(editor->save(), 0);
        // There is only one resource, so this scalar reads its row, which must hold exactly the
        // bytes the dataset had.
        QCOMPARE(fx->seed
                     ->scalar(u"SELECT %1 FROM %2"_s.arg(fx->column(u"Image"_s),
                                                         fx->quoted(u"VW_ResourcesTable"_s)))
                     .toByteArray(),
                 data);
    }

    // "16 x 16" gives 16 and "80 x 80" gives 80; "custom" gives 0.
    void sizeOfItem_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("size");
        QTest::newRow("16") << u"16 x 16"_s << 16;
        QTest::newRow("80") << u"80 x 80"_s << 80;
        QTest::newRow("custom") << u"custom"_s << 0;
    }
    void sizeOfItem() {
        QFETCH(QString, item);
        QFETCH(int, size);
        QCOMPARE(ResourcesEditor::sizeOfItem(item), size);
    }
};

// The moc output included next is needed because this Q_OBJECT class is declared in a .cpp file.
AGENDIX_BACKEND_TEST_MAIN(TestResourcesEditor)
#include "tst_resourceseditor.moc"
