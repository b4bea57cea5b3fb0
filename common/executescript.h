#pragma once

#include <QStringList>

namespace db {
class Connection;
}

// Runs a script written in batches separated by lines that read "GO" (any case, blanks around
// allowed). Each non-empty batch is executed as one command; a failing batch is skipped.
void ExecuteScript(db::Connection& connection, const QStringList& lines);

// The batches ExecuteScript would run, in order.
QStringList SplitScriptBatches(const QStringList& lines);
