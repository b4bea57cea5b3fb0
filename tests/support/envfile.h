#pragma once

// The env files the test servers' scripts write: one NAME=value a line.
#include <QFile>
#include <QHash>
#include <QString>
#include <QTextStream>

#include <optional>

namespace testsupport {

// The values of the file, or none when it cannot be read.
inline std::optional<QHash<QString, QString>> readEnvFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QHash<QString, QString> values;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

}  // namespace testsupport
