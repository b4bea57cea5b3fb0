#pragma once

#include <QList>
#include <QString>

namespace db {
class DataSet;
}
namespace scheduler {
class EventLabels;
}

// The labels shared by all users: the label table is the source of the scheduler's label list.
namespace labelcolors {

// A caption the user changed, for the label of this colour.
struct CaptionEdit {
    int color = 0;
    QString text;
};

// Rebuilds `labels` from the rows of `labelsDataSet` (the entry for no label stays first); when
// the table is empty it is filled with the list's own labels instead, and the list kept.
void ApplyLabelColors(db::DataSet& labelsDataSet, scheduler::EventLabels& labels);

// Writes each changed caption, trimmed, to the row of its colour (a new row with that colour when
// another workstation removed it). A row another workstation changed meanwhile is not written;
// the user is told once and the dataset reopened. Returns the number of captions not written.
int SaveCaptions(db::DataSet& labelsDataSet, const QString& textFieldName,
                 const QString& keyFieldName, const QList<CaptionEdit>& edits);

}  // namespace labelcolors
