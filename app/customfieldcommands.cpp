// The main window's part in custom fields: the manager joined to the data module, the program's
// event editor registered with the scheduler, and the command of the definitions dialog.
#include "commandpictures.h"
#include "eventeditorform.h"
#include "frmcustomfields.h"
#include "resourcesschedulerform.h"

#include "data/customfieldsmanager.h"
#include "data/frmdm.h"
#include "platform/ui/inifile.h"
#include "security/plannersecuritymanager.h"

#include <QAction>
#include <QMenu>

namespace {

const QString kManageCustomFields = QStringLiteral("Manage custom fields");

}  // namespace

void TResourcesSchedulerForm::CreateCustomFields() {
    auto manager = std::make_unique<CustomFieldsManager>(*frmDM_, Storage);
    customFieldsManager_ = manager.get();
    frmDM_->SetCustomFieldsManager(std::move(manager));
    TEventEditorForm::ShowCreationTime =
        settingsFile_->readBool(QStringLiteral("view"), QStringLiteral("showCreationTime"), false);
    scheduler::cxEventEditorClass = [this](const scheduler::EventEditorRequest& request) {
        return std::make_unique<TEventEditorForm>(request, frmDM_.get(), customFieldsManager_);
    };
}

void TResourcesSchedulerForm::CreateCustomFieldCommands(QMenu* configuration) {
    bbEditCustomFields = configuration->addAction(commandIcon(CommandPicture::EditCustomFields),
                                                  QStringLiteral("Edit &custom fields..."));
    bbEditCustomFields->setObjectName(QStringLiteral("bbEditCustomFields"));
    bbEditCustomFields->setStatusTip(QStringLiteral("Edit custom fields"));
    bbEditCustomFields->setToolTip(QStringLiteral("Edit custom fields"));
    bbEditCustomFields->setEnabled(false);
    connectCommand(bbEditCustomFields, [this] { bbEditCustomFieldsClick(); });
}

void TResourcesSchedulerForm::bbEditCustomFieldsClick() {
    // The command may have been reached while the user lacks the permission (a shortcut).
    if (!securityManager_ || !securityManager_->HasPermission(kManageCustomFields))
        return;
    TfrmCustomFields dialog(this, frmDM_.get(), frmDM_->dsCustomFields);
    dialog.exec();
}
