// The custom fields dialog over real databases: New in an empty list, moving with wrap-around,
// unique names, the one question for deletions, the type with its default value editor, and
// the batch written on OK with the manager rebuilt.
#include "tests/support/eventdatafixture.h"

#include "app/frmcustomfields.h"
#include "platform/db/dataset.h"
#include "platform/ui/promptservice.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

using db::Provider;

namespace {

// Asked once for each Delete click. The prompt handler matches answers by exact text, so these
// strings must stay word for word the same as the dialog's.
const QString kDeleteOne = QStringLiteral("Are you sure you want to delete the field?");
const QString kDeleteAll = QStringLiteral(
    "You are about to delete one or more custom fields.\nAll data related to the fields will be "
    "lost.\n\nDo you want to continue?");

// QTest clicks at the widget's centre when no position is given, so buttons and radio buttons get
// a real press and release here.
void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

// Selects the list row showing `name`, clicking where the list shows it.
void selectField(TfrmCustomFields& form, const QString& name) {
    // Walks column 0 in model order, and the first row whose text equals `name` wins. Clicking the
    // row's visual centre goes through the view's own mouse handling, so the dialog reacts as it
    // would to a user. If no row matches, the current test is marked failed.
    QAbstractItemModel* model = form.gridFields->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (model->data(index).toString() != name)
            continue;
        const QRect shown = form.gridFields->visualRect(index);
        QTest::mouseClick(form.gridFields->viewport(), Qt::LeftButton, {}, shown.center());
        return;
    }
    QFAIL(qPrintable(QStringLiteral("no field %1").arg(name)));
}

// The texts of column 0 from top to bottom, which is the order the list shows. The tests compare
// it with the expected order after a move or a deletion.
QStringList shownNames(const TfrmCustomFields& form) {
    QStringList names;
    QAbstractItemModel* model = form.gridFields->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->data(model->index(row, 0)).toString();
    return names;
}

}  // namespace

// Each test builds a database, opens the dialog on the data module's custom fields dataset, and
// drives it through `run`. It then checks what was stored and what the manager was rebuilt with.
class TestFrmCustomFields : public QObject {
    Q_OBJECT

    testsupport::EventDataFixture f;
    // The text of every prompt in the order it was raised. `init` clears it for each test.
    QStringList prompts;
    // Answers by question text; anything else is answered with OK.
    QHash<QString, QList<ui::PromptButton>> answers;
    // Installed in `init` and reset in `cleanup` after the fixture.
    std::unique_ptr<ui::PromptService::ScopedHandler> promptHandler;

    // The stored definitions as "name/type/order/default" in order.
    QStringList stored() {
        // Sorted by the Order column, so the list follows field order. A NULL default prints as
        // "-", which tells "no default" apart from an empty text. For example, a fresh field reads
        // "new field/0/0/-".
        QSqlQuery query = f.other->execute(
            QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 ORDER BY %3")
                .arg(f.q(QStringLiteral("Name")), f.q(QStringLiteral("Type")),
                     f.q(QStringLiteral("Order")), f.q(QStringLiteral("DefaultValue")),
                     f.table(QStringLiteral("VW_CustomFields"))));
        QStringList rows;
        while (query.next())
            rows << QStringLiteral("%1/%2/%3/%4")
                        .arg(query.value(0).toString(), query.value(1).toString(),
                             query.value(2).toString(),
                             query.value(3).isNull() ? QStringLiteral("-")
                                                     : query.value(3).toString());
        return rows;
    }

    // Runs the dialog modally; `actions` works in it as the user would.
    int run(TfrmCustomFields& form, const std::function<void()>& actions) {
        // The actions are queued, so they run only after `exec` has started its event loop. `exec`
        // blocks until the dialog closes. If a failed QVERIFY inside `actions` returns early and
        // leaves the dialog open, Cancel is clicked, so `exec` still returns instead of waiting
        // forever.
        QMetaObject::invokeMethod(
            &form,
            [&form, actions] {
                form.activateWindow();
                // Clicks and key presses need the dialog active and focused to reach its widgets.
                QVERIFY(QTest::qWaitForWindowActive(&form));
                actions();
                if (form.isVisible())
                    click(form.btnCancel);
            },
            Qt::QueuedConnection);
        // Accepted or Rejected, which the tests compare with `int(QDialog::...)`.
        return form.exec();
    }

    // Fields a, b and c in this order, loaded.
    void threeFields(Provider provider) {
        // Fields a, b and c are stored with type 0 and orders 0, 1 and 2. The deletion test's
        // expected rows show these orders.
        f.setUpDatabase(provider);
        // `'a' + i` gives a, b and c for i from 0 to 2.
        for (int i = 0; i < 3; ++i)
            f.addDefinition(QString(QLatin1Char(char('a' + i))), 0, i);
        f.start();
    }

