// The main window's commands over the shared lists: the resources editor with the size of the
// resource pictures, and the label captions reached from the event menu.
#include "commandpictures.h"
#include "resourcesschedulerform.h"

#include "data/frmdm.h"
#include "data/schedulerdatamanager.h"
#include "platform/scheduler/eventlabels.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/inifile.h"
#include "schedule/dlgeditlabels.h"
#include "schedule/labelcolors.h"
#include "schedule/resourcesform.h"
#include "security/plannersecuritymanager.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolBar>

namespace {
const QString kManageResources = QStringLiteral("Manage resources");
}  // namespace

void TResourcesSchedulerForm::CreateResourceCommands(QMenu* configuration) {
    bbEditResources = new QAction(commandIcon(CommandPicture::EditResources),
                                  QStringLiteral("Edit &resources..."), this);
    bbEditResources->setObjectName(QStringLiteral("bbEditResources"));
    bbEditResources->setToolTip(QStringLiteral("Edit resources"));
    bbEditResources->setStatusTip(QStringLiteral("Edit resources"));
    connectCommand(bbEditResources, [this] { bbEditResourcesClick(); });
    configuration->addAction(bbEditResources);

    // The label captions are edited from the label menu of every event menu.
    connect(
        Scheduler, &scheduler::SchedulerControl::eventPopupMenuPopup, this,
        [this](QMenu* menu, QMenu* labelMenu) { SchedulerEventPopupMenuPopup(menu, labelMenu); });
}

bool TResourcesSchedulerForm::MayManageResources() const {
    return securityManager_ && securityManager_->HasPermission(kManageResources) &&
           (!securityManager_->Active() || securityManager_->LoggedIn());
}

void TResourcesSchedulerForm::bbEditResourcesClick() {
    // The command may have been reached before its state was brought up to date.
    if (!MayManageResources())
        return;
    {
        RaiiLock lock(resourceListLocked);
        Storage->BeginUpdate();
        // The bracket closes on every path; on an error its own error is shown afterwards.
        auto bracket =
            qScopeGuard([this] { ui::reportErrorsLater([this] { Storage->EndUpdate(); }); });
        // The editor works on every resource, also those the user may not view.
        frmDM_->dataManager()->ClearResourceFilter();
        const QSize icons = ResourcesListView->iconSize();
        {
            TResourcesForm form(this, icons.width(), icons.height(), frmDM_->ResourcesDataSet,
                                securityManager_.get());
            form.exec();
            const QSize chosen(form.WidthEdit->value(), form.HeightEdit->value());
            ResourcesListView->setIconSize(chosen);
            settingsFile_->writeInteger(QStringLiteral("view"), QStringLiteral("resIconWidth"),
                                        chosen.width());
            settingsFile_->writeInteger(QStringLiteral("view"), QStringLiteral("resIconHeight"),
                                        chosen.height());
        }
        bracket.dismiss();
        Storage->EndUpdate();
    }
    frmDM_->RefreshAll();
    SetAllResourcesSelected();
}

void TResourcesSchedulerForm::ApplyLabelColors() {
    db::DataSet* labels = frmDM_->adsLabelColors;
    if (labels->isActive())
        labelcolors::ApplyLabelColors(*labels, scheduler::eventLabels());
}

void TResourcesSchedulerForm::SyncLabelColors() {
    ApplyLabelColors();
}

void TResourcesSchedulerForm::SchedulerEventPopupMenuPopup(QMenu*, QMenu* labelMenu) {
    if (labelMenu == nullptr)
        return;
    labelMenu->addSeparator();
    QAction* edit = labelMenu->addAction(QStringLiteral("&Edit Labels..."));
    edit->setObjectName(QStringLiteral("Editlabels"));
    edit->setEnabled(true);
    connectCommand(edit, [this] { EditLabelsClick(); });
}

void TResourcesSchedulerForm::EditLabelsClick() {
    {
        TdlgEditLabels dialog(this, QStringLiteral("Label"), QStringLiteral("Color"),
                              frmDM_->adsLabelColors);
        dialog.exec();
    }
    // OK or Cancel: the list follows the table as it is now.
    ApplyLabelColors();
}
