#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Appends diagnostic entries to a plain-text log file. Writing never fails for the caller: an
// entry that cannot be written is lost without a message.
class TErrorLogging {
public:
    using Clock = std::function<QDateTime()>;

    // The clock stamps each entry; the default is the local time now.
    explicit TErrorLogging(Clock clock = {});

    // Appends one entry: a line of hyphens, "New Log at " with the time, the function name and
    // the message. Lines end with CR LF, also inside the message; each line is flushed as it is
    // written. An empty file name writes nothing.
    void WriteLog(const QString& fileName, const QString& message,
                  const QString& functionName) const;

    QDateTime now() const;

private:
    Clock clock_;
};
