/*
 * Tests the text form of recurrence information and the helpers around it. encode writes a row
 * that starts with a version tag and holds ten semicolon-separated fields in a fixed order, and
 * decode reads such a row back or throws RecurrenceError. Table-driven slots pair fixed
 * RecurrenceInfo values with their exact text, while randomInfo builds valid values from a seeded
 * generator for round-trip and mutation runs. Further slots check the reason given for each
 * refused row, the refusal to write invalid values, conversions between day types and weekday
 * masks, and moveStart. initTestCase calls useFixedTimeZone before any other slot runs.
 */
#include "fixedzone.h"
#include "platform/scheduler/recurrenceinfo.h"
#include "recurrencerules.h"

#include <QTest>

#include <random>

using namespace scheduler;
using schedulertest::rule;

// These declarations let the types serve as QTest data columns, through addColumn and QFETCH.
Q_DECLARE_METATYPE(scheduler::RecurrenceInfo)
Q_DECLARE_METATYPE(scheduler::TcxDayType)
Q_DECLARE_METATYPE(scheduler::TcxRecurrence)

namespace {

// Builds a date-time whose time fields default to midnight, so at(2025, 6, 30) is
// 2025-06-30T00:00:00.000, as kValid writes it.
QDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms));
}

// Reference row: the first encode_data row must match it exactly, and most malformed and mutated
// rows are derived from it. count=0 here comes with a finish, while the endless rows (count=-1)
// leave finish empty.
const QString kValid = QStringLiteral(
    "v1;kind=weekly;periodicity=2;dayType=day;dayNumber=1;occurDays=mon,wed;yearPeriodicity=1;"
    "count=0;start=2025-03-03T09:00:00.000;finish=2025-06-30T00:00:00.000");

// Splits on ';' and rewrites every field whose text starts with key plus '=', so "dayType" never
// matches "dayNumber=". For example, withField("count", "5") turns "count=0" into "count=5". If no
// field has that key, kValid comes back unchanged.
QString withField(const QString& key, const QString& value) {
    QStringList fields = kValid.split(u';');
    for (QString& field : fields) {
        if (field.startsWith(key + u'='))
            field = key + u'=' + value;
    }
    return fields.join(u';');
}

// Draws each field from the range the decoder accepts; randomRoundTrip requires every result to
// pass isValid. Times are whole milliseconds up to 86399999, that is 23:59:59.999.
RecurrenceInfo randomInfo(std::mt19937& random) {
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    RecurrenceInfo i;
    // The cap table is indexed by the enum value, so its entries must keep the enum's order. The
    // last entry caps the yearly periodicity at 12, matching the "month 13" rejection below.
    i.recurrence = TcxRecurrence(pick(0, 3));
    static constexpr int kMaxPeriodicity[] = {kMaxDailyPeriodicity, kMaxWeeklyPeriodicity,
                                              kMaxMonthlyPeriodicity, 12};
    i.periodicity = pick(1, kMaxPeriodicity[int(i.recurrence)]);
    // Picks a day type from 0 up to cxdtSaturday, which is the highest value the tests treat as
    // valid; 11 counts as out of range. A plain day number may reach 31, while every weekday-style
    // type stops at kLastDayNumber.
    i.dayType = TcxDayType(pick(0, int(TcxDayType::cxdtSaturday)));
    i.dayNumber = pick(1, i.dayType == TcxDayType::cxdtDay ? 31 : kLastDayNumber);
    // Picks from all seven day bits (0 to 127). A weekly series draws at least 1, because weekly
    // rows without days are refused.
    i.occurDays = WeekDays::fromInt(pick(i.recurrence == TcxRecurrence::cxreWeekly ? 1 : 0, 127));
    i.yearPeriodicity = pick(1, kMaxYearPeriodicity);
    // count -1 means endless, 0 means ending at finish, and positive values count occurrences.
    i.count = pick(-1, kMaxCount);
    const QDate startDate = QDate(kMinYear, 1, 1).addDays(pick(0, 2900000));
    i.start = QDateTime(startDate, QTime::fromMSecsSinceStartOfDay(pick(0, 86399999)));
    // A count of 0 always gets a finish. The coin flip is drawn only when count is non-zero, so
    // reordering this condition changes the whole random sequence each seed produces.
    if (i.count == 0 || pick(0, 1) == 1)
        i.finish = QDateTime(startDate.addDays(pick(0, 3000)),
                             QTime::fromMSecsSinceStartOfDay(pick(0, 86399999)));
    return i;
}

}  // namespace

