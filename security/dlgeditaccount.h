#pragma once

#include "permissionseditor.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

// "Edit User": one account of the users table. OK writes it at once (the password hashed);
// it is refused while the two password boxes differ.
class TdlgEditUser : public QDialog {
    Q_OBJECT
public:
    // `original` is the account's login name; empty adds a new account.
    TdlgEditUser(QWidget* parent, PermissionsEditor& editor, const QString& original);

    // The name the account has after OK.
    QString SavedName() const { return savedName_; }
    void accept() override;

    QLineEdit* edtLoginName;
    QLineEdit* edtFullName;
    QLineEdit* edtPassword;
    QLineEdit* edtVerifyPassword;
    QCheckBox* chkEnabled;
    QLabel* lblAccessCount;
    QLabel* lblCreatedDate;
    QLabel* lblLastAccess;

private:
    PermissionsEditor& editor_;
    QString original_;
    QString savedName_;
};

// "Edit Group": one group of the groups table, written at once on OK.
class TdlgEditGroup : public QDialog {
    Q_OBJECT
public:
    TdlgEditGroup(QWidget* parent, PermissionsEditor& editor, const QString& original);

    QString SavedName() const { return savedName_; }
    void accept() override;

    QLineEdit* edtGroupName;
    QLineEdit* edtDescription;

private:
    PermissionsEditor& editor_;
    QString original_;
    QString savedName_;
};
