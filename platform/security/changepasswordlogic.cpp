#include "changepasswordlogic.h"

#include "securitymanager.h"

namespace security {

bool ChangePasswordLogic::OkEnabled(const QString& current, const QString& newPassword,
                                    const QString& confirmation) const {
    return newPassword == confirmation && manager_.IsLoginPassword(current);
}

void ChangePasswordLogic::Accept(const QString& newPassword) {
    manager_.SetCurrentUserPassword(newPassword);
}

}  // namespace security
