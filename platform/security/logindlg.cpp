/*
 * Builds the login window and drives it from LoginDlg. LoginWindow is a plain form of user name
 * and masked password with Login and Cancel buttons, whose texts come from SetCaptions.
 * LoginDlg::Execute creates one window, captions it from its public caption fields and hands
 * LoginLogic a callback that shows the window once per attempt; the logic picks the name to
 * prefill, counts the attempts and performs the login.
 */
#include "logindlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace security {

LoginWindow::LoginWindow(QWidget* parent)
    : QDialog(parent),
      lblUserName(new QLabel(this)),
      edtUserName(new QLineEdit(this)),
      lblPassword(new QLabel(this)),
      edtPassword(new QLineEdit(this)),
      btnLogin(new QPushButton(this)),
      btnCancel(new QPushButton(this)) {
    edtPassword->setEchoMode(QLineEdit::Password);
    lblUserName->setBuddy(edtUserName);
    lblPassword->setBuddy(edtPassword);
    auto* form = new QFormLayout;
    form->addRow(lblUserName, edtUserName);
    form->addRow(lblPassword, edtPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Login is the default button, so Enter in either box accepts the window.
    btnLogin->setDefault(true);
    connect(btnLogin, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LoginWindow::SetCaptions(const QString& title, const QString& userName,
                              const QString& password, const QString& login,
                              const QString& cancel) {
    setWindowTitle(title);
    lblUserName->setText(userName);
    lblPassword->setText(password);
    btnLogin->setText(login);
    btnCancel->setText(cancel);
}

void LoginWindow::Prefill(const QString& userName) {
    edtUserName->setText(userName);
    // Cleared on every prefill so the password of a failed attempt is not shown again on the next
    // one.
    edtPassword->clear();
    if (userName.isEmpty())
        edtUserName->setFocus();
    else
        edtPassword->setFocus();
}

QString LoginWindow::UserName() const {
    return edtUserName->text();
}

QString LoginWindow::Password() const {
    return edtPassword->text();
}

LoginDlg::LoginDlg(QObject* parent) : QObject(parent) {}

bool LoginDlg::Execute(QWidget* parent) {
    LoginWindow window(parent);
    window.SetCaptions(Title, UserNameCaption, PasswordCaption, LoginCaption, CancelCaption);
    // The same window is shown again for each attempt; the callback writes the typed name and
    // password back through the references, and returning false on Cancel ends the login with no
    // further attempts.
    return logic.Execute([&window](QString& userName, QString& password) {
        window.Prefill(userName);
        if (window.exec() != QDialog::Accepted)
            return false;
        userName = window.UserName();
        password = window.Password();
        return true;
    });
}

}  // namespace security
