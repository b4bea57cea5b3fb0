#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class PasswordStore;
class TfrmDM;
namespace ui {
class IniFile;
}
namespace calendar {
class CalDavSettingsFrame;
struct SyncCalendarSettings;
}  // namespace calendar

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
    // Where the CalDAV password is kept, replaced in tests (null: no keyring). Empty: the
    // desktop keyring.
    static std::function<std::unique_ptr<PasswordStore>()> openPasswordStore;
    ~TfrmSyncSettings() override;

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
    // The kind of calendar: "iCalendar file" or "CalDAV server", each with its page of fields.
    QComboBox* cmbCalendarKind = nullptr;
    QStackedWidget* pgCalendar = nullptr;
    calendar::CalDavSettingsFrame* frmCalDav = nullptr;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    // The calendar's location; one group per kind of calendar.
    QGroupBox* createCalendarGroup();
    QWidget* createFilePage();
    // The calendar chosen; throws CalendarError when CalDAV is chosen without a calendar.
    calendar::SyncCalendarSettings calendarChoice() const;
    void writeCalendarGroup(const calendar::SyncCalendarSettings& choice);

    TfrmDM* dm_;
    ui::IniFile* settings_;
    std::unique_ptr<PasswordStore> passwordStore_;
};
