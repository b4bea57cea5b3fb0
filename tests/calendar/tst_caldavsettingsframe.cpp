// The CalDAV fields of the synchronisation settings, shown offscreen and used as a user would,
// against the Radicale server of the run.
#include "platform/calendar/caldavclient.h"
#include "platform/calendar/caldavsettingsframe.h"
#include "platform/ui/promptservice.h"
#include "tests/support/caldavtestserver.h"
#include "tests/support/pressing.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUuid>

using calendar::CalDavSettingsFrame;
using testsupport::CalDavTestServer;

// Runs the real settings frame offscreen against the run's CalDAV server; state set up once in
// initTestCase is shared by every test, while the frame and the prompt list are renewed for each
// test.
class TestCalDavSettingsFrame : public QObject {
    Q_OBJECT

private:
    CalDavTestServer server_;
    // Set in initTestCase before the MKCALENDAR request; stays empty if initTestCase stops before
    // that, which cleanupTestCase checks.
    QUrl second_;
    // Holds every prompt the frame raises; init clears it, so each test counts only its own
    // prompts.
    QList<ui::Prompt> prompts_;
    // Kept for the whole test case so that no prompt can block the offscreen run: each one is
    // recorded and answered with Ok.
    std::unique_ptr<ui::PromptService::ScopedHandler> handler_;
    std::unique_ptr<CalDavSettingsFrame> frame_;

    // Finds the edit by object name; if the name is missing it yields null, and callers use it
    // without a check.
    QLineEdit* field(const char* name) const {
        return frame_->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // Types into a field as the user does.
    void type(const char* name, const QString& text) const {
        QLineEdit* edit = field(name);
        // Clearing first makes the typed text replace what the field held, instead of adding to
        // it.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Matches a row by its tooltip, compared with the URL string; gives -1 when no row shows that
    // URL.
    int rowOf(const QUrl& url) const {
        for (int i = 0; i < frame_->calendarList()->count(); ++i) {
            if (frame_->calendarList()->item(i)->toolTip() == url.toString())
                return i;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase() {
        AGENDIX_CALDAV_TEST_SERVER(found, "AGENDIX_TEST_CALDAV_ENV");
        server_ = *found;
        // A second calendar, so that the list offers a choice.
        second_ = server_.calendar.resolved(
            QUrl(QStringLiteral("../%1/").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))));
        calendar::CalDavClient client(server_.user, server_.password);
        // The server-address row below needs this second calendar, so the whole case stops if it
        // cannot be made.
        QVERIFY(client.send("MKCALENDAR", second_).ok());
        handler_ = std::make_unique<ui::PromptService::ScopedHandler>([this](const ui::Prompt& p) {
            prompts_.append(p);
            return ui::PromptButton::Ok;
        });
    }

    void cleanupTestCase() {
        if (!second_.isEmpty())
            calendar::CalDavClient(server_.user, server_.password).remove(second_, {});
    }

    void init() {
        prompts_.clear();
        frame_ = std::make_unique<CalDavSettingsFrame>();
        // The size gives the list room to show its rows; waiting for exposure lets the mouse
        // clicks reach the viewport.
        frame_->resize(480, 320);
        frame_->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    }
    void cleanup() { frame_.reset(); }

    void passwordHidden() { QCOMPARE(field("edCalDavPassword")->echoMode(), QLineEdit::Password); }

    void testListsCalendars_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("server address") << QStringLiteral("server");
        QTest::newRow("calendar address") << QStringLiteral("calendar");
    }
    void testListsCalendars() {
        QFETCH(QString, form);
        type("edCalDavAddress",
             form == u"server" ? server_.base.toString() : server_.calendar.toString());
        type("edCalDavUser", server_.user);
        type("edCalDavPassword", server_.password);
        testsupport::pressShown(frame_->testButton());
        // The ternary keeps the failure message from indexing into an empty list.
        QVERIFY2(prompts_.isEmpty(), prompts_.isEmpty() ? "" : qPrintable(prompts_[0].text));

        const int row = rowOf(server_.calendar);
        QVERIFY(row >= 0);
        if (form == u"calendar") {
            // The only calendar found is taken at once.
            QCOMPARE(frame_->calendarList()->count(), 1);
            QCOMPARE(frame_->calendarUrl(), server_.calendar.toString());
            return;
        }
        QVERIFY(rowOf(second_) >= 0);
        // With a choice of several calendars, none is taken until the user picks one.
        QVERIFY(frame_->calendarUrl().isEmpty());
        // Picking the calendar in the list, where it is shown, fills in its address.
        QListWidget* list = frame_->calendarList();
        list->scrollToItem(list->item(row));
        const QRect shown = list->visualItemRect(list->item(row));
        // Scrolling alone is not trusted: the click point must be inside the visible viewport, or
        // the click would miss the row.
        QVERIFY(list->viewport()->rect().contains(shown.center()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, shown.center());
        QCOMPARE(frame_->calendarUrl(), server_.calendar.toString());
    }

    void failureShownOnce_data() {
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << true << QStringLiteral("wrong")
                                        << QStringLiteral("refused the user name or password");
        QTest::newRow("no address") << false << QString() << QStringLiteral("Enter the address");
    }
    void failureShownOnce() {
        QFETCH(bool, withAddress);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // Preset so the test can show that a failed attempt leaves the earlier choice alone.
        frame_->setCalendarUrl(server_.calendar.toString());
        type("edCalDavAddress", withAddress ? server_.base.toString() : QString());
        type("edCalDavUser", server_.user);
        type("edCalDavPassword", password);
        testsupport::pressShown(frame_->testButton());
        // Exactly one prompt: the failure must not be reported twice.
        QCOMPARE(prompts_.size(), 1);
        QVERIFY2(prompts_[0].text.contains(message), qPrintable(prompts_[0].text));
        // A failed attempt lists nothing.
        QCOMPARE(frame_->calendarList()->count(), 0);
        // The calendar chosen before is kept.
        QCOMPARE(frame_->calendarUrl(), server_.calendar.toString());
    }
};

QTEST_MAIN(TestCalDavSettingsFrame)
#include "tst_caldavsettingsframe.moc"
