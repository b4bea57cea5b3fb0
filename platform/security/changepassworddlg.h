#pragma once

#include "changepasswordlogic.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace security {

class SecurityManager;

// Asks for the current password and the new one twice; on OK the new password is stored.
class ChangePasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDlg(SecurityManager& manager, QWidget* parent = nullptr);

    // Makes this dialog the one SecurityManager::ChangePassword() shows.
    static void install();

    QLineEdit* CurrentEdit() const { return edtCurrent; }
    QLineEdit* NewEdit() const { return edtNew; }
    QLineEdit* ConfirmEdit() const { return edtConfirm; }
    QDialogButtonBox* Buttons() const { return buttons; }

    void accept() override;

private:
    void UpdateOk();

    ChangePasswordLogic logic;
    QLineEdit* edtCurrent;
    QLineEdit* edtNew;
    QLineEdit* edtConfirm;
    QLabel* lblHint;  // what is missing while OK is not enabled
    QDialogButtonBox* buttons;
};

}  // namespace security
