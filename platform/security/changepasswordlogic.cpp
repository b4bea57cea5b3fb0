/*
 * Implements the change-password rules by asking SecurityManager whether a text is the login
 * password and by passing it the new password to store. Hint checks the same two conditions as
 * OkEnabled, so an empty hint goes with an enabled OK.
 */
#include "changepasswordlogic.h"

#include "securitymanager.h"

namespace security {

bool ChangePasswordLogic::OkEnabled(const QString& current, const QString& newPassword,
                                    const QString& confirmation) const {
    return newPassword == confirmation && manager_.IsLoginPassword(current);
}

QString ChangePasswordLogic::Hint(const QString& current, const QString& newPassword,
                                  const QString& confirmation) const {
    // The current password is judged first: an empty box asks for it, a wrong one is named, and a
    // mismatch of the new pair is reported only once the current one is right.
    if (!manager_.IsLoginPassword(current))
        return current.isEmpty() ? QStringLiteral("Enter your current password.")
                                 : QStringLiteral("The current password is not correct.");
    if (newPassword != confirmation)
        return confirmation.isEmpty()
                   ? QStringLiteral("Confirm the new password.")
                   : QStringLiteral("The new password and its confirmation differ.");
    return {};
}

void ChangePasswordLogic::Accept(const QString& newPassword) {
    manager_.SetCurrentUserPassword(newPassword);
}

}  // namespace security
