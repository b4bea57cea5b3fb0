#include "loginlogic.h"

#include "securitymanager.h"

#include "platform/db/errors.h"

#include <QProcessEnvironment>

namespace security {

QString LoginLogic::AccountName() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString user = env.value(QStringLiteral("USER"));
    return user.isEmpty() ? env.value(QStringLiteral("USERNAME")) : user;
}

QString LoginLogic::InitialUserName() const {
    if (!rememberedUserName_.isEmpty() || !prefillAccountName_)
        return rememberedUserName_;
    return AccountName();
}

bool LoginLogic::Execute(const Ask& ask) {
    if (manager_ == nullptr)
        throw AgendixError(QStringLiteral("The login dialog has no security manager."));
    bool success = false;
    int attempt = 0;
    while (attempt < attempts_) {
        QString userName = InitialUserName();
        QString password;
        if (!ask(userName, password))
            return false;
        rememberedUserName_ = userName;
        success = manager_->Login(userName, password);
        ++attempt;
        if (success)
            break;
    }
    return success;
}

}  // namespace security