// QTest runs the private slots in declaration order, and each _data slot feeds the slot of the
// same name without the suffix.
class TestRecurrenceInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { schedulertest::useFixedTimeZone(); }

    void encode_data();
    void encode();
    void randomRoundTrip();
    void rejectsMalformedText_data();
    void rejectsMalformedText();
    void rejectsHostileText_data();
    void rejectsHostileText();
    void mutatedTextIsReadExactlyOrRefused();
    void invalidInformationIsNotWritten_data();
    void invalidInformationIsNotWritten();
    void dayTypeMasks_data();
    void dayTypeMasks();
    void masksToDayTypes_data();
    void masksToDayTypes();
    void weekDays();
    void moveStart_data();
    void moveStart();
};

void TestRecurrenceInfo::encode_data() {
    QTest::addColumn<RecurrenceInfo>("info");
    QTest::addColumn<QString>("text");

    // Argument order for rule, as this row's match with kValid shows: kind, periodicity, day type,
    // day number, days, year periodicity, count, start, and an optional finish.
    QTest::newRow("weekly until a date")
        << rule(TcxRecurrence::cxreWeekly, 2, TcxDayType::cxdtDay, 1,
                WeekDay::Monday | WeekDay::Wednesday, 1, 0, at(2025, 3, 3, 9), at(2025, 6, 30))
        << kValid;
    // Checks that an empty day set and a missing finish are written as empty values, and that
    // milliseconds survive on a leap day.
    QTest::newRow("daily endless, no days, no finish")
        << rule(TcxRecurrence::cxreDaily, 3, TcxDayType::cxdtEveryDay, 1, {}, 1, -1,
                at(2024, 2, 29, 23, 59, 59, 999))
        << QStringLiteral(
               "v1;kind=daily;periodicity=3;dayType=everyDay;dayNumber=1;occurDays=;"
               "yearPeriodicity=1;count=-1;start=2024-02-29T23:59:59.999;finish=");
    // Start at the first supported year, 1753.
    QTest::newRow("monthly last weekend day, counted")
        << rule(TcxRecurrence::cxreMonthly, 1, TcxDayType::cxdtWeekEndDay, 5, {}, 1, 12,
                at(1753, 1, 1))
        << QStringLiteral(
               "v1;kind=monthly;periodicity=1;dayType=weekEndDay;dayNumber=5;"
               "occurDays=;yearPeriodicity=1;count=12;start=1753-01-01T00:00:00.000;"
               "finish=");
    // All days are written Sunday first, in mask bit order. The last supported minute is used, and
    // a counted series still keeps its finish.
    QTest::newRow("yearly every 99 years, all days, counted with a finish kept")
        << rule(TcxRecurrence::cxreYearly, 12, TcxDayType::cxdtSaturday, 4,
                WeekDays::fromInt(kAllDaysMask), 99, 9999, at(9999, 12, 31, 23, 59),
                at(9999, 12, 31, 23, 59))
        << QStringLiteral(
               "v1;kind=yearly;periodicity=12;dayType=saturday;dayNumber=4;"
               "occurDays=sun,mon,tue,wed,thu,fri,sat;yearPeriodicity=99;count=9999;"
               "start=9999-12-31T23:59:00.000;finish=9999-12-31T23:59:00.000");
    // The hour skipped when summer time begins is still a wall-clock time that a series may
    // name; the text keeps it as written.
    QTest::newRow("start in the skipped hour")
        << rule(TcxRecurrence::cxreDaily, 1, TcxDayType::cxdtWeekDay, 1, {}, 1, -1,
                at(2025, 3, 30, 2, 30))
        << QStringLiteral(
               "v1;kind=daily;periodicity=1;dayType=weekDay;dayNumber=1;occurDays=;"
               "yearPeriodicity=1;count=-1;start=2025-03-30T02:30:00.000;finish=");
}

