#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace exchange {

// What the sync settings dialog shows for the two week settings, and the settings its choice
// gives back. A negative number of weeks means no limit.
struct SyncWindowChoice {
    bool all = false;  // "Synchronize all appointments."
    QString past;
    QString future;

    // The dialog's state for the stored settings.
    static SyncWindowChoice fromWeeks(int pastWeeks, int futureWeeks);
    // The settings to store: -1/-1 for all; a box that holds no whole number gives -1.
    std::pair<int, int> toWeeks() const;
    // What the boxes offer.
    static QStringList offered();
    // What may be typed into a box: digits only, or the word All.
    static QString pattern();
};

}  // namespace exchange
