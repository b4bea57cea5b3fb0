#pragma once

namespace db {

// Makes SQLite's file locks in this process belong to one open file description per file
// instead of to the process. A process's record locks on a file are all dropped when it closes
// any descriptor of that file, and code beside SQLite (a file dialog guessing a file's type, a
// check of the header) may open and close the database file; the locks of the description
// survive that, so another copy of the program never takes the file as unused and deletes its
// write-ahead log. Other processes see the same conflicting locks as before. Called before
// SQLite opens a file; where the kernel has no such locks, SQLite keeps the process's.
void holdSqliteLocksPerFile();

}  // namespace db
