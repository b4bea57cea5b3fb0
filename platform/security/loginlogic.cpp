/*
 * Finds the name of the user's system account and runs the login attempts. AccountName prefers the
 * USER and then the USERNAME environment variables and falls back on the password database entry
 * of the effective user on Unix; elsewhere the fallback is empty. Execute asks for a name and
 * password through the callback up to the attempt count and remembers each typed name for the next
 * prompt.
 */
#include "loginlogic.h"

#include "securitymanager.h"

#include "platform/db/errors.h"

#include <QProcessEnvironment>

#include <vector>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace security {

QString LoginLogic::OperatingSystemAccountName() {
#if defined(Q_OS_UNIX)
    // The reentrant form: the static buffer of getpwuid may be shared with other callers.
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit; 16384 bytes is used then.
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    passwd entry{};
    passwd* result = nullptr;
    // ERANGE means the buffer was too small: it is doubled and the call retried until the buffer
    // reaches 1 << 20 bytes.
    while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE &&
           buffer.size() < (size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    // result stays null when the user has no entry or the lookup failed.
    if (result == nullptr || result->pw_name == nullptr)
        return {};
    return QString::fromLocal8Bit(result->pw_name);
#else
    return {};
#endif
}

QString LoginLogic::AccountName(const QProcessEnvironment& environment) {
    for (const QString& variable : {QStringLiteral("USER"), QStringLiteral("USERNAME")}) {
        const QString user = environment.value(variable);
        if (!user.isEmpty())
            return user;
    }
    return OperatingSystemAccountName();
}

QString LoginLogic::AccountName() {
    return AccountName(QProcessEnvironment::systemEnvironment());
}

QString LoginLogic::InitialUserName() const {
    // A remembered name wins; without one, the account name is used only when prefilling is on,
    // else the empty remembered name is returned.
    if (!rememberedUserName_.isEmpty() || !prefillAccountName_)
        return rememberedUserName_;
    return AccountName();
}

bool LoginLogic::Execute(const Ask& ask) {
    if (manager_ == nullptr)
        throw AgendixError(QStringLiteral("The login dialog has no security manager."));
    bool success = false;
    int attempt = 0;
    // Only answered prompts count; with attempts_ zero or less the loop never runs and false is
    // returned.
    while (attempt < attempts_) {
        QString userName = InitialUserName();
        QString password;
        if (!ask(userName, password))
            return false;
        // Remembered before the login, so the next prompt shows the name just tried even when it
        // failed.
        rememberedUserName_ = userName;
        success = manager_->Login(userName, password);
        ++attempt;
        if (success)
            break;
    }
    return success;
}

}  // namespace security
