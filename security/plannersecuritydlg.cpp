/*
 * Builds the permissions form for one modal session, with the dialog's captions and hash limits.
 * ShowGroups shows or hides the groups and membership tabs together. The form is a local object,
 * so each Execute builds a fresh window.
 */
#include "plannersecuritydlg.h"

#include "frmplannerpermissions.h"
#include "plannersecuritymanager.h"

#include "platform/db/errors.h"

#include <QTabWidget>

bool TPlannerSecurityDlg::Execute(QWidget* parent) {
    // Throws before any window is built.
    if (SecurityManager == nullptr)
        throw AgendixError(QStringLiteral("The security window needs a security manager."));
    TfrmPlannerPermissions form(parent, SecurityManager, HashLimits);
    form.setWindowTitle(FormCaption);
    QTabWidget* pages = form.pcPermissions;
    pages->setTabText(pages->indexOf(form.tsUsers), UsersCaption);
    pages->setTabText(pages->indexOf(form.tsGroups), GroupsCaption);
    pages->setTabText(pages->indexOf(form.tsMembership), MembershipCaption);
    pages->setTabVisible(pages->indexOf(form.tsGroups), ShowGroups);
    pages->setTabVisible(pages->indexOf(form.tsMembership), ShowGroups);
    return form.exec() == QDialog::Accepted;
}
