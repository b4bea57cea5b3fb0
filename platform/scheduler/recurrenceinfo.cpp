/*
 * Converts recurrence rules between RecurrenceInfo and a one-line versioned text, and checks that
 * a rule describes a bounded series. encode() runs validate() first and then writes each value
 * after its key from the name tables. decode() refuses empty, overlong or unversioned text, splits
 * it into exactly ten ";"-separated fields, requires every key in its fixed place, parses each
 * value strictly and ends with validate(), so no invalid rule passes in either direction. The file
 * also maps between WeekDay bits, Qt day numbers and day-type masks. Every error goes through
 * fail(), which throws RecurrenceError with a message naming the field.
 */
#include "recurrenceinfo.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace scheduler {

namespace {

constexpr qsizetype kMaxTextLength = 512;

// Indexed by the TcxRecurrence value, so this order must match the enum's: parseName returns the
// index and decode casts it straight to the enum.
const std::array<QLatin1StringView, 4> kKindNames = {
    QLatin1StringView("daily"), QLatin1StringView("weekly"), QLatin1StringView("monthly"),
    QLatin1StringView("yearly")};

// Indexed by the TcxDayType value in the same way: index 0 is cxdtDay and index 10 is
// cxdtSaturday.
const std::array<QLatin1StringView, 11> kDayTypeNames = {
    QLatin1StringView("day"),        QLatin1StringView("everyDay"),  QLatin1StringView("weekDay"),
    QLatin1StringView("weekEndDay"), QLatin1StringView("sunday"),    QLatin1StringView("monday"),
    QLatin1StringView("tuesday"),    QLatin1StringView("wednesday"), QLatin1StringView("thursday"),
    QLatin1StringView("friday"),     QLatin1StringView("saturday")};

// Sunday first, in the order of the day bits.
const std::array<QLatin1StringView, 7> kDayNames = {
    QLatin1StringView("sun"), QLatin1StringView("mon"), QLatin1StringView("tue"),
    QLatin1StringView("wed"), QLatin1StringView("thu"), QLatin1StringView("fri"),
    QLatin1StringView("sat")};

// The one order of keys the text allows; encode's values and decode's values use the same index,
// and these nine keys plus the version make the ten fields.
const std::array<QLatin1StringView, 9> kKeys = {
    QLatin1StringView("kind"),      QLatin1StringView("periodicity"),
    QLatin1StringView("dayType"),   QLatin1StringView("dayNumber"),
    QLatin1StringView("occurDays"), QLatin1StringView("yearPeriodicity"),
    QLatin1StringView("count"),     QLatin1StringView("start"),
    QLatin1StringView("finish")};

const QLatin1StringView kVersion1("v1");
const QLatin1StringView kDateTimeFormat("yyyy-MM-ddTHH:mm:ss.zzz");

// Being [[noreturn]] lets parseName end after the call without returning a value.
[[noreturn]] void fail(const QString& reason) {
    throw RecurrenceError(QStringLiteral("Invalid recurrence information: %1.").arg(reason));
}

void checkRange(int value, int low, int high, QLatin1StringView field) {
    if (value < low || value > high)
        fail(QStringLiteral("%1 must lie between %2 and %3, not %4")
                 .arg(field)
                 .arg(low)
                 .arg(high)
                 .arg(value));
}

// A default-constructed QDateTime has an invalid date, so this is false for a null finish.
bool hasDateAndTime(const QDateTime& dateTime) {
    return dateTime.date().isValid() && dateTime.time().isValid();
}

void checkDateTime(const QDateTime& dateTime, QLatin1StringView field) {
    if (!hasDateAndTime(dateTime))
        fail(QStringLiteral("%1 is not a date and time").arg(field));
    // The year is read only after the date is known to be valid.
    const int year = dateTime.date().year();
    if (year < kMinYear || year > kMaxYear)
        fail(QStringLiteral("%1 must lie in the years %2 to %3")
                 .arg(field)
                 .arg(kMinYear)
                 .arg(kMaxYear));
}

// A missing date-time gives an empty value; decode reads an empty finish back as a null QDateTime,
// so the round trip keeps "no finish".
QString formatDateTime(const QDateTime& dateTime) {
    if (!hasDateAndTime(dateTime))
        return {};
    // Date and time separately: the text is the wall-clock time, whatever the local clock does.
    return dateTime.date().toString(u"yyyy-MM-dd") + u'T' +
           dateTime.time().toString(u"HH:mm:ss.zzz");
}

// A canonical decimal: digits only, no leading zero, no sign (count alone may be "-1").
int parseNumber(QStringView text, QLatin1StringView field) {
    // Tested before the digit loop, which would refuse the minus sign; decode accepts "-1" in any
    // numeric field, and validate then refuses it wherever the low bound is 1.
    if (text == u"-1")
        return -1;
    // At most six digits keep the value under 1,000,000, so the int cannot overflow; "0" alone
    // passes but "07" fails, so each number has a single text. Example: "12" becomes 0*10+1 = 1,
    // then 1*10+2 = 12.
    if (text.isEmpty() || text.size() > 6 || (text.size() > 1 && text.front() == u'0'))
        fail(QStringLiteral("%1 is not a number").arg(field));
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            fail(QStringLiteral("%1 is not a number").arg(field));
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Does no checking: it is only given slices that parseDateTime has already matched to digit
// positions, at most four long.
int parseDigits(QStringView text) {
    int value = 0;
    for (const QChar c : text)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

QDateTime parseDateTime(QStringView text, QLatin1StringView field) {
    // yyyy-MM-ddTHH:mm:ss.zzz, fixed width.
    static constexpr char16_t kShape[] = u"dddd-dd-ddTdd:dd:dd.ddd";
    // 'd' marks a digit position and every other character must match exactly; kLength is the
    // array size less its terminating null, 23.
    constexpr qsizetype kLength = std::size(kShape) - 1;
    bool shaped = text.size() == kLength;
    for (qsizetype i = 0; shaped && i < kLength; ++i) {
        const QChar c = text[i];
        shaped = kShape[i] == u'd' ? (c >= u'0' && c <= u'9') : c == QChar(kShape[i]);
    }
    if (!shaped)
        fail(QStringLiteral("%1 is not written as %2").arg(field, kDateTimeFormat));
    // Offsets follow the shape: year 0-3, month 5-6, day 8-9, hour 11-12, minute 14-15, second
    // 17-18, milliseconds 20-22. "2025-03-03T09:00:00.000" gives 2025, 3, 3 and 9, 0, 0, 0; digits
    // such as month 13 pass the shape test and are refused by the validity check below.
    const QDate date(parseDigits(text.sliced(0, 4)), parseDigits(text.sliced(5, 2)),
                     parseDigits(text.sliced(8, 2)));
    const QTime time(parseDigits(text.sliced(11, 2)), parseDigits(text.sliced(14, 2)),
                     parseDigits(text.sliced(17, 2)), parseDigits(text.sliced(20, 3)));
    if (!date.isValid() || !time.isValid())
        fail(QStringLiteral("%1 is not a date and time").arg(field));
    return QDateTime(date, time);
}

// Exact, case-sensitive match by linear search over at most eleven names.
template <size_t N>
int parseName(QStringView text, const std::array<QLatin1StringView, N>& names,
              QLatin1StringView field) {
    for (size_t i = 0; i < N; ++i) {
        if (text == names[i])
            return int(i);
    }
    fail(QStringLiteral("%1 is not one of the known values").arg(field));
}

WeekDays parseDays(QStringView text) {
    WeekDays days;
    // An empty value is the empty set, the text encode writes when no day is set.
    if (text.isEmpty())
        return days;
    // Starting at -1 lets Sunday (index 0) come first. "mon,wed" gives indices 1 then 3, bits
    // 0x02|0x08 = 0x0A; "wed,mon" and "mon,mon" fail the order test, and "mon," fails because its
    // empty last name is no day.
    int lastIndex = -1;
    qsizetype from = 0;
    for (;;) {
        const qsizetype comma = text.indexOf(u',', from);
        const QStringView name = text.sliced(from, (comma < 0 ? text.size() : comma) - from);
        const int index = parseName(name, kDayNames, QLatin1StringView("occurDays"));
        // Strictly in week order, each day once, so that every set has one text.
        if (index <= lastIndex)
            fail(QStringLiteral("occurDays must name each day once, Sunday first"));
        lastIndex = index;
        days |= WeekDay(1 << index);
        if (comma < 0)
            break;
        from = comma + 1;
    }
    return days;
}

}  // namespace

// Qt numbers Monday 1 to Sunday 7; modulo 7 turns Sunday into 0, giving bit 0x01, while Monday 1
// gives 0x02. Arguments outside 1..7 are not checked.
WeekDay weekDayOf(int qtDayOfWeek) {
    return WeekDay(1 << (qtDayOfWeek % 7));
}

// Sunday's bit 0 maps back to Qt's 7; a value that is not exactly one day bit, such as a
// combination or no bit, gives 0.
int qtDayOfWeek(WeekDay day) {
    for (int i = 0; i < 7; ++i) {
        if (int(day) == 1 << i)
            return i == 0 ? 7 : i;
    }
    return 0;
}

// The default case covers cxdtSunday to cxdtSaturday: cxdtSunday gives 1 << 0 = 0x01 and
// cxdtMonday 1 << 1 = 0x02, the same bits as WeekDay.
int dayTypeMask(TcxDayType type) {
    switch (type) {
        case TcxDayType::cxdtDay:
        case TcxDayType::cxdtEveryDay:
            return kAllDaysMask;
        case TcxDayType::cxdtWeekDay:
            return kWeekDaysMask;
        case TcxDayType::cxdtWeekEndDay:
            return kWeekEndDaysMask;
        default:
            return 1 << (int(type) - int(TcxDayType::cxdtSunday));
    }
}

// Single-day masks are tried first; the weekday and weekend masks hold several bits and cannot
// match them. Any other mask, including 0 and 0x7F, gives cxdtEveryDay, so cxdtDay never comes
// back from here.
TcxDayType dayTypeFromMask(int mask) {
    for (int i = 0; i < 7; ++i) {
        if (mask == 1 << i)
            return TcxDayType(int(TcxDayType::cxdtSunday) + i);
    }
    if (mask == kWeekDaysMask)
        return TcxDayType::cxdtWeekDay;
    if (mask == kWeekEndDaysMask)
        return TcxDayType::cxdtWeekEndDay;
    return TcxDayType::cxdtEveryDay;
}

bool RecurrenceInfo::operator==(const RecurrenceInfo& other) const {
    // Comparing date and time of day separately ignores the time spec, so two values with the same
    // wall-clock reading are equal.
    const auto sameWallTime = [](const QDateTime& a, const QDateTime& b) {
        return a.date() == b.date() && a.time() == b.time();
    };
    return recurrence == other.recurrence && periodicity == other.periodicity &&
           dayType == other.dayType && dayNumber == other.dayNumber &&
           occurDays == other.occurDays && yearPeriodicity == other.yearPeriodicity &&
           count == other.count && sameWallTime(start, other.start) &&
           sameWallTime(finish, other.finish);
}

void RecurrenceInfo::validate() const {
    const int kind = int(recurrence);
    // The kind is range-checked first because it indexes kMaxPeriodicity on the next lines.
    checkRange(kind, 0, 3, QLatin1StringView("kind"));
    // For yearly series periodicity is the month, hence 12.
    static constexpr std::array<int, 4> kMaxPeriodicity = {
        kMaxDailyPeriodicity, kMaxWeeklyPeriodicity, kMaxMonthlyPeriodicity, 12};
    checkRange(periodicity, 1, kMaxPeriodicity[size_t(kind)], QLatin1StringView("periodicity"));
    checkRange(int(dayType), 0, int(TcxDayType::cxdtSaturday), QLatin1StringView("dayType"));
    // With cxdtDay the number is a day of the month (1..31); otherwise it is an ordinal, 1 to
    // kLastDayNumber.
    checkRange(dayNumber, 1, dayType == TcxDayType::cxdtDay ? 31 : kLastDayNumber,
               QLatin1StringView("dayNumber"));
    // Catches bits above Saturday's, 0x80 and higher.
    if (occurDays.toInt() & ~kAllDaysMask)
        fail(QStringLiteral("occurDays holds bits that are no day"));
    if (recurrence == TcxRecurrence::cxreWeekly && !occurDays)
        fail(QStringLiteral("a weekly series needs at least one day in occurDays"));
    checkRange(yearPeriodicity, 1, kMaxYearPeriodicity, QLatin1StringView("yearPeriodicity"));
    checkRange(count, -1, kMaxCount, QLatin1StringView("count"));
    checkDateTime(start, QLatin1StringView("start"));
    // A finish is required for count 0 (ending by date) and checked whenever one is present;
    // endless and counted series may have none.
    if (count == 0 || !finish.isNull())
        checkDateTime(finish, QLatin1StringView("finish"));
    // Only dates are compared, so a finish earlier in the day of start is accepted.
    if (count == 0 && finish.date() < start.date())
        fail(QStringLiteral("finish lies before start"));
}

bool RecurrenceInfo::isValid() const {
    try {
        validate();
        return true;
    } catch (const RecurrenceError&) {
        return false;
    }
}

// The text form, version 1. One line of fields separated by ";", in this order and no other,
// each but the first written as name=value:
//
//   v1;kind=K;periodicity=N;dayType=T;dayNumber=N;occurDays=D;yearPeriodicity=N;count=N;
//   start=S;finish=F
//
//   K  daily | weekly | monthly | yearly
//   T  day | everyDay | weekDay | weekEndDay | sunday | monday | tuesday | wednesday |
//      thursday | friday | saturday
//   D  the days of the set as sun, mon, tue, wed, thu, fri, sat, in that order, joined by ","
//      (empty for no day)
//   N  a decimal without sign or leading zero; count may also be -1
//   S  the wall-clock date and time, yyyy-MM-ddTHH:mm:ss.zzz (always 23 characters)
//   F  as S, or empty when there is no finish
//
// Example: v1;kind=weekly;periodicity=2;dayType=day;dayNumber=1;occurDays=mon,wed;
//          yearPeriodicity=1;count=0;start=2025-03-03T09:00:00.000;finish=2025-06-30T00:00:00.000
//
// Every valid RecurrenceInfo has exactly one text and the reader accepts nothing but such texts,
// so writing after reading gives the same text back. A later version starts with another "vN";
// the reader then dispatches on it. Texts longer than 512 characters are refused unread.
void RecurrenceInfo::moveStart(const QDateTime& newStart, qint64 days) {
    start = newStart;
    // Normalises the day offset to 0..6 even when negative: days = -1 gives -1 % 7 = -1, then (-1
    // + 7) % 7 = 6. The new start is stored for every kind, but only a weekly series changes its
    // days.
    const int shift = int(((days % 7) + 7) % 7);
    if (recurrence != TcxRecurrence::cxreWeekly || shift == 0)
        return;
    const int mask = occurDays.toInt();
    int moved = 0;
    // Rotates each day bit forward by the shift, wrapping past Saturday. With a shift of 2, Monday
    // (bit 1) becomes Wednesday (bit 3) and Friday (bit 5) becomes (5 + 2) % 7 = 0, Sunday.
    for (int bit = 0; bit < 7; ++bit) {
        if (mask & (1 << bit))
            moved |= 1 << ((bit + shift) % 7);
    }
    occurDays = WeekDays::fromInt(moved);
}

QString RecurrenceInfo::encode() const {
    // Validating first makes encode throw rather than write a text that decode would refuse, and
    // it keeps the enum values within the name tables indexed below.
    validate();
    QStringList days;
    // Days go out in bit order, Sunday first, the only order parseDays accepts.
    for (int i = 0; i < 7; ++i) {
        if (occurDays.toInt() & (1 << i))
            days.append(kDayNames[size_t(i)]);
    }
    const QString values[] = {kKindNames[size_t(recurrence)],
                              QString::number(periodicity),
                              kDayTypeNames[size_t(dayType)],
                              QString::number(dayNumber),
                              days.join(u','),
                              QString::number(yearPeriodicity),
                              QString::number(count),
                              formatDateTime(start),
                              formatDateTime(finish)};
    QString text = kVersion1;
    for (size_t i = 0; i < std::size(values); ++i) {
        text += u';';
        text += kKeys[i];
        text += u'=';
        text += values[i];
    }
    return text;
}

RecurrenceInfo RecurrenceInfo::decode(QStringView text) {
    if (text.isEmpty())
        fail(QStringLiteral("the text is empty"));
    // The length is checked before any search, so an oversized text is never scanned.
    if (text.size() > kMaxTextLength)
        fail(QStringLiteral("the text is longer than %1 characters").arg(kMaxTextLength));

    // Everything before the first ";" is the version; a text without ";" is all version.
    const qsizetype versionEnd = text.indexOf(u';');
    const QStringView version = text.first(versionEnd < 0 ? text.size() : versionEnd);
    if (version != kVersion1) {
        // A token shaped like "v" plus one to five digits is reported as an unsupported version;
        // anything else as having no version.
        const bool looksVersioned = version.size() >= 2 && version.size() <= 6 &&
                                    version.front() == u'v' &&
                                    std::all_of(version.begin() + 1, version.end(),
                                                [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (looksVersioned)
            fail(QStringLiteral("version %1 is not supported").arg(version.sliced(1)));
        fail(QStringLiteral("the text does not start with a version"));
    }

    constexpr size_t kFieldCount = std::size(kKeys) + 1;
    std::array<QStringView, kFieldCount> fields;
    size_t fieldCount = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype semicolon = text.indexOf(u';', from);
        // The count is checked before storing, so an eleventh field fails at once instead of
        // writing past the array; splitting therefore stops after at most eleven searches.
        if (fieldCount == kFieldCount)
            fail(QStringLiteral("the text has more than %1 fields").arg(kFieldCount));
        fields[fieldCount++] = text.sliced(from, (semicolon < 0 ? text.size() : semicolon) - from);
        if (semicolon < 0)
            break;
        from = semicolon + 1;
    }
    if (fieldCount != kFieldCount)
        fail(QStringLiteral("the text has %1 fields instead of %2")
                 .arg(fieldCount)
                 .arg(kFieldCount));

    std::array<QStringView, std::size(kKeys)> values;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const QStringView field = fields[i + 1];
        const qsizetype keyLength = kKeys[i].size();
        // A field holding only "key=" passes here with an empty value; only occurDays and finish
        // accept that, and the other parsers refuse it. The error counts fields from 1, the
        // version being field 1.
        if (field.size() <= keyLength || !field.startsWith(kKeys[i]) || field[keyLength] != u'=')
            fail(QStringLiteral("field %1 must be %2=...").arg(i + 2).arg(kKeys[i]));
        values[i] = field.sliced(keyLength + 1);
    }

    // Starts from the defaults, but every field is overwritten except finish, which stays null
    // when its value is empty.
    RecurrenceInfo info;
    // parseName only returns indices within the table, so the cast yields a declared enum value.
    info.recurrence = TcxRecurrence(parseName(values[0], kKindNames, kKeys[0]));
    info.periodicity = parseNumber(values[1], kKeys[1]);
    info.dayType = TcxDayType(parseName(values[2], kDayTypeNames, kKeys[2]));
    info.dayNumber = parseNumber(values[3], kKeys[3]);
    info.occurDays = parseDays(values[4]);
    info.yearPeriodicity = parseNumber(values[5], kKeys[5]);
    info.count = parseNumber(values[6], kKeys[6]);
    info.start = parseDateTime(values[7], kKeys[7]);
    if (!values[8].isEmpty())
        info.finish = parseDateTime(values[8], kKeys[8]);
    // The parsers check only the form; ranges and rules across fields, such as a weekly series
    // needing a day, are left to validate.
    info.validate();
    return info;
}

}  // namespace scheduler
