#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace scheduler {

// The pane beside the date navigator where the program docks its panels, stacked from top to
// bottom in the order they were added. The box never owns a panel: while docked a panel lives in
// a frame of the box, and it is handed back to the parent it had (hidden) when it is removed or
// when the box goes away.
class ControlBox : public QWidget {
    Q_OBJECT
public:
    explicit ControlBox(QWidget* parent = nullptr);
    ~ControlBox() override;

    // Docks the panel under the name, below the panels already there, shown. The caption, when
    // given, heads the panel. Refused (false) for an empty or taken name, a null panel or a panel
    // already docked.
    bool addPanel(const QString& name, QWidget* panel, const QString& caption = QString());
    // Undocks the panel and gives it back to its former parent; false when no panel has the name.
    bool removePanel(const QString& name);

    bool setPanelVisible(const QString& name, bool visible);
    bool showPanel(const QString& name) { return setPanelVisible(name, true); }
    bool hidePanel(const QString& name) { return setPanelVisible(name, false); }
    // Whether the panel is set to be shown (regardless of whether the box itself is visible).
    bool isPanelVisible(const QString& name) const;

    QStringList panelNames() const;
    QWidget* panel(const QString& name) const;

Q_SIGNALS:
    // Any panel was added, removed, shown or hidden, or a docked panel was destroyed.
    void panelsChanged();

private:
    struct Entry {
        QString name;
        QPointer<QWidget> panel;
        const QObject* key = nullptr;  // identifies the panel in its destroyed() signal only
        QPointer<QWidget> formerParent;
        QWidget* frame = nullptr;  // owned by the box through the Qt parent tree
        QLabel* caption = nullptr;
    };

    int indexOf(const QString& name) const;
    void release(Entry& entry);
    void panelDestroyed(QObject* object);

    QVBoxLayout* layout = nullptr;
    QList<Entry> entries;
};

}  // namespace scheduler
