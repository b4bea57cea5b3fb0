/*
 * Builds the fixed English sentence for a series. recurrenceDescription validates the information
 * first. pattern() turns the kind, interval and day fields into the leading phrase, capitalised()
 * raises its first letter, and range() adds the start and the end. The name tables are indexed
 * straight from the information's fields, so the validation runs before any lookup. Yearly rules
 * keep their month in periodicity and their year interval in yearPeriodicity.
 */
#include "recurrencedescription.h"

#include <QStringList>

#include <array>

namespace scheduler {

namespace {

// Sunday first, as the day bits.
const std::array<QLatin1StringView, 7> kDayNames = {
    QLatin1StringView("Sunday"),    QLatin1StringView("Monday"),   QLatin1StringView("Tuesday"),
    QLatin1StringView("Wednesday"), QLatin1StringView("Thursday"), QLatin1StringView("Friday"),
    QLatin1StringView("Saturday")};

// Indexed by month minus one, for dates and for yearly rules alike.
const std::array<QLatin1StringView, 12> kMonthNames = {
    QLatin1StringView("January"), QLatin1StringView("February"), QLatin1StringView("March"),
    QLatin1StringView("April"),   QLatin1StringView("May"),      QLatin1StringView("June"),
    QLatin1StringView("July"),    QLatin1StringView("August"),   QLatin1StringView("September"),
    QLatin1StringView("October"), QLatin1StringView("November"), QLatin1StringView("December")};

// Indexed by dayNumber minus one, so the fifth entry makes dayNumber 5 read as "last".
const std::array<QLatin1StringView, 5> kOrdinals = {
    QLatin1StringView("first"), QLatin1StringView("second"), QLatin1StringView("third"),
    QLatin1StringView("fourth"), QLatin1StringView("last")};

// Three items Monday, Wednesday, Friday give "Monday, Wednesday and Friday". One item comes back
// as it is, and an empty list gives an empty text.
QString joinAsList(const QStringList& items) {
    if (items.size() <= 1)
        return items.join(QString());
    return items.first(items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           items.last();
}

// Day, English month name and year, as "3 March 2025", whatever the locale.
QString formatDate(QDate date) {
    return QStringLiteral("%1 %2 %3")
        .arg(date.day())
        .arg(kMonthNames[size_t(date.month() - 1)])
        .arg(date.year());
}

// every(1, "week") gives "every week" and every(2, "week") gives "every 2 weeks"; the plural only
// appends an s.
QString every(int n, QLatin1StringView unit) {
    return n == 1 ? QStringLiteral("every %1").arg(unit)
                  : QStringLiteral("every %1 %2s").arg(n).arg(unit);
}

// cxdtDay and cxdtEveryDay both read "day". Every other value is one weekday, counted from
// cxdtSunday, so cxdtSunday + 1 gives kDayNames[1], "Monday".
QString dayTypeName(TcxDayType type) {
    switch (type) {
        case TcxDayType::cxdtDay:
        case TcxDayType::cxdtEveryDay:
            return QStringLiteral("day");
        case TcxDayType::cxdtWeekDay:
            return QStringLiteral("weekday");
        case TcxDayType::cxdtWeekEndDay:
            return QStringLiteral("weekend day");
        default:
            return kDayNames[size_t(int(type) - int(TcxDayType::cxdtSunday))];
    }
}

// "the first Monday", "the last weekday".
QString nthDay(const RecurrenceInfo& info) {
    return QStringLiteral("the %1 %2")
        .arg(kOrdinals[size_t(info.dayNumber - 1)], dayTypeName(info.dayType));
}

QString capitalised(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString pattern(const RecurrenceInfo& info, Qt::DayOfWeek weekStart) {
    switch (info.recurrence) {
        case TcxRecurrence::cxreDaily:
            if (info.dayType == TcxDayType::cxdtWeekDay)
                return QStringLiteral("every weekday");
            return every(info.periodicity, QLatin1StringView("day"));
        case TcxRecurrence::cxreWeekly: {
            QStringList days;
            for (int i = 0; i < 7; ++i) {
                // Qt numbers Monday 1 to Sunday 7, and the modulo turns Sunday into bit 0. With
                // weekStart Monday the bits run 1 to 6 and then 0, so bits 1 and 3 list "Monday
                // and Wednesday".
                const int bit = (int(weekStart) + i) % 7;
                if (info.occurDays.toInt() & (1 << bit))
                    days.append(kDayNames[size_t(bit)]);
            }
            return QStringLiteral("%1 on %2")
                .arg(every(info.periodicity, QLatin1StringView("week")), joinAsList(days));
        }
        case TcxRecurrence::cxreMonthly:
            // A day-number rule reads as "day 15 of every month"; any other day type goes through
            // nthDay.
            if (info.dayType == TcxDayType::cxdtDay)
                return QStringLiteral("day %1 of %2")
                    .arg(info.dayNumber)
                    .arg(every(info.periodicity, QLatin1StringView("month")));
            return QStringLiteral("%1 of %2")
                .arg(nthDay(info), every(info.periodicity, QLatin1StringView("month")));
        case TcxRecurrence::cxreYearly: {
            const QLatin1StringView month = kMonthNames[size_t(info.periodicity - 1)];
            const QString when = info.dayType == TcxDayType::cxdtDay
                                     ? QStringLiteral("%1 %2").arg(info.dayNumber).arg(month)
                                     : QStringLiteral("%1 of %2").arg(nthDay(info), month);
            return QStringLiteral("%1 on %2")
                .arg(every(info.yearPeriodicity, QLatin1StringView("year")), when);
        }
    }
    return {};
}

// A count of 0 ends at finish's date, and a positive count gives the number of occurrences. A
// negative count adds nothing, leaving only the start.
QString range(const RecurrenceInfo& info) {
    QString text = QStringLiteral("from %1").arg(formatDate(info.start.date()));
    if (info.count == 0)
        text += QStringLiteral(" until %1").arg(formatDate(info.finish.date()));
    else if (info.count == 1)
        text += QStringLiteral(" for 1 occurrence");
    else if (info.count > 1)
        text += QStringLiteral(" for %1 occurrences").arg(info.count);
    return text;
}

}  // namespace

QString recurrenceDescription(const RecurrenceInfo& info, Qt::DayOfWeek weekStart) {
    info.validate();
    return capitalised(pattern(info, weekStart)) + QStringLiteral(", ") + range(info);
}

}  // namespace scheduler
