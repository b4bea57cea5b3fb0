#pragma once

#include <QString>
#include <QtGlobal>

#include <stdexcept>

// Base of every error the program raises on purpose; the top-level handler shows its message.
class AgendixError : public std::runtime_error {
public:
    explicit AgendixError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// A value that cannot be converted to the requested type.
class ConversionError : public AgendixError {
public:
    using AgendixError::AgendixError;
};

// Everything the database or the data-access layer reports. `number` is the error number the
// program tests for (kConcurrencyViolation for a lost update); `nativeCode` is the backend's own.
class DatabaseError : public AgendixError {
public:
    // The row to be written could no longer be found with the values read (another workstation
    // changed or deleted it meanwhile).
    static constexpr quint32 kConcurrencyViolation = 0x80040E38u;
    // The link to the database broke (server stopped, network down, file gone); the connection
    // reopens itself at the next command.
    static constexpr quint32 kConnectionLost = 0x80004005u;

    explicit DatabaseError(const QString& message, quint32 number = 0, QString nativeCode = {})
        : AgendixError(message), number_(number), nativeCode_(std::move(nativeCode)) {}

    quint32 number() const noexcept { return number_; }
    const QString& nativeCode() const noexcept { return nativeCode_; }
    bool isConcurrencyViolation() const noexcept { return number_ == kConcurrencyViolation; }
    bool isConnectionLost() const noexcept { return number_ == kConnectionLost; }

private:
    quint32 number_;
    QString nativeCode_;
};

// A connection that could not be opened. The message says why in the program's own words (a
// refused login, no server at the address, no answer in time), never the driver's text.
class ConnectError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};
