// The main window's part in custom fields: the manager joined to the data module, the program's
// event editor registered with the scheduler.
#include "eventeditorform.h"
#include "resourcesschedulerform.h"

#include "data/customfieldsmanager.h"
#include "data/frmdm.h"
#include "platform/ui/inifile.h"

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
