/*
 * Docks panel widgets in framed slots stacked in a vertical layout, each looked up by name in the
 * entries list. addPanel wraps the panel in a new frame with an optional bold caption, inserts the
 * frame above the trailing stretch and watches the panel's destroyed() signal. removePanel and the
 * destructor go through release, which hides the panel and hands it back to the parent it had
 * before docking. A panel destroyed while docked drops its entry and frame. Showing and hiding act
 * on the frame, and panelsChanged follows every add, remove, destruction and actual visibility
 * change.
 */
#include "platform/scheduler/controlbox.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace scheduler {

ControlBox::ControlBox(QWidget* parent) : QWidget(parent), layout(new QVBoxLayout(this)) {
    layout->setContentsMargins(0, 0, 0, 0);
    // Panels that cannot grow pack to the top; the space below them goes to this spacer.
    layout->addStretch(0);
}

ControlBox::~ControlBox() {
    // Hand every panel back before the frames, and with them the panels, are destroyed.
    for (Entry& entry : entries)
        release(entry);
}

bool ControlBox::addPanel(const QString& name, QWidget* panel, const QString& caption) {
    // The loop below also refuses a panel already docked under a different name, so one panel
    // never has two entries.
    if (name.isEmpty() || panel == nullptr || panel == this || indexOf(name) >= 0)
        return false;
    for (const Entry& entry : std::as_const(entries)) {
        if (entry.panel == panel)
            return false;
    }

    Entry entry;
    entry.name = name;
    entry.panel = panel;
    // key is only compared, never dereferenced, so it still matches the pointer that destroyed()
    // passes while the panel is going away.
    entry.key = panel;
    // Kept as a QPointer, so a former parent deleted in the meantime yields null, and release then
    // leaves the panel without a parent.
    entry.formerParent = panel->parentWidget();
    auto* frame = new QFrame(this);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    if (!caption.isEmpty()) {
        entry.caption = new QLabel(caption, frame);
        QFont bold = entry.caption->font();
        bold.setBold(true);
        entry.caption->setFont(bold);
        entry.caption->setBackgroundRole(QPalette::Button);
        entry.caption->setForegroundRole(QPalette::ButtonText);
        entry.caption->setAutoFillBackground(true);
        entry.caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Padding is a quarter of the font height vertically and half of it horizontally.
        const int pad = entry.caption->fontMetrics().height() / 4;
        entry.caption->setContentsMargins(pad * 2, pad, pad * 2, pad);
        frameLayout->addWidget(entry.caption);
    }
    // Stretch 1 gives the panel all the frame's height below the fixed-height caption.
    frameLayout->addWidget(panel, 1);
    // Shown explicitly because release hides a panel it hands back, and such a panel may be docked
    // again.
    panel->show();
    entry.frame = frame;
    // A frame takes stretch 1 only when its panel's vertical policy can expand. Fixed-size panels
    // get 0, and the spacer takes the leftover height.
    const bool grows = panel->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    layout->insertWidget(layout->count() - 1, frame, grows ? 1 : 0);

    connect(panel, &QObject::destroyed, this, &ControlBox::panelDestroyed);
    entries.append(entry);
    Q_EMIT panelsChanged();
    return true;
}

bool ControlBox::removePanel(const QString& name) {
    const int index = indexOf(name);
    if (index < 0)
        return false;
    // The panel is reparented away by release before the frame is deleted, so deleting the frame
    // does not delete the panel with it.
    Entry entry = entries.takeAt(index);
    release(entry);
    delete entry.frame;
    Q_EMIT panelsChanged();
    return true;
}

void ControlBox::release(Entry& entry) {
    QWidget* panel = entry.panel.data();
    if (panel == nullptr)
        return;
    // Disconnected first, so destroying the panel later under its former parent no longer reaches
    // this box.
    disconnect(panel, &QObject::destroyed, this, &ControlBox::panelDestroyed);
    panel->hide();
    panel->setParent(entry.formerParent.data());
    entry.panel.clear();
}

void ControlBox::panelDestroyed(QObject* object) {
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).key != object)
            continue;
        // The panel is still a child of the frame while it is being destroyed, so the frame
        // must outlive this call.
        QWidget* frame = entries.at(i).frame;
        entries.removeAt(i);
        frame->hide();
        // Deferred, so the frame is deleted only after the panel's destruction has finished.
        frame->deleteLater();
        Q_EMIT panelsChanged();
        return;
    }
}

bool ControlBox::setPanelVisible(const QString& name, bool visible) {
    const int index = indexOf(name);
    if (index < 0)
        return false;
    QWidget* frame = entries.at(index).frame;
    // No signal when the frame is already in the requested state. isHidden reflects only an
    // explicit hide, not the visibility of the box.
    if (frame->isHidden() == !visible)
        return true;
    frame->setVisible(visible);
    Q_EMIT panelsChanged();
    return true;
}

bool ControlBox::isPanelVisible(const QString& name) const {
    const int index = indexOf(name);
    return index >= 0 && !entries.at(index).frame->isHidden();
}

QStringList ControlBox::panelNames() const {
    QStringList names;
    names.reserve(entries.size());
    for (const Entry& entry : entries)
        names.append(entry.name);
    return names;
}

QWidget* ControlBox::panel(const QString& name) const {
    const int index = indexOf(name);
    return index >= 0 ? entries.at(index).panel.data() : nullptr;
}

int ControlBox::indexOf(const QString& name) const {
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).name == name)
            return i;
    }
    return -1;
}

}  // namespace scheduler
