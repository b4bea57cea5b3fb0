// The date box: dates typed whole in the locale's order with any separator, text that is no
// date kept and marked, the empty box, and the calendar that opens at the date or at today.
#include "platform/ui/datebox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using ui::DateBox;

class TestDateBox : public QObject {
    Q_OBJECT

    const QLocale british{QLocale::English, QLocale::UnitedKingdom};
    const QDate today{2026, 12, 14};

    std::unique_ptr<DateBox> shownBox() {
        auto box = std::make_unique<DateBox>();
        box->setLocale(british);
        box->show();
        box->activateWindow();
        if (!QTest::qWaitForWindowActive(box.get()))
            return nullptr;
        return box;
    }

    // Types into the box as a user does, after clicking into it, and ends with Enter.
    static void type(DateBox& box, const QString& text) {
        QLineEdit* edit = box.lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("British, slashes") << british << u"20/12/2026"_s << QDate(2026, 12, 20);
        QTest::newRow("British, one-digit day") << british << u"3/1/2027"_s << QDate(2027, 1, 3);
        QTest::newRow("British, dots") << british << u"20.12.2026"_s << QDate(2026, 12, 20);
        QTest::newRow("British, dashes") << british << u"20-12-2026"_s << QDate(2026, 12, 20);
        QTest::newRow("British, blanks") << british << u" 20 12 2026 "_s << QDate(2026, 12, 20);
        QTest::newRow("British, two-digit year") << british << u"25/12/27"_s << QDate(2027, 12, 25);
        QTest::newRow("British, no year") << british << u"25/12"_s << QDate(2026, 12, 25);
        QTest::newRow("British, digits only") << british << u"25122027"_s << QDate(2027, 12, 25);
        QTest::newRow("British, six digits") << british << u"251227"_s << QDate(2027, 12, 25);
        QTest::newRow("ISO") << british << u"2027-12-25"_s << QDate(2027, 12, 25);
        QTest::newRow("British, month name")
            << british << u"25 December 2027"_s << QDate(2027, 12, 25);
        QTest::newRow("American order") << us << u"12/25/2027"_s << QDate(2027, 12, 25);
        QTest::newRow("American, two-digit year") << us << u"12/25/27"_s << QDate(2027, 12, 25);
        QTest::newRow("German") << german << u"25.12.2027"_s << QDate(2027, 12, 25);
        QTest::newRow("no such day") << british << u"31/02/2027"_s << QDate();
        QTest::newRow("month 13") << british << u"12/13/2027"_s << QDate();
        QTest::newRow("words") << british << u"next friday"_s << QDate();
        QTest::newRow("too many parts") << british << u"1/2/3/4"_s << QDate();
        QTest::newRow("empty") << british << u"  "_s << QDate();
    }
    void parse() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(DateBox::parse(text, locale, today), date);
        // What the box shows reads back as the same date.
        if (date.isValid())
            QCOMPARE(DateBox::parse(DateBox::format(date, locale), locale, today), date);
    }

    // A date typed whole with its separators is taken whole.
    void typedWhole() {
        auto box = shownBox();
        QVERIFY(box);
        box->setEmptyAllowed(false);
        box->setDate(QDate(2026, 12, 14));
        QSignalSpy changed(box.get(), &DateBox::dateChanged);
        type(*box, QStringLiteral("25/12/2027"));
        QCOMPARE(box->date(), QDate(2027, 12, 25));
        QCOMPARE(box->lineEdit()->text(), QStringLiteral("25/12/2027"));
        QCOMPARE(changed.count(), 1);
        type(*box, QStringLiteral("21.12.26"));
        QCOMPARE(box->date(), QDate(2026, 12, 21));
        QCOMPARE(box->lineEdit()->text(), QStringLiteral("21/12/2026"));
    }

    // Text that is no date stays as typed, marked, and the date stays the last one read;
    // Escape gives that date back. An emptied box holds no date where that is allowed.
    void refusedAndEmpty() {
        auto box = shownBox();
        QVERIFY(box);
        box->setDate(QDate(2026, 12, 20));
        QSignalSpy changed(box.get(), &DateBox::dateChanged);
        type(*box, QStringLiteral("32/12/2026"));
        QCOMPARE(box->lineEdit()->text(), QStringLiteral("32/12/2026"));
        QCOMPARE(box->date(), QDate(2026, 12, 20));
        QVERIFY(!box->hasAcceptableInput());
        QVERIFY(!box->commit());
        QCOMPARE(changed.count(), 0);
        QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
        QCOMPARE(box->lineEdit()->text(), QStringLiteral("20/12/2026"));
        QVERIFY(box->hasAcceptableInput());

        type(*box, QString());
        QVERIFY(box->date().isNull());
        QCOMPARE(changed.count(), 1);
        box->setEmptyAllowed(false);
        QVERIFY(box->date().isValid());
        type(*box, QString());
        QVERIFY(box->date().isValid());
        QVERIFY(!box->lineEdit()->text().isEmpty());
    }

    // The calendar opens at the date, or at today for an empty box (never at the earliest
    // date); a click on a day takes it.
    void calendar_data() {
        QTest::addColumn<QDate>("date");
        QTest::newRow("empty") << QDate();
        QTest::newRow("a date") << QDate(2027, 3, 9);
    }
    void calendar() {
        QFETCH(QDate, date);
        auto box = shownBox();
        QVERIFY(box);
        box->setDate(date);
        QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("dateCalendarButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(box->isCalendarVisible());
        QCalendarWidget* calendar = box->calendar();
        const QDate shown = date.isValid() ? date : QDate::currentDate();
        QCOMPARE(calendar->yearShown(), shown.year());
        QCOMPARE(calendar->monthShown(), shown.month());
        QCOMPARE(calendar->selectedDate(), shown);
        // Enter on the selected day takes it, as a click does.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr && calendar->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_Return);
        QTRY_VERIFY(!box->isCalendarVisible());
        QCOMPARE(box->date(), shown);
        // Alt+Down opens it from the keyboard.
        QTest::keyClick(box->lineEdit(), Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(box->isCalendarVisible());
    }
};

QTEST_MAIN(TestDateBox)
#include "tst_datebox.moc"
