/*
 * Two dialogs edit one user or one group through a shared PermissionsEditor; an empty original
 * name means a new record. Each constructor fills its boxes from the editor's record for the
 * original name. On OK, accept builds a record from the boxes, asks the editor for a problem text,
 * shows it and keeps the dialog open if there is one, otherwise saves under the original name,
 * keeps the saved name and closes. Because accept runs inside reportErrors, a save that throws
 * never reaches QDialog::accept, so the dialog stays open.
 */
#include "dlgeditaccount.h"

#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// accept is virtual, so the OK button reaches the dialog's own override with its checks.
QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

// An invalid date and time is shown as a blank label instead of being formatted.
QString shownDateTime(const QDateTime& value) {
    return value.isValid() ? QLocale().toString(value, QLocale::ShortFormat) : QString();
}

}  // namespace

TdlgEditUser::TdlgEditUser(QWidget* parent, PermissionsEditor& editor, const QString& original)
    : QDialog(parent), editor_(editor), original_(original) {
    setObjectName(QStringLiteral("dlgEditUser"));
    setWindowTitle(QStringLiteral("Edit User"));
    auto* form = new QFormLayout;
    edtLoginName = lineEdit(this, "edtLoginName", 50);
    edtFullName = lineEdit(this, "edtFullName", 100);
    edtPassword = lineEdit(this, "edtPassword", 128);
    edtVerifyPassword = lineEdit(this, "edtVerifyPassword", 128);
    for (QLineEdit* box : {edtPassword, edtVerifyPassword})
        box->setEchoMode(QLineEdit::Password);
    chkEnabled = new QCheckBox(QStringLiteral("Enabled"), this);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    lblAccessCount = new QLabel(this);
    lblCreatedDate = new QLabel(this);
    lblLastAccess = new QLabel(this);
    form->addRow(QStringLiteral("&User name:"), edtLoginName);
    form->addRow(QStringLiteral("&Full Name:"), edtFullName);
    form->addRow(QStringLiteral("&Password:"), edtPassword);
    form->addRow(QStringLiteral("&Verify Password:"), edtVerifyPassword);
    form->addRow(QString(), chkEnabled);
    form->addRow(QStringLiteral("Access Count:"), lblAccessCount);
    form->addRow(QStringLiteral("Created Date:"), lblCreatedDate);
    form->addRow(QStringLiteral("Last Access:"), lblLastAccess);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));

    // A new user starts enabled with an access count of 0 and blank dates.
    if (original_.isEmpty()) {
        chkEnabled->setChecked(true);
        lblAccessCount->setText(QStringLiteral("0"));
        return;
    }
    const PermissionsEditor::UserRecord record = editor_.User(original_);
    edtLoginName->setText(record.loginName);
    edtFullName->setText(record.fullName);
    chkEnabled->setChecked(record.enabled);
    lblAccessCount->setText(QString::number(record.accessCount));
    lblCreatedDate->setText(shownDateTime(record.created));
    lblLastAccess->setText(shownDateTime(record.lastAccess));
    // Only a hash is stored: the boxes start empty, and empty keeps the stored password.
    for (QLineEdit* box : {edtPassword, edtVerifyPassword})
        box->setPlaceholderText(QStringLiteral("(unchanged)"));
}

void TdlgEditUser::accept() {
    ui::reportErrors([this] {
        PermissionsEditor::UserRecord record;
        record.loginName = edtLoginName->text().trimmed();
        record.fullName = edtFullName->text();
        record.enabled = chkEnabled->isChecked();
        // The stored password is kept only for an existing user with both boxes empty; for a new
        // user empty boxes are sent as an empty password for the editor to check.
        const bool keepPassword = !original_.isEmpty() && edtPassword->text().isEmpty() &&
                                  edtVerifyPassword->text().isEmpty();
        if (!keepPassword)
            record.password = edtPassword->text();
        // When the password is kept, an empty verify text goes with it, matching the empty
        // password.
        const QString problem = editor_.UserProblem(
            original_, record, keepPassword ? QString() : edtVerifyPassword->text());
        if (!problem.isEmpty()) {
            ui::PromptService::error(problem);
            return;
        }
        editor_.SaveUser(original_, record);
        // The trimmed login name is remembered, which differs from the original name after a
        // rename.
        savedName_ = record.loginName;
        QDialog::accept();
    });
}

TdlgEditGroup::TdlgEditGroup(QWidget* parent, PermissionsEditor& editor, const QString& original)
    : QDialog(parent), editor_(editor), original_(original) {
    setObjectName(QStringLiteral("dlgEditGroup"));
    setWindowTitle(QStringLiteral("Edit Group"));
    auto* form = new QFormLayout;
    edtGroupName = lineEdit(this, "edtGroupName", 50);
    edtDescription = lineEdit(this, "edtDescription", 100);
    form->addRow(QStringLiteral("&Group Name:"), edtGroupName);
    form->addRow(QStringLiteral("Group &Description:"), edtDescription);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
    // A new group keeps both boxes empty.
    if (!original_.isEmpty()) {
        const PermissionsEditor::GroupRecord record = editor_.Group(original_);
        edtGroupName->setText(record.groupName);
        edtDescription->setText(record.description);
    }
}

void TdlgEditGroup::accept() {
    ui::reportErrors([this] {
        // The group name is trimmed; the description is taken as typed.
        const PermissionsEditor::GroupRecord record{edtGroupName->text().trimmed(),
                                                    edtDescription->text()};
        const QString problem = editor_.GroupProblem(original_, record);
        if (!problem.isEmpty()) {
            ui::PromptService::error(problem);
            return;
        }
        editor_.SaveGroup(original_, record);
        savedName_ = record.groupName;
        QDialog::accept();
    });
}
