/*
 * Keeps the scheduler's label list and the shared label table in step. ApplyLabelColors copies the
 * table into the list, or seeds an empty table from the list. SaveCaptions writes edited captions
 * back row by row, skipping rows that hit a concurrency conflict.
 */
#include "labelcolors.h"

#include "common/datasetguards.h"
#include "common/raiibeginupdate.h"
#include "common/variants.h"
#include "platform/db/dataset.h"
#include "platform/scheduler/eventlabels.h"
#include "platform/ui/promptservice.h"

namespace labelcolors {

namespace {
const QString kColor = QStringLiteral("Color");
const QString kLabel = QStringLiteral("Label");
}  // namespace

void ApplyLabelColors(db::DataSet& labelsDataSet, scheduler::EventLabels& labels) {
    RaiiBeginUpdate<scheduler::EventLabels> bracket(&labels);
    if (!labelsDataSet.isEmpty()) {
        labels.clear();
        RaiiDisableControls controls(&labelsDataSet);
        for (labelsDataSet.first(); !labelsDataSet.eof(); labelsDataSet.next())
            labels.add(VariantToInt(labelsDataSet.fieldByName(kColor).value()),
                       labelsDataSet.fieldByName(kLabel).asString());
        return;
    }
    // The table starts out with the list's own labels.
    for (int i = 1; i < labels.count(); ++i) {
        labelsDataSet.append();
        labelsDataSet.fieldByName(kColor).setValue(labels.at(i).color);
        labelsDataSet.fieldByName(kLabel).setValue(labels.at(i).caption);
        labelsDataSet.post();
    }
}

int SaveCaptions(db::DataSet& labelsDataSet, const QString& textFieldName,
                 const QString& keyFieldName, const QList<CaptionEdit>& edits) {
    int failed = 0;
    {
        RaiiDisableControls controls(&labelsDataSet);
        for (const CaptionEdit& edit : edits) {
            // The row is found by colour, which is why the dialog tags each edit with it.
            if (labelsDataSet.locate(keyFieldName, edit.color)) {
                labelsDataSet.edit();
            } else {
                // Removed elsewhere meanwhile: the row comes back with its colour, which the
                // table requires.
                labelsDataSet.append();
                labelsDataSet.fieldByName(keyFieldName).setValue(edit.color);
            }
            labelsDataSet.fieldByName(textFieldName).setValue(edit.text.trimmed());
            try {
                labelsDataSet.post();
            } catch (const DatabaseError& error) {
                // Only concurrency conflicts are counted; cancel() drops the unposted change so
                // the next edit starts clean. Any other error propagates.
                if (!error.isConcurrencyViolation())
                    throw;
                ++failed;
                labelsDataSet.cancel();
            }
        }
    }
    // One warning covers all failures; close and open reload the rows with the other user's
    // values.
    if (failed > 0) {
        ui::PromptService::warning(QStringLiteral(
            "Some labels have been changed by another user. These labels could not be saved."));
        labelsDataSet.close();
        labelsDataSet.open();
    }
    return failed;
}

}  // namespace labelcolors