// Checks all three directions: the value writes the text, the text reads as the value, and reading
// and then writing reproduces the text character for character.
void TestRecurrenceInfo::encode() {
    QFETCH(RecurrenceInfo, info);
    QFETCH(QString, text);
    QCOMPARE(info.encode(), text);
    QCOMPARE(RecurrenceInfo::decode(text), info);
    QCOMPARE(RecurrenceInfo::decode(text).encode(), text);
}

// The fixed seed makes every failure reproducible. The first check reports the index n; the second
// reports the offending text.
void TestRecurrenceInfo::randomRoundTrip() {
    std::mt19937 random(20250303);
    // Each pass draws a fresh value, encodes it, decodes that text and requires both the value and
    // the rewritten text to match.
    for (int n = 0; n < 5000; ++n) {
        const RecurrenceInfo original = randomInfo(random);
        QVERIFY2(original.isValid(), qPrintable(QString::number(n)));
        const QString text = original.encode();
        const RecurrenceInfo decoded = RecurrenceInfo::decode(text);
        QVERIFY2(decoded == original, qPrintable(text));
        QCOMPARE(decoded.encode(), text);
    }
}

// Each row pairs a text with a substring that must appear in the error message, so the order of
// the checks matters as well as refusal itself.
void TestRecurrenceInfo::rejectsMalformedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << QString() << QStringLiteral("empty");
    QTest::newRow("no version") << kValid.mid(3) << QStringLiteral("does not start with a version");
    // Only two fields, yet the version is reported, so the version is checked before the field
    // count.
    QTest::newRow("later version")
        << QStringLiteral("v2;kind=daily") << QStringLiteral("version 2 is not supported");
    QTest::newRow("later version with more fields")
        << QStringLiteral("v12;") + QString(kValid).mid(3) + QStringLiteral(";a=1;b=2")
        << QStringLiteral("version 12 is not supported");
    // The version tag counts as a field, so "v1" alone has 1 of 10.
    QTest::newRow("version alone")
        << QStringLiteral("v1") << QStringLiteral("1 fields instead of 10");
    QTest::newRow("field missing")
        << kValid.left(kValid.lastIndexOf(u';')) << QStringLiteral("9 fields instead of 10");
    // Extra fields are reported as "more than 10", without an exact count.
    QTest::newRow("field added") << kValid + QStringLiteral(";colour=red")
                                 << QStringLiteral("more than 10 fields");
    // Keys are matched by position and case, not looked up by name.
    QTest::newRow("fields swapped")
        << QString(kValid).replace(QStringLiteral("kind=weekly;periodicity=2"),
                                   QStringLiteral("periodicity=2;kind=weekly"))
        << QStringLiteral("field 2 must be kind=");
    QTest::newRow("key in other case")
        << QString(kValid).replace(QStringLiteral("dayType="), QStringLiteral("daytype="))
        << QStringLiteral("must be dayType=");
    QTest::newRow("unknown kind") << withField(QStringLiteral("kind"), QStringLiteral("hourly"))
                                  << QStringLiteral("kind is not one of the known values");
    QTest::newRow("unknown day type")
        << withField(QStringLiteral("dayType"), QStringLiteral("Monday"))
        << QStringLiteral("dayType is not one of the known values");
    QTest::newRow("periodicity 0") << withField(QStringLiteral("periodicity"), QStringLiteral("0"))
                                   << QStringLiteral("periodicity must lie between 1 and 99");
    QTest::newRow("weekly periodicity 100")
        << withField(QStringLiteral("periodicity"), QStringLiteral("100"))
        << QStringLiteral("periodicity must lie between 1 and 99, not 100");
    // Numbers accept only one spelling: no leading zero, sign, blank, exponent or non-ASCII digit.
    QTest::newRow("leading zero") << withField(QStringLiteral("periodicity"), QStringLiteral("02"))
                                  << QStringLiteral("periodicity is not a number");
    QTest::newRow("plus sign") << withField(QStringLiteral("periodicity"), QStringLiteral("+2"))
                               << QStringLiteral("periodicity is not a number");
    QTest::newRow("blank") << withField(QStringLiteral("periodicity"), QStringLiteral(" 2"))
                           << QStringLiteral("periodicity is not a number");
    QTest::newRow("exponent") << withField(QStringLiteral("count"), QStringLiteral("1e3"))
                              << QStringLiteral("count is not a number");
    QTest::newRow("non-ASCII digit") << withField(QStringLiteral("count"), QString(QChar(0x0663)))
                                     << QStringLiteral("count is not a number");
    QTest::newRow("empty number") << withField(QStringLiteral("dayNumber"), QString())
                                  << QStringLiteral("dayNumber is not a number");
    // Only "-1" is accepted as a negative form; "-2" is treated as unparsable, not as out of
    // range.
    QTest::newRow("count below -1") << withField(QStringLiteral("count"), QStringLiteral("-2"))
                                    << QStringLiteral("count is not a number");
    QTest::newRow("count above the cap")
        << withField(QStringLiteral("count"), QStringLiteral("10000"))
        << QStringLiteral("count must lie between -1 and 9999");
    QTest::newRow("day 32") << withField(QStringLiteral("dayNumber"), QStringLiteral("32"))
                            << QStringLiteral("dayNumber must lie between 1 and 31");
    // Once the day type names a weekday, the day number is capped at 5 instead of 31.
    QTest::newRow("sixth Monday") << withField(QStringLiteral("dayType"), QStringLiteral("monday"))
                                         .replace(QStringLiteral("dayNumber=1"),
                                                  QStringLiteral("dayNumber=6"))
                                  << QStringLiteral("dayNumber must lie between 1 and 5");
    // Days must be listed in ascending order with no repeats, so a reordered list is refused too.
    QTest::newRow("day twice") << withField(QStringLiteral("occurDays"), QStringLiteral("mon,mon"))
                               << QStringLiteral("each day once");
    QTest::newRow("days out of order")
        << withField(QStringLiteral("occurDays"), QStringLiteral("wed,mon"))
        << QStringLiteral("each day once");
    QTest::newRow("trailing comma")
        << withField(QStringLiteral("occurDays"), QStringLiteral("mon,"))
        << QStringLiteral("occurDays is not one of the known values");
    QTest::newRow("weekly without days")
        << withField(QStringLiteral("occurDays"), QString()) << QStringLiteral("at least one day");
    QTest::newRow("year periodicity 0")
        << withField(QStringLiteral("yearPeriodicity"), QStringLiteral("0"))
        << QStringLiteral("yearPeriodicity must lie between 1 and 99");
    // A well-formed text naming an impossible date, such as 30 February or 24:00, fails with a
    // different message than a badly shaped text such as a one-digit month or missing
    // milliseconds.
    QTest::newRow("30 February") << withField(QStringLiteral("start"),
                                              QStringLiteral("2025-02-30T09:00:00.000"))
                                 << QStringLiteral("start is not a date and time");
    QTest::newRow("24:00") << withField(QStringLiteral("start"),
                                        QStringLiteral("2025-03-03T24:00:00.000"))
                           << QStringLiteral("start is not a date and time");
    QTest::newRow("short date") << withField(QStringLiteral("start"),
                                             QStringLiteral("2025-3-3T09:00:00.000"))
                                << QStringLiteral("start is not written as");
    QTest::newRow("no milliseconds")
        << withField(QStringLiteral("start"), QStringLiteral("2025-03-03T09:00:00"))
        << QStringLiteral("start is not written as");
    QTest::newRow("no start") << withField(QStringLiteral("start"), QString())
                              << QStringLiteral("start is not written as");
    QTest::newRow("before the years kept")
        << withField(QStringLiteral("start"), QStringLiteral("1752-12-31T00:00:00.000"))
        << QStringLiteral("start must lie in the years 1753 to 9999");
    // With count 0 a finish is required and may not lie before start.
    QTest::newRow("until without finish") << withField(QStringLiteral("finish"), QString())
                                          << QStringLiteral("finish is not a date and time");
    QTest::newRow("until before start")
        << withField(QStringLiteral("finish"), QStringLiteral("2025-03-02T23:59:59.999"))
        << QStringLiteral("finish lies before start");
}