    // No parent, and owned by the test, so the dialog is destroyed when the test ends even after
    // `exec` has returned.
    std::unique_ptr<TfrmCustomFields> dialog() {
        return std::make_unique<TfrmCustomFields>(nullptr, f.dm.get(), f.dm->dsCustomFields);
    }

private Q_SLOTS:
    void init() {
        prompts.clear();
        answers.clear();
        // The answers for one text are queued and handed out in order. Once the queue is used up,
        // or when no queue was set for that text, OK is answered.
        promptHandler =
            std::make_unique<ui::PromptService::ScopedHandler>([this](const ui::Prompt& p) {
                prompts << p.text;
                auto it = answers.find(p.text);
                if (it != answers.end() && !it->isEmpty())
                    return it->takeFirst();
                return ui::PromptButton::Ok;
            });
    }
    void cleanup() {
        f.reset();
        promptHandler.reset();
    }

    void firstNewField_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    // With an empty list the name editor stays disabled until New. New adds "new field" with type
    // 0 and a line edit for its default. OK stores it with order 0 and no default, and the manager
    // goes from 0 to 1 fields.
    void firstNewField() {
        QFETCH(Provider, provider);
        f.setUpDatabase(provider);
        f.start();
        QCOMPARE(f.manager->Count(), 0);
        auto form = dialog();
        const int result = run(*form, [&] {
            QVERIFY(!form->editName->isEnabled());
            click(form->btnNew);
            QCOMPARE(shownNames(*form), QStringList{QStringLiteral("new field")});
            QCOMPARE(form->editName->text(), QStringLiteral("new field"));
            QVERIFY(form->findChild<QRadioButton*>(QStringLiteral("radType0"))->isChecked());
            QVERIFY(qobject_cast<QLineEdit*>(form->defaultValueEditor) != nullptr);
            click(form->btnOk);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(stored(), QStringList{QStringLiteral("new field/0/0/-")});
        // The reload after OK rebuilt the manager.
        QCOMPARE(f.manager->Count(), 1);
        QCOMPARE(f.manager->FieldName(0), QStringLiteral("new field"));
    }

    // Wrap-around swaps the two ends rather than rotating the list. Moving a up in a, b, c gives
    // c, b, a, not b, c, a. Moving c down gives the same result.
    void moveWraps_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QStringList>("order");
        for (Provider p : testsupport::selectedBackends()) {
            const QString b = db::providerName(p);
            QTest::addRow("%s: middle down", qPrintable(b))
                << p << QStringLiteral("b") << true
                << QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")};
            QTest::addRow("%s: middle up", qPrintable(b))
                << p << QStringLiteral("b") << false
                << QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")};
            QTest::addRow("%s: first up wraps to the end", qPrintable(b))
                << p << QStringLiteral("a") << false
                << QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")};
            QTest::addRow("%s: last down wraps to the start", qPrintable(b))
                << p << QStringLiteral("c") << true
                << QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")};
        }
    }
    // After OK, the manager's field names are compared with the expected order, so the move must
    // have been stored and reloaded, not just shown.
    void moveWraps() {
        QFETCH(Provider, provider);
        QFETCH(QString, field);
        QFETCH(bool, down);
        QFETCH(QStringList, order);
        threeFields(provider);
        auto form = dialog();
        run(*form, [&] {
            selectField(*form, field);
            click(down ? form->btnDown : form->btnUp);
            QCOMPARE(shownNames(*form), order);
            // The moved field stays the current one.
            QCOMPARE(form->editName->text(), field);
            click(form->btnOk);
        });
        QCOMPARE(f.manager->Count(), 3);
        QStringList managed;
        for (int i = 0; i < 3; ++i)
            managed << f.manager->FieldName(i);
        QCOMPARE(managed, order);
    }

    // "  Contact " typed over Room is trimmed before the comparison, so it clashes with Contact. A
    // prompt is raised, the dialog stays open, and the editor shows the trimmed text. The
    // comparison is case sensitive, so " contact " is then accepted as "contact".
    void duplicateNamesRefused() {
        f.setUpDatabase(Provider::SQLite);
        f.addDefinition(QStringLiteral("Contact"), 0, 0);
        f.addDefinition(QStringLiteral("Room"), 0, 1);
        f.start();
        auto form = dialog();
        bool stayedOpen = false;
        const int result = run(*form, [&] {
            selectField(*form, QStringLiteral("Room"));
            form->editName->setFocus();
            form->editName->selectAll();
            // Typing after `selectAll` replaces the whole old name.
            QTest::keyClicks(form->editName, QStringLiteral("  Contact "));
            click(form->btnOk);
            // Read right after the click: a refused OK returns without closing the dialog.
            stayedOpen = form->isVisible();
            QCOMPARE(form->editName->text(), QStringLiteral("Contact"));
            // Another name of different case is accepted, trimmed.
            form->editName->selectAll();
            QTest::keyClicks(form->editName, QStringLiteral(" contact "));
            click(form->btnOk);
        });
        QVERIFY(stayedOpen);
        // The refusal is the first prompt. No other question came before it.
        QCOMPARE(prompts.first(),
                 QStringLiteral("A custom field with the name 'Contact' already exists"));
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(stored(),
                 (QStringList{QStringLiteral("Contact/0/0/-"), QStringLiteral("contact/0/1/-")}));
    }

    // One question for all deletions; declining takes them all back and keeps the dialog open
    // with the other changes.
    void deletionsConfirmedOnce_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("result");
        for (Provider p : testsupport::selectedBackends()) {
            const QString b = db::providerName(p);
            // The surviving renamed field keeps order 1. Orders are not renumbered after
            // deletions.
            QTest::addRow("%s: accepted", qPrintable(b))
                << p << true << QStringList{QStringLiteral("bee/0/1/-")};
            QTest::addRow("%s: declined", qPrintable(b))
                << p << false
                << QStringList{QStringLiteral("a/0/0/-"), QStringLiteral("bee/0/1/-"),
                               QStringLiteral("c/0/2/-")};
        }
    }
    // Each Delete asks `kDeleteOne`, which is answered OK by default, and removes the row from the
    // list. OK then asks `kDeleteAll` once. Declining puts a and c back around the renamed "bee"
    // and keeps the dialog open. The second OK then has no deletions, so it asks nothing and
    // stores only the rename.
    void deletionsConfirmedOnce() {
        QFETCH(Provider, provider);
        QFETCH(bool, accept);
        QFETCH(QStringList, result);
        threeFields(provider);
        auto form = dialog();
        // Only one answer is queued. Any later `kDeleteAll` question would get OK.
        answers[kDeleteAll] = {accept ? ui::PromptButton::Ok : ui::PromptButton::Cancel};
        bool stayedOpen = false;
        QStringList afterAnswer;
        const int closed = run(*form, [&] {
            selectField(*form, QStringLiteral("a"));
            click(form->btnDelete);
            selectField(*form, QStringLiteral("c"));
            click(form->btnDelete);
            QCOMPARE(shownNames(*form), QStringList{QStringLiteral("b")});
            selectField(*form, QStringLiteral("b"));
            form->editName->selectAll();
            QTest::keyClicks(form->editName, QStringLiteral("bee"));
            click(form->btnOk);
            stayedOpen = form->isVisible();
            afterAnswer = shownNames(*form);
            if (stayedOpen)
                click(form->btnOk);  // now without deletions: no question
        });
        // Exactly three prompts, which proves the second OK in the declined case raised no
        // question.
        QCOMPARE(prompts, (QStringList{kDeleteOne, kDeleteOne, kDeleteAll}));
        QCOMPARE(stayedOpen, !accept);
        if (!accept)
            QCOMPARE(afterAnswer, (QStringList{QStringLiteral("a"), QStringLiteral("bee"),
                                               QStringLiteral("c")}));
        QCOMPARE(closed, int(QDialog::Accepted));
        QCOMPARE(stored(), result);
    }

