#pragma once

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <vector>

class TPlannerSecurityManager;

namespace db {
class DataSet;
}

// The rules of the resources editor over the resources dataset in batch mode: new rows, names,
// order, pictures and colours change only the dataset's cache; save writes the pending rows one
// by one and keeps the per-resource permissions in step with what was written.
class ResourcesEditor {
public:
    // Colours offered for resources (blue in the high byte, red in the low byte), in list order.
    static constexpr std::array<int, 12> kCustomColors{14024703, 16777215, 12381397, 15128783,
                                                       14076899, 13752001, 11456762, 13224175,
                                                       13359312, 15527080, 15521245, 15132390};
    // The longest resource name: the permissions named after a resource ("Reminders of " and
    // the name) must fit the 50 characters of the permissions catalogue.
    static int maxNameLength();
    // A stored picture larger than this would slow every workstation's loading of resources.
    static constexpr qsizetype kMaxPictureBytes = qsizetype{1024} * 1024;

    // `permissions` may be null: then no permission is maintained.
    ResourcesEditor(db::DataSet* resources, TPlannerSecurityManager* permissions);

    db::DataSet* dataSet() const { return resources_; }

    // "Untitled resource", else "Untitled resource 2", 3, ...: the first not among `names`
    // (compared trimmed and regardless of case, as the permissions named after them are).
    static QString newResourceName(const QStringList& names);
    // The names of every row, as shown.
    QStringList names() const;

    // Appends a resource with a free name, the next order and a colour from the list.
    void newResource();
    // Asks "Delete record?" and removes the current row from the cache; false when there is none
    // or the user declines. A resource with events asks instead, naming how many, whether they
    // move to another resource (picked from a list) or are deleted with it; save() does that in
    // the transaction that deletes the resource, so no event is left on a deleted resource.
    bool deleteResource();
    // Swaps the order of the current row with the next (or previous) one, wrapping at the ends.
    void moveResource(bool down);
    // The error text when `name` (trimmed) is empty, too long, or another row than `row` (a
    // position in the dataset's view) has it already, in any case: the database tells the
    // resources' permissions apart regardless of case. Empty when it may be used.
    QString validateName(int row, const QString& name) const;
    // Stores the picture in the file as BMP data in the current row; on a file that cannot be
    // read or a picture too large the user is told and false returned, the row unchanged.
    bool loadImage(const QString& fileName);
    // Stores a picture as BMP data in the current row, with the same size check; `source` names
    // it in a message.
    bool setImage(const QImage& image, const QString& source);
    void clearImage();
    void setColor(int color);

    // Writes every pending row; a row another workstation changed meanwhile stays unwritten and
    // the user is told once. Returns the number of rows refused. Other database errors stop the
    // writing and propagate; rows written until then stay written.
    int save();
    // Drops every change of the cache.
    void cancel();

    // "32 x 32" gives 32; 0 for a text without leading digits.
    static int sizeOfItem(const QString& item);

private:
    // What becomes of a deleted resource's events: moved to `target`, or deleted with it.
    struct EventsFate {
        bool move = false;
        int target = 0;
    };
    struct Resource {
        int id = 0;
        QString name;
    };

    void postIfEditing();
    // The resource's events a user sees (deleted occurrences of a series are not counted).
    int eventCount(int resourceId) const;
    // Asks what to do with `count` events of the resource; none when the user cancels.
    std::optional<EventsFate> askEventsFate(const QString& name, int count,
                                            const std::vector<Resource>& targets) const;
    // The fate of a deletion about to be written: the one chosen at the deletion unless the
    // resource chosen to take the events is gone; else asked now when events have come since.
    std::optional<EventsFate> fateOfDeletion(int resourceId, const QString& name,
                                             const QSet<int>& deleting) const;
    void applyEventsFate(int resourceId, const EventsFate& fate);

    db::DataSet* resources_;
    TPlannerSecurityManager* permissions_;
    // By resource ID, for the deletions not written yet.
    std::map<int, EventsFate> eventsFates_;
};
