#pragma once

#include "platform/security/passwordhash.h"

#include <QObject>
#include <QString>

class QWidget;
class TPlannerSecurityManager;

// Opens the security window with the captions it is given, for the security manager.
class TPlannerSecurityDlg : public QObject {
    Q_OBJECT
public:
    explicit TPlannerSecurityDlg(QObject* owner = nullptr) : QObject(owner) {}

    // Shows the window modally; true when it was closed with OK.
    bool Execute(QWidget* parent = nullptr);

    QString FormCaption = QStringLiteral("Security Settings");
    QString UsersCaption = QStringLiteral("Users");
    QString GroupsCaption = QStringLiteral("Groups");
    QString MembershipCaption = QStringLiteral("Membership");
    bool ShowGroups = true;
    TPlannerSecurityManager* SecurityManager = nullptr;
    // Cost of the hashes of passwords set in the window.
    security::PasswordHashLimits HashLimits = security::PasswordHashLimits::interactive();
};