// Any successful decode fails the row. A refusal must carry the common prefix and the row's
// reason.
void TestRecurrenceInfo::rejectsMalformedText() {
    QFETCH(QString, text);
    QFETCH(QString, reason);
    try {
        RecurrenceInfo::decode(text);
        QFAIL("accepted");
    } catch (const RecurrenceError& error) {
        QVERIFY2(error.message().startsWith(u"Invalid recurrence information: "),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
}

// Rows that must be refused without regard to the message: oversized input, 511 separators,
// numbers that overflow int, NUL characters in place of '=', a lone surrogate in place of every
// 'w', and a five-digit year.
void TestRecurrenceInfo::rejectsHostileText_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("a megabyte") << QString(1 << 20, u'x');
    QTest::newRow("only separators, just under the limit") << QString(511, u';');
    QTest::newRow("huge number") << withField(QStringLiteral("count"),
                                              QStringLiteral("99999999999999999999"));
    QTest::newRow("endless daily every 10^9 days")
        << withField(QStringLiteral("periodicity"), QStringLiteral("1000000000"));
    QTest::newRow("NUL characters") << QString(kValid).replace(u'=', QChar(0));
    QTest::newRow("lone surrogate") << QString(kValid).replace(u'w', QChar(0xD800));
    QTest::newRow("year 99999") << withField(QStringLiteral("start"),
                                             QStringLiteral("99999-03-03T09:00:00.000"));
}

// Only the exception type is checked; any other exception, or a normal return, fails the row.
void TestRecurrenceInfo::rejectsHostileText() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(RecurrenceError, RecurrenceInfo::decode(text));
}

