/*
 * Builds the change-password window around ChangePasswordLogic: three masked line edits, a hint
 * label and OK/Cancel buttons. Every text change re-runs UpdateOk, which asks the logic both
 * whether OK may be enabled and what the hint should say, so the button and the line follow the
 * current texts. accept() checks the same rule again before storing the new password through the
 * logic; an AgendixError is shown in an error prompt and the dialog stays open. install()
 * registers a callback with SecurityManager that builds the dialog on the stack and reports
 * whether it was accepted.
 */
#include "changepassworddlg.h"

#include "securitymanager.h"

#include "platform/db/errors.h"
#include "platform/ui/promptservice.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace security {

namespace {

// The edit is parented to the dialog, which deletes it with itself.
QLineEdit* maskedEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

}  // namespace

void ChangePasswordDlg::install() {
    // Each call makes a fresh modal dialog, returns true only when it was accepted, and destroys
    // the dialog when the lambda returns.
    SecurityManager::setChangePasswordDialog([](SecurityManager& manager, QWidget* parent) {
        ChangePasswordDlg dialog(manager, parent);
        return dialog.exec() == QDialog::Accepted;
    });
}

ChangePasswordDlg::ChangePasswordDlg(SecurityManager& manager, QWidget* parent)
    : QDialog(parent),
      logic(manager),
      edtCurrent(maskedEdit(this)),
      edtNew(maskedEdit(this)),
      edtConfirm(maskedEdit(this)),
      lblHint(new QLabel(this)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(QStringLiteral("Change Password"));
    auto* form = new QFormLayout;
    // The label's buddy is the edit, so the ampersand mnemonic in each caption moves the focus to
    // that edit.
    const auto row = [this, form](const QString& caption, QLineEdit* edit) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    row(QStringLiteral("&Current password:"), edtCurrent);
    row(QStringLiteral("&New password:"), edtNew);
    row(QStringLiteral("C&onfirm password:"), edtConfirm);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    layout->addWidget(lblHint);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* edit : {edtCurrent, edtNew, edtConfirm})
        connect(edit, &QLineEdit::textChanged, this, &ChangePasswordDlg::UpdateOk);
    // Sets the first state of OK and the hint from the still empty boxes, since textChanged has
    // not fired yet.
    UpdateOk();
}

void ChangePasswordDlg::UpdateOk() {
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(logic.OkEnabled(edtCurrent->text(), edtNew->text(), edtConfirm->text()));
    // A grey OK says nothing by itself: the line says what is missing.
    lblHint->setText(logic.Hint(edtCurrent->text(), edtNew->text(), edtConfirm->text()));
}

void ChangePasswordDlg::accept() {
    // accept() is public and can be reached without the button, so the rule is checked again; if
    // it fails, nothing happens and the dialog stays open.
    if (!logic.OkEnabled(edtCurrent->text(), edtNew->text(), edtConfirm->text()))
        return;
    // QDialog::accept runs only after the password was stored; on an error the early return keeps
    // the dialog open for another try.
    try {
        logic.Accept(edtNew->text());
    } catch (const AgendixError& error) {
        ui::PromptService::error(error.message());
        return;
    }
    QDialog::accept();
}

}  // namespace security
