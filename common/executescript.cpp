/*
 * Splits script lines into batches at GO lines and runs each batch on the connection in order,
 * swallowing DatabaseError so one failing batch does not stop the rest.
 */
#include "executescript.h"

#include "platform/db/connection.h"

QStringList SplitScriptBatches(const QStringList& lines) {
    QStringList batches;
    QStringList batch;
    for (const QString& line : lines) {
        // A GO line closes the current batch. A leading GO or repeated GO lines produce no empty
        // batch, so the lines a, GO, GO, b give two batches.
        if (line.trimmed().compare(u"GO", Qt::CaseInsensitive) == 0) {
            if (!batch.isEmpty())
                batches << batch.join(u'\n');
            batch.clear();
        } else {
            batch << line;
        }
    }
    if (!batch.isEmpty())
        batches << batch.join(u'\n');
    return batches;
}

void ExecuteScript(db::Connection& connection, const QStringList& lines) {
    for (const QString& batch : SplitScriptBatches(lines)) {
        try {
            connection.executeBatch(batch, QStringLiteral("ExecuteScript"));
        } catch (const DatabaseError&) {
            // A failing batch is skipped; later batches must not depend on it.
        }
    }
}
