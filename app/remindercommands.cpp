// The main window's reminders: whose reminders the user receives, opening an event from the
// reminders window, and the command that shows the window.
#include "commandpictures.h"
#include "resourcesschedulerform.h"

#include "platform/scheduler/reminderservice.h"
#include "platform/scheduler/reminderswindow.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/errorreport.h"
#include "security/plannersecuritymanager.h"

#include <QAction>
#include <QMenu>

// Connects the window to the storage's reminder service, creates the reminders window once, and
// adds the Reminders Window command before bbViewResources on the View menu.
// StorageRemindersAlertReminder answers the service's alertReminder through its handled
// out-parameter, according to the user's reminders permission for the reminder's resource. The
// service's openEventRequested opens the matching occurrence in the scheduler's event editor.
// StartReminders resets and then starts the service, StopReminders stops and then resets it; they
// bracket one user's session. btnRemindersClick shows the window made here.
void TResourcesSchedulerForm::CreateReminderCommands(QMenu* view) {
    scheduler::ReminderService* service = Storage->reminders();
    remindersWindow_ = new scheduler::RemindersWindow(service, this);
    // handled is passed by reference, so the value set in the handler is what the service sees
    // after the call.
    service->alertReminder.connect(this,
                                   [this](const scheduler::Reminder& reminder, bool& handled) {
                                       StorageRemindersAlertReminder(reminder, handled);
                                   });
    connect(service, &scheduler::ReminderService::openEventRequested, this,
            [this](scheduler::SchedulerEvent* event, const scheduler::Reminder& reminder) {
                // Wrapped in ui::reportErrors, like the command handlers connected through
                // connectCommand.
                ui::reportErrors([&] { StorageRemindersOpenEvent(event, reminder); });
            });

    // First of the group with the panels.
    btnReminders = new QAction(QStringLiteral("Reminders W&indow"), this);
    btnReminders->setObjectName(QStringLiteral("btnReminders"));
    btnReminders->setStatusTip(QStringLiteral("Reminders Window"));
    btnReminders->setToolTip(QStringLiteral("Reminders Window"));
    btnReminders->setIcon(commandIcon(CommandPicture::Reminders));
    view->insertAction(bbViewResources, btnReminders);
    connectCommand(btnReminders, [this] { btnRemindersClick(); });
}

void TResourcesSchedulerForm::StartReminders() {
    // A new user gets every due reminder anew, judged by that user's permissions.
    scheduler::ReminderService* service = Storage->reminders();
    service->reset();
    service->start();
}

void TResourcesSchedulerForm::StopReminders() {
    // Nobody's reminders stay on screen once the user is gone.
    scheduler::ReminderService* service = Storage->reminders();
    service->stop();
    service->reset();
}

void TResourcesSchedulerForm::StorageRemindersAlertReminder(const scheduler::Reminder& reminder,
                                                            bool& handled) {
    const int index = Storage->resourceIndexOf(reminder.resourceId);
    // A resource missing from storage (index -1) gives an empty name, so the permission is looked
    // up under an empty resource name.
    const QString name = index >= 0 ? Storage->resource(index).name : QString();
    // handled is true when there is no security manager or the user lacks the reminders permission
    // for that resource; it is false only when the permission is granted.
    handled = !securityManager_ ||
              !securityManager_->HasPermission(TPlannerSecurityManager::ResourcePermissionName(
                  TPlannerSecurityManager::ResourceReminders, name));
}

void TResourcesSchedulerForm::StorageRemindersOpenEvent(scheduler::SchedulerEvent* event,
                                                        const scheduler::Reminder& reminder) {
    if (event == nullptr)
        return;
    // The occurrence as the view shows it, when it is shown; otherwise one made for it.
    scheduler::SchedulerEventOccurrence occurrence;
    bool found = false;
    // Several shown occurrences can share one series event, so a series reminder must also match
    // the recurrence index. A reminder that is not of a series takes the first shown occurrence of
    // its event.
    for (const scheduler::SchedulerEventOccurrence& o : Scheduler->shownEvents()) {
        if (o.event == event &&
            (!reminder.ofSeries || o.recurrenceIndex == reminder.recurrenceIndex)) {
            occurrence = o;
            found = true;
            break;
        }
    }
    if (!found) {
        occurrence.event = event;
        // When no shown occurrence matched, a series reminder supplies the index and wall times
        // itself. Otherwise the event's own type, index and times are copied.
        if (reminder.ofSeries) {
            occurrence.type = scheduler::TcxEventType::etOccurrence;
            occurrence.recurrenceIndex = reminder.recurrenceIndex;
            occurrence.startWall = reminder.startWall;
            occurrence.finishWall = reminder.finishWall;
        } else {
            occurrence.type = event->eventType();
            occurrence.recurrenceIndex = event->recurrenceIndex();
            occurrence.startWall = event->startWall();
            occurrence.finishWall = event->finishWall();
        }
    }
    Scheduler->editEvent(occurrence, true, false);
}

void TResourcesSchedulerForm::btnRemindersClick() {
    // show, raise and activateWindow in this order bring a hidden or covered window to the front
    // with focus, whether or not it was open already.
    remindersWindow_->show();
    remindersWindow_->raise();
    remindersWindow_->activateWindow();
}
