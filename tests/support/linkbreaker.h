#pragma once

#include "platform/db/connectionsettings.h"

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Cuts a test database off from the connections open on it, and brings it back: the throwaway
// PostgreSQL server is paused and resumed through scripts/pgserver, an SQLite file (with its
// write-ahead log) is moved away and back. A cut database is restored on destruction.
class LinkBreaker {
public:
    explicit LinkBreaker(const db::ConnectionSettings& settings);
    ~LinkBreaker();
    LinkBreaker(const LinkBreaker&) = delete;
    LinkBreaker& operator=(const LinkBreaker&) = delete;

    // Whether this run can cut the link; otherwise `reason` says why.
    bool available(QString* reason) const;
    // Both return false and fill `error` when the helper failed.
    bool cut(QString* error);
    bool restore(QString* error);
    bool isCut() const { return cut_; }

private:
    bool runServerScript(const QString& command, QString* error) const;

    db::ConnectionSettings settings_;
    QTemporaryDir holding_;
    bool cut_ = false;
};

}  // namespace testsupport
