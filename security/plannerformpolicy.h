#pragma once

#include "platform/security/securitymanager.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace db {
class DataSet;
}

// Switches controls of one window on and off according to the current user's permissions:
// each entry names a permission, the window's components (by object name) it governs and what
// happens to them while the user lacks the permission. Registered with the security manager,
// which applies it again at every login and logout.
class TPlannerFormPolicy : public QObject, public security::FormPolicyListener {
    Q_OBJECT
public:
    struct Entry {
        QString permission;
        QStringList components;
        security::PolicyAction action = security::PolicyAction::Disable;
    };
    // Where the entries come from when the window is loaded: its own definition (form mode) or
    // the catalogue rows of the window (table mode).
    enum class CatalogueMode { Form = 0, Table = 1 };

    TPlannerFormPolicy(QWidget* window, security::SecurityManager* manager);
    ~TPlannerFormPolicy() override;

    void AddEntry(const QString& permission, const QStringList& components,
                  security::PolicyAction action = security::PolicyAction::Disable);
    const QList<Entry>& Entries() const { return entries_; }

    // The window has been built: in table mode the entries become the catalogue's rows whose
    // FormName is the window's name; then the policy is applied.
    void Loaded(CatalogueMode mode, db::DataSet* catalogue = nullptr);

    // Secures every entry, then releases each whose permission the user holds.
    void ApplySecurity() override;
    void SetActive(bool active);
    bool GetActive() const { return active_; }

Q_SIGNALS:
    // An entry with the custom action: the component is to be secured or released.
    void OnCustomSecure(QObject* component, bool secure);

private:
    void Secure(const Entry& entry, bool secure);
    void ReleaseGranted();

    QPointer<QWidget> window_;
    QPointer<security::SecurityManager> manager_;
    QList<Entry> entries_;
    bool active_ = true;
};