    void typeAndDefault_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    // Type 2 swaps the default editor for a check box labelled with the field name. Its stored
    // text "yes" shows as ticked.
    void typeAndDefault() {
        QFETCH(Provider, provider);
        f.setUpDatabase(provider);
        f.addDefinition(QStringLiteral("Paid"), 0, 0, QStringLiteral("yes"));
        f.addDefinition(QStringLiteral("Note"), 0, 1, QStringLiteral("none"));
        f.start();
        auto form = dialog();
        run(*form, [&] {
            selectField(*form, QStringLiteral("Paid"));
            QCOMPARE(qobject_cast<QLineEdit*>(form->defaultValueEditor)->text(),
                     QStringLiteral("yes"));
            click(form->findChild<QRadioButton*>(QStringLiteral("radType2")));
            auto* check = qobject_cast<QCheckBox*>(form->defaultValueEditor);
            QVERIFY(check != nullptr);
            QCOMPARE(check->text(), QStringLiteral("Paid"));
            QVERIFY(check->isChecked());  // the stored text "yes" reads as ticked
            // Two clicks untick and tick the box again. The stored default then reads 1 instead of
            // the earlier "yes".
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
            selectField(*form, QStringLiteral("Note"));
            // Clear empties Note's default, which is then stored as NULL ("-"), not as an empty
            // text.
            click(form->btnClear);
            QCOMPARE(qobject_cast<QLineEdit*>(form->defaultValueEditor)->text(), QString());
            click(form->btnOk);
        });
        QCOMPARE(stored(),
                 (QStringList{QStringLiteral("Paid/2/0/1"), QStringLiteral("Note/0/1/-")}));
    }

    // New and Delete (its question answered OK) are followed by Cancel. The result is Rejected,
    // the table is unchanged, and the dataset holds no pending updates, so the changes were
    // discarded, not merely left unsaved.
    void cancelWritesNothing() {
        f.setUpDatabase(Provider::SQLite);
        f.addDefinition(QStringLiteral("a"), 0, 0);
        f.start();
        auto form = dialog();
        const int result = run(*form, [&] {
            click(form->btnNew);
            selectField(*form, QStringLiteral("a"));
            click(form->btnDelete);
            click(form->btnCancel);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(stored(), QStringList{QStringLiteral("a/0/0/-")});
        QVERIFY(!form->adsCustomFields->hasPendingUpdates());
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestFrmCustomFields)
#include "tst_frmcustomfields.moc"
