#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QWidget;
class ConnectionParams;

namespace db {
class DataSet;
}

// What the data module asks of the main window. Without a main window these calls are skipped.
class DataModuleHost {
public:
    virtual ~DataModuleHost() = default;

    // Status-bar panel by identifier ("ConnectionStatus"); shown at once.
    virtual void SetStatusPanel(const QString& identifier, const QString& text, int imageIndex) = 0;
    // Re-applies the logged-in user's permissions after the security tables were reloaded.
    virtual void ApplyUserPermissions() = 0;
    // Rebuilds the resource list after the resources were reloaded.
    virtual void RebuildResourceList() = 0;
    // Brings the scheduler's labels in step with the label colours dataset.
    virtual void SyncLabelColors() = 0;
    // Update bracket on the scheduler storage around a full reload.
    virtual void BeginStorageUpdate() = 0;
    virtual void EndStorageUpdate() = 0;
    // Queues the full refresh that follows a save (the request named WM_REFRESHALL); it runs
    // after the current save has finished.
    virtual void PostRefreshAll() = 0;
    // Whether the main window is the application's active window.
    virtual bool IsActiveForm() const = 0;
    // Whether the user is working in the scheduler (events selected there, or typing in its
    // in-place editor), so that the refresh timer must not reload now.
    virtual bool SchedulerBusy() const = 0;
    // Whether the logged-in user may see the resource's events.
    virtual bool CanViewResource(int resourceID) const = 0;
    // Shows the database parameters dialog on the values; true when it closed with OK.
    virtual bool EditConnectionParams(ConnectionParams& params) = 0;
    // Parent for the data module's windows.
    virtual QWidget* DialogParent() const = 0;
    // Shows the "Database update" window while the schema migrates; destroying the returned
    // object removes it. Nothing by default.
    virtual std::unique_ptr<QObject> ShowDatabaseUpdate() { return nullptr; }
};

// What the data module asks of the custom fields manager around a reload and an event save;
// the defaults do nothing.
class CustomFieldsHooks {
public:
    virtual ~CustomFieldsHooks() = default;
    // Rebuilds the custom fields while the events dataset is closed during a full reload.
    virtual void Rebuild() {}
    // Runs before every open of the events dataset, once the range about to be loaded has been
    // written into its parameters: the values are read for that range.
    virtual void BeforeEventsOpen() {}
    virtual void BeforeEventPost(db::DataSet& /*events*/) {}
    virtual void AfterEventPost(db::DataSet& /*events*/) {}
};
