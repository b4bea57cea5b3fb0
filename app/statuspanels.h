#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class QLabel;
class QStatusBar;

namespace ui {
class IniFile;
}

// The status bar's panels: keyboard state, the hint, and the panels configured in section
// STATUSBAR of the settings file, which other parts write into by identifier.
class StatusPanels {
public:
    // `icons` are the pictures by image index (connected, disconnected, querying).
    StatusPanels(ui::IniFile& settings, QStatusBar* bar, QList<QIcon> icons);

    // The number of panels of the design: keyboard state and hint.
    static constexpr int basePanelCount = 2;

    // Adds the configured panels; called once.
    void CreateStatusPanels();
    // Writes into the first configured panel whose identifier matches (trimmed, case-sensitive);
    // reads the settings afresh every call.
    void SetStatusPanel(const QString& identifier, const QString& text, int imageIndex);

    // The insert key state shown in the keyboard panel ("INS" or "OVR").
    void setOverwrite(bool overwrite);

    int panelCount() const { return basePanelCount + static_cast<int>(panels_.size()); }
    // Configured panel i (status-bar panel 2 + i).
    QLabel* panel(int i) const { return panels_.value(i).text; }
    int panelImage(int i) const { return panels_.value(i).image; }
    QLabel* keyboardPanel() const { return keyboard_; }

private:
    struct Panel {
        QLabel* text = nullptr;
        QLabel* icon = nullptr;
        QWidget* box = nullptr;
        int image = -1;
    };
    static QString number(int i);

    ui::IniFile& settings_;
    QStatusBar* bar_;
    QList<QIcon> icons_;
    QLabel* keyboard_;
    QList<Panel> panels_;
};
