#pragma once

#include <QString>

namespace security {

class SecurityManager;

// The rules of the change-password dialog, apart from its window: when OK may be pressed and
// what it stores.
class ChangePasswordLogic {
public:
    explicit ChangePasswordLogic(SecurityManager& manager) : manager_(manager) {}

    // OK is enabled only while the current password is the one given at login and the new
    // password and its confirmation are the same text, both compared exactly.
    bool OkEnabled(const QString& current, const QString& newPassword,
                   const QString& confirmation) const;
    // Why OK is not enabled, as the dialog tells the user; empty when it is.
    QString Hint(const QString& current, const QString& newPassword,
                 const QString& confirmation) const;
    // Stores the new password, hashed, on the logged-in user's row. Throws DatabaseError.
    void Accept(const QString& newPassword);

private:
    SecurityManager& manager_;
};

}  // namespace security