void TestRecurrenceInfo::mutatedTextIsReadExactlyOrRefused() {
    // Whatever a damaged row holds: either it reads as information that writes the same text
    // back, or it is refused with a RecurrenceError.
    std::mt19937 random(4711);
    // The fixed seed keeps the counts of accepted and refused rows stable from run to run.
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // The alphabet holds only characters that appear in valid rows, so some edits still parse.
    static const QString kAlphabet = QStringLiteral("v0123456789-;=,.:T abcdefklmnoprstuwy");
    int accepted = 0;
    for (int n = 0; n < 20000; ++n) {
        QString text = randomInfo(random).encode();
        // Applies one to three edits, each a replace, insert or delete at one position. An insert
        // lands before an existing character and never at the end; the text is long enough that
        // three deletions cannot empty it.
        for (int edits = pick(1, 3); edits > 0; --edits) {
            const int position = pick(0, int(text.size()) - 1);
            const QChar c = kAlphabet[pick(0, int(kAlphabet.size()) - 1)];
            switch (pick(0, 2)) {
                case 0:
                    text[position] = c;
                    break;
                case 1:
                    text.insert(position, c);
                    break;
                default:
                    text.remove(position, 1);
                    break;
            }
        }
        try {
            const RecurrenceInfo decoded = RecurrenceInfo::decode(text);
            // A row that decodes must encode back to exactly the damaged text, so decode accepts
            // no second spelling of any value.
            QCOMPARE(decoded.encode(), text);
            ++accepted;
        } catch (const RecurrenceError&) {
        }
    }
    // Some edits (a digit for a digit) keep the text valid; make sure both paths ran.
    QVERIFY(accepted > 0);
    // Fewer than all 20000 accepted shows that the refusal path ran as well.
    QVERIFY(accepted < 20000);
}

