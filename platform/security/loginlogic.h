#pragma once

#include <QString>

#include <functional>

class QProcessEnvironment;

namespace security {

class SecurityManager;

// The login dialog's rules apart from its window: the name to prefill, the attempts of one
// opening and the result.
class LoginLogic {
public:
    // One showing of the dialog: fills in the typed name and password and returns true for
    // "Login", false for "Cancel".
    using Ask = std::function<bool(QString& userName, QString& password)>;

    explicit LoginLogic(SecurityManager* manager = nullptr) : manager_(manager) {}

    void SetSecurityManager(SecurityManager* manager) { manager_ = manager; }
    SecurityManager* GetSecurityManager() const { return manager_; }
    int Attempts() const { return attempts_; }
    void SetAttempts(int attempts) { attempts_ = attempts; }
    bool PrefillAccountName() const { return prefillAccountName_; }
    void SetPrefillAccountName(bool prefill) { prefillAccountName_ = prefill; }
    const QString& RememberedUserName() const { return rememberedUserName_; }
    // The name to offer first: the user who logged in last time, kept by the program.
    void SetRememberedUserName(const QString& userName) { rememberedUserName_ = userName; }

    // The remembered user name, else (when prefilling) the operating-system account name.
    QString InitialUserName() const;
    // Asks until a login succeeds, the user cancels or the attempts of this opening are used
    // up; returns whether the last login succeeded. Throws AgendixError without a manager.
    bool Execute(const Ask& ask);

    // The name of the account the program runs under: USER, else USERNAME, else the name the
    // operating system's account database gives the effective user (a service or `su` may
    // leave both variables unset).
    static QString AccountName(const QProcessEnvironment& environment);
    // The same from the process's own environment.
    static QString AccountName();
    // The effective user's name from the account database; empty where there is none.
    static QString OperatingSystemAccountName();

private:
    SecurityManager* manager_;
    int attempts_ = 3;
    bool prefillAccountName_ = true;
    QString rememberedUserName_;
};

}  // namespace security
