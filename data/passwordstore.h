#pragma once

#include <QString>

#include <memory>
#include <optional>

// Where the database password is kept when a desktop keyring is reachable, so that Settings.ini
// need not hold it.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // The stored password, or none (not stored, or no keyring).
    virtual std::optional<QString> read(const QString& account) = 0;
    // Whether the password was stored.
    virtual bool write(const QString& account, const QString& password) = 0;

    // The desktop keyring (Secret Service) through QtKeychain.
    static std::unique_ptr<PasswordStore> keyring();
};