void TestRecurrenceInfo::invalidInformationIsNotWritten_data() {
    QTest::addColumn<RecurrenceInfo>("info");

    // Each row starts from the decoded reference value and breaks one field; i is reset between
    // rows.
    const RecurrenceInfo valid = RecurrenceInfo::decode(kValid);
    RecurrenceInfo i = valid;
    i.recurrence = TcxRecurrence(4);
    QTest::newRow("kind out of range") << i;
    i = valid;
    i.dayType = TcxDayType(11);
    QTest::newRow("day type out of range") << i;
    i = valid;
    // 0x80 lies past the seven day bits, while 0x02 is Monday.
    i.occurDays = WeekDays::fromInt(0x80 | 0x02);
    QTest::newRow("a day bit that is no day") << i;
    i = valid;
    i.start = QDateTime();
    QTest::newRow("no start") << i;
    i = valid;
    i.recurrence = TcxRecurrence::cxreYearly;
    i.periodicity = 13;
    QTest::newRow("month 13") << i;
    i = valid;
    i.recurrence = TcxRecurrence::cxreDaily;
    i.periodicity = 1000;
    QTest::newRow("daily every 1000 days") << i;
}

// An invalid value must fail isValid, and encode must throw rather than write a row.
void TestRecurrenceInfo::invalidInformationIsNotWritten() {
    QFETCH(RecurrenceInfo, info);
    QVERIFY(!info.isValid());
    QVERIFY_THROWS_EXCEPTION(RecurrenceError, info.encode());
}

void TestRecurrenceInfo::dayTypeMasks_data() {
    QTest::addColumn<TcxDayType>("dayType");
    QTest::addColumn<int>("mask");

    // Bit 1 is Sunday and bit 64 is Saturday. Weekday is 62 (2+4+8+16+32, Monday to Friday) and
    // weekend is 65 (1+64). Day and every day both cover all 127.
    QTest::newRow("day") << TcxDayType::cxdtDay << 127;
    QTest::newRow("every day") << TcxDayType::cxdtEveryDay << 127;
    QTest::newRow("weekday") << TcxDayType::cxdtWeekDay << 62;
    QTest::newRow("weekend day") << TcxDayType::cxdtWeekEndDay << 65;
    QTest::newRow("Sunday") << TcxDayType::cxdtSunday << 1;
    QTest::newRow("Monday") << TcxDayType::cxdtMonday << 2;
    QTest::newRow("Tuesday") << TcxDayType::cxdtTuesday << 4;
    QTest::newRow("Wednesday") << TcxDayType::cxdtWednesday << 8;
    QTest::newRow("Thursday") << TcxDayType::cxdtThursday << 16;
    QTest::newRow("Friday") << TcxDayType::cxdtFriday << 32;
    QTest::newRow("Saturday") << TcxDayType::cxdtSaturday << 64;
}

void TestRecurrenceInfo::dayTypeMasks() {
    QFETCH(TcxDayType, dayType);
    QFETCH(int, mask);
    QCOMPARE(dayTypeMask(dayType), mask);
}

void TestRecurrenceInfo::masksToDayTypes_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<TcxDayType>("dayType");

    // The reverse mapping returns a single day for a single bit and a group for 62 or 65. 127
    // gives every day rather than day, and any other set, including 6 and 0, falls back to every
    // day.
    QTest::newRow("1") << 1 << TcxDayType::cxdtSunday;
    QTest::newRow("8") << 8 << TcxDayType::cxdtWednesday;
    QTest::newRow("64") << 64 << TcxDayType::cxdtSaturday;
    QTest::newRow("62") << 62 << TcxDayType::cxdtWeekDay;
    QTest::newRow("65") << 65 << TcxDayType::cxdtWeekEndDay;
    QTest::newRow("127") << 127 << TcxDayType::cxdtEveryDay;
    QTest::newRow("Monday and Tuesday") << 6 << TcxDayType::cxdtEveryDay;
    QTest::newRow("none") << 0 << TcxDayType::cxdtEveryDay;
}

