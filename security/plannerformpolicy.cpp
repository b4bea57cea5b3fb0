/*
 * Applies a window's permission entries to its components: widgets, actions and tab pages found by
 * object name. Entries come from AddEntry, or, when the window is loaded in table mode, from the
 * catalogue rows whose FormName matches the window's object name. Applying secures every entry
 * first and then releases each entry whose permission the manager reports as held. So a component
 * named by several entries ends up released if any one of their permissions is held. The policy
 * registers with the manager in the constructor and unregisters in the destructor.
 */
#include "plannerformpolicy.h"

#include "platform/db/dataset.h"

#include <QAction>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

TPlannerFormPolicy::TPlannerFormPolicy(QWidget* window, security::SecurityManager* manager)
    : QObject(window), window_(window), manager_(manager) {
    setObjectName(QStringLiteral("FormPolicy"));
    // With no manager there is nothing to register with, and ReleaseGranted then releases every
    // entry.
    if (manager_)
        manager_->RegisterFormPolicy(this);
}

TPlannerFormPolicy::~TPlannerFormPolicy() {
    if (manager_)
        manager_->UnregisterFormPolicy(this);
}

void TPlannerFormPolicy::AddEntry(const QString& permission, const QStringList& components,
                                  security::PolicyAction action) {
    entries_.append({permission, components, action});
}

void TPlannerFormPolicy::Loaded(CatalogueMode mode, db::DataSet* catalogue) {
    // Only table mode with a catalogue replaces the entries; form mode keeps those added through
    // AddEntry, and both modes apply the policy at the end.
    if (mode == CatalogueMode::Table && catalogue != nullptr && window_) {
        if (!catalogue->isActive())
            catalogue->open();
        entries_.clear();
        const QString form = window_->objectName();
        for (catalogue->first(); !catalogue->eof(); catalogue->next()) {
            if (QString::compare(catalogue->fieldByName(QStringLiteral("FormName")).asString(),
                                 form, Qt::CaseInsensitive) != 0)
                continue;
            QStringList items;
            // Items is a comma-separated list: "edName, btnSave," gives "edName" and "btnSave",
            // with empty pieces dropped and spaces trimmed.
            for (const QString& item : catalogue->fieldByName(QStringLiteral("Items"))
                                           .asString()
                                           .split(u',', Qt::SkipEmptyParts))
                items << item.trimmed();
            // Stored numbers 0 to 3 map directly onto PolicyAction; any other value, such as -1 or
            // 7, falls back to Disable.
            const int action = catalogue->fieldByName(QStringLiteral("Action")).asInt();
            entries_.append({catalogue->fieldByName(QStringLiteral("Permission")).asString(), items,
                             action >= 0 && action <= 3 ? security::PolicyAction(action)
                                                        : security::PolicyAction::Disable});
        }
    }
    ApplySecurity();
}

void TPlannerFormPolicy::Secure(const Entry& entry, bool secure) {
    if (!window_)
        return;
    for (const QString& name : entry.components) {
        // The window itself can be named as a component; findChild also searches nested children.
        QObject* component = window_->objectName() == name ? static_cast<QObject*>(window_.data())
                                                           : window_->findChild<QObject*>(name);
        // Components named but absent from the window are skipped.
        if (component == nullptr)
            continue;
        auto* widget = qobject_cast<QWidget*>(component);
        // A page of a tab widget is switched through its tab.
        QTabWidget* tabs = nullptr;
        int tab = -1;
        if (widget != nullptr && widget->parentWidget() != nullptr)
            tabs = qobject_cast<QTabWidget*>(widget->parentWidget()->parentWidget());
        if (tabs != nullptr)
            tab = tabs->indexOf(widget);
        switch (entry.action) {
            case security::PolicyAction::Disable:
                if (tab >= 0)
                    tabs->setTabEnabled(tab, !secure);
                else if (auto* action = qobject_cast<QAction*>(component))
                    action->setEnabled(!secure);
                else if (widget != nullptr)
                    widget->setEnabled(!secure);
                break;
            case security::PolicyAction::Hide:
                if (tab >= 0)
                    tabs->setTabVisible(tab, !secure);
                else if (auto* action = qobject_cast<QAction*>(component))
                    action->setVisible(!secure);
                else if (widget != nullptr)
                    widget->setVisible(!secure);
                break;
            case security::PolicyAction::Custom:
                Q_EMIT OnCustomSecure(component, secure);
                break;
            case security::PolicyAction::ReadOnly:
                // Components without a readOnly property are left unchanged by this action.
                if (component->metaObject()->indexOfProperty("readOnly") >= 0)
                    component->setProperty("readOnly", secure);
                break;
        }
    }
}

void TPlannerFormPolicy::ReleaseGranted() {
    for (const Entry& entry : entries_)
        if (!manager_ || manager_->HasPermission(entry.permission))
            Secure(entry, false);
}

void TPlannerFormPolicy::ApplySecurity() {
    // An inactive policy leaves components in whatever state they are in.
    if (!active_)
        return;
    for (const Entry& entry : entries_)
        Secure(entry, true);
    ReleaseGranted();
}

void TPlannerFormPolicy::SetActive(bool active) {
    // Repeated calls with the same value do nothing.
    if (active == active_)
        return;
    active_ = active;
    if (active_)
        ApplySecurity();
    else
        ReleaseGranted();
}
