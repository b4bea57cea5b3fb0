/*
 * Builds each entry as a list of lines (a separator, the time stamp from the injected clock or the
 * local time, the function name, then the message split at line breaks) and appends them to the
 * file, each ending in CR LF.
 */
#include "errorlogging.h"

#include <QFile>
#include <QStringList>

#include <utility>

TErrorLogging::TErrorLogging(Clock clock) : clock_(std::move(clock)) {}

QDateTime TErrorLogging::now() const {
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

void TErrorLogging::WriteLog(const QString& fileName, const QString& message,
                             const QString& functionName) const {
    if (fileName.isEmpty())
        return;
    QString body = QStringLiteral("\tErrorMsg: ") + message + QStringLiteral("\n\n");
    // CR LF is reduced to LF before the split, so no stray CR is left inside a line. For "a\r\nb",
    // the split gives "\tErrorMsg: a", "b", "", "". Dropping the last item keeps one blank line to
    // close the entry.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines{
        QString(94, QLatin1Char('-')),
        QStringLiteral("New Log at ") + now().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss zzz")),
        QStringLiteral("\tFunction: ") + functionName,
    };
    lines << body.split(QLatin1Char('\n'));
    lines.removeLast();  // the text after the last line break is empty

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    for (const QString& line : std::as_const(lines)) {
        const QByteArray bytes = line.toUtf8() + QByteArrayLiteral("\r\n");
        if (file.write(bytes) != bytes.size() || !file.flush())
            return;
    }
}
