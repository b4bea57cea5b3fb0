#pragma once

namespace db {
class Connection;
}

// Fills "RecurrenceEnd" for the stored recurrence patterns that have none, through the
// program's occurrence calculator (the end cannot be computed in SQL). Reads and writes in
// batches of bounded size, each in its own transaction, so that a large table neither holds
// every pattern in memory nor one long transaction. A pattern whose series is endless or whose
// recurrence information cannot be read keeps NULL, which the loading procedure treats as live.
class RecurrenceEndUpdate {
public:
    static constexpr int kBatchSize = 500;

    // Returns the number of patterns given an end. Database errors propagate (the batch being
    // written is rolled back).
    static int run(db::Connection& connection, int batchSize = kBatchSize);
};
