#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TfrmDM;
namespace ui {
class IniFile;
}

// "Sync settings": how many weeks around today take part in a synchronisation, and where the
// synchronised calendar lives.
class TfrmSyncSettings : public QDialog {
    Q_OBJECT
public:
    // Reads the week settings through `dm` and the calendar location from `settings`.
    TfrmSyncSettings(QWidget* owner, TfrmDM* dm, ui::IniFile* settings);

    // The file chooser of "Browse...", replaced in tests; gets the current path, returns the
    // chosen one (empty: nothing chosen). Empty: the file dialog.
    static std::function<QString(QWidget* parent, const QString& current)> chooseCalendarFile;

    void btnOkClick();
    // Enables the week boxes exactly while "Synchronize only the" is selected.
    void radClick();

    QGroupBox* grpSynchronization;
    QRadioButton* radAll;
    QRadioButton* radOnly;
    QComboBox* cmbPast;
    QLabel* lbl1;
    QComboBox* cmbFuture;
    QLabel* lbl2;
    QGroupBox* grpCalendar = nullptr;
    QLineEdit* edtCalendar = nullptr;
    QPushButton* btnBrowseCalendar = nullptr;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    // The calendar's location; one group per kind of calendar.
    QGroupBox* createCalendarGroup();
    void writeCalendarGroup();

    TfrmDM* dm_;
    ui::IniFile* settings_;
};