void TestRecurrenceInfo::masksToDayTypes() {
    QFETCH(int, mask);
    QFETCH(TcxDayType, dayType);
    QCOMPARE(dayTypeFromMask(mask), dayType);
}

void TestRecurrenceInfo::weekDays() {
    // Qt numbers Monday as 1 through Sunday as 7, while the WeekDay set starts with Sunday.
    QCOMPARE(weekDayOf(Qt::Sunday), WeekDay::Sunday);
    QCOMPARE(weekDayOf(Qt::Monday), WeekDay::Monday);
    QCOMPARE(weekDayOf(Qt::Saturday), WeekDay::Saturday);
    // qtDayOfWeek must undo weekDayOf for all seven Qt day numbers.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        QCOMPARE(qtDayOfWeek(weekDayOf(day)), day);
    // The set maps to the calendar mask bit for bit, Sunday first.
    QCOMPARE((WeekDay::Sunday | WeekDay::Saturday).toInt(), kWeekEndDaysMask);
}

// Moving a series by days keeps a weekly series on the same days relative to its start.
void TestRecurrenceInfo::moveStart_data() {
    // Example: Monday and Wednesday moved by 1 day become Tuesday and Thursday. -8 is one week
    // plus one day back, so Sunday becomes Saturday, while 14 days leaves the mask unchanged. A
    // daily series keeps its mask.
    QTest::addColumn<TcxRecurrence>("recurrence");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("movedMask");
    const int monWed = int(WeekDay::Monday) | int(WeekDay::Wednesday);
    const int tueThu = int(WeekDay::Tuesday) | int(WeekDay::Thursday);
    QTest::newRow("weekly, a day later") << TcxRecurrence::cxreWeekly << 1 << monWed << tueThu;
    QTest::newRow("weekly, a day earlier") << TcxRecurrence::cxreWeekly << -1 << tueThu << monWed;
    QTest::newRow("weekly, Saturday wraps to Sunday")
        << TcxRecurrence::cxreWeekly << 1 << int(WeekDay::Saturday) << int(WeekDay::Sunday);
    QTest::newRow("weekly, Sunday back to Saturday")
        << TcxRecurrence::cxreWeekly << -8 << int(WeekDay::Sunday) << int(WeekDay::Saturday);
    QTest::newRow("weekly, whole weeks") << TcxRecurrence::cxreWeekly << 14 << monWed << monWed;
    QTest::newRow("daily keeps its mask") << TcxRecurrence::cxreDaily << 3 << monWed << monWed;
}

void TestRecurrenceInfo::moveStart() {
    QFETCH(TcxRecurrence, recurrence);
    QFETCH(int, days);
    QFETCH(int, mask);
    QFETCH(int, movedMask);
    RecurrenceInfo info;
    info.recurrence = recurrence;
    info.occurDays = WeekDays::fromInt(mask);
    info.start = QDateTime(QDate(2025, 3, 3), QTime(9, 0));
    // The new start is also 30 minutes later; the day shift comes only from the days argument,
    // while start takes the given time exactly.
    const QDateTime moved = info.start.addDays(days).addSecs(1800);
    info.moveStart(moved, days);
    QCOMPARE(info.start, moved);
    QCOMPARE(info.occurDays.toInt(), movedMask);
}

// Runs the tests without a GUI application. The moc include supplies the Q_OBJECT code for the
// class declared in this file.
QTEST_GUILESS_MAIN(TestRecurrenceInfo)
#include "tst_recurrenceinfo.moc"
