// The main window's commands on events.
#include "commandpictures.h"
#include "resourcesschedulerform.h"

#include "platform/scheduler/schedulercontrol.h"

#include <QAction>

// With an application-wide context, Ctrl+N works in any of the program's windows. The action is
// owned by the form.
QAction* TResourcesSchedulerForm::CreateNewEventCommand() {
    auto* action = new QAction(QStringLiteral("&New event"), this);
    action->setObjectName(QStringLiteral("bbNewEvent"));
    action->setStatusTip(QStringLiteral("New event"));
    action->setToolTip(QStringLiteral("New event"));
    action->setIcon(commandIcon(CommandPicture::NewEvent));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    action->setShortcutContext(Qt::ApplicationShortcut);
    connectCommand(action, [this] { bbNewEventClick(); });
    return action;
}

void TResourcesSchedulerForm::bbNewEventClick() {
    // The base scheduler decides whether creating is allowed; if it is not, the command does
    // nothing.
    if (Scheduler->isCreatingAllowed())
        Scheduler->newEvent(false, false);
}
