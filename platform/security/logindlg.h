#pragma once

#include "loginlogic.h"

#include <QDialog>
#include <QObject>

class QLabel;
class QLineEdit;
class QPushButton;

namespace security {

class SecurityManager;

// The window of one login attempt: user name, masked password, "Login" and "Cancel".
class LoginWindow : public QDialog {
    Q_OBJECT
public:
    explicit LoginWindow(QWidget* parent = nullptr);

    void SetCaptions(const QString& title, const QString& userName, const QString& password,
                     const QString& login, const QString& cancel);
    // Puts the name in the user-name box; with a name the password box takes the focus.
    void Prefill(const QString& userName);
    QString UserName() const;
    QString Password() const;

    QLabel* UserNameLabel() const { return lblUserName; }
    QLabel* PasswordLabel() const { return lblPassword; }
    QLineEdit* UserNameEdit() const { return edtUserName; }
    QLineEdit* PasswordEdit() const { return edtPassword; }
    QPushButton* LoginButton() const { return btnLogin; }
    QPushButton* CancelButton() const { return btnCancel; }

private:
    QLabel* lblUserName;
    QLineEdit* edtUserName;
    QLabel* lblPassword;
    QLineEdit* edtPassword;
    QPushButton* btnLogin;
    QPushButton* btnCancel;
};

// The login dialog component: asks for a user name and password up to `Attempts` times per
// opening and logs in through its security manager.
class LoginDlg : public QObject {
    Q_OBJECT
public:
    explicit LoginDlg(QObject* parent = nullptr);

    LoginLogic& Logic() { return logic; }
    void SetSecurityManager(SecurityManager* manager) { logic.SetSecurityManager(manager); }

    QString Title = QStringLiteral("Login");
    QString UserNameCaption = QStringLiteral("Username:");
    QString PasswordCaption = QStringLiteral("Password:");
    QString LoginCaption = QStringLiteral("Login");
    QString CancelCaption = QStringLiteral("Cancel");

    // True when a login succeeded in this opening.
    bool Execute(QWidget* parent = nullptr);

private:
    LoginLogic logic;
};

}  // namespace security
