/*
 * Turns the two stored week limits into the texts of the dialog's boxes and back again, with any
 * negative number meaning no limit and shown as All.
 */
#include "syncwindowchoice.h"

namespace exchange {

namespace {

const QString kAll = QStringLiteral("All");

QString weeksText(int weeks) {
    return weeks < 0 ? kAll : QString::number(weeks);
}

// "All", an empty box and a number too large to hold all mean no limit.
int weeksValue(const QString& text) {
    bool ok = false;
    const int weeks = text.trimmed().toInt(&ok);
    return ok && weeks >= 0 ? weeks : -1;
}

}  // namespace

SyncWindowChoice SyncWindowChoice::fromWeeks(int pastWeeks, int futureWeeks) {
    SyncWindowChoice choice;
    // The all flag is set only when both limits are unlimited, and past then shows 4:
    // fromWeeks(-1, -1) gives all true, past "4" and future "All".
    choice.all = pastWeeks < 0 && futureWeeks < 0;
    choice.past = choice.all ? QStringLiteral("4") : weeksText(pastWeeks);
    choice.future = weeksText(futureWeeks);
    return choice;
}

std::pair<int, int> SyncWindowChoice::toWeeks() const {
    // While all is set, the texts in the boxes are ignored.
    if (all)
        return {-1, -1};
    return {weeksValue(past), weeksValue(future)};
}

QStringList SyncWindowChoice::offered() {
    return {kAll,
            QStringLiteral("0"),
            QStringLiteral("1"),
            QStringLiteral("2"),
            QStringLiteral("4"),
            QStringLiteral("12"),
            QStringLiteral("26"),
            QStringLiteral("52")};
}

QString SyncWindowChoice::pattern() {
    return QStringLiteral("\\d*|All");
}

}  // namespace exchange
