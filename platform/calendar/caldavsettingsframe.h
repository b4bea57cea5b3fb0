#pragma once

#include "caldavdiscovery.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace calendar {

// The CalDAV account's fields of the synchronisation settings: server or calendar address,
// user name, password, a "Test" button that looks for the account's calendars and lists them,
// and the address of the calendar chosen (picked from the list or typed). A failure is shown as
// one message through the prompt service.
class CalDavSettingsFrame : public QWidget {
    Q_OBJECT

public:
    explicit CalDavSettingsFrame(QWidget* parent = nullptr);

    QString address() const;
    void setAddress(const QString& value);
    QString userName() const;
    void setUserName(const QString& value);
    QString password() const;
    void setPassword(const QString& value);
    // The calendar collection to synchronise with.
    QString calendarUrl() const;
    void setCalendarUrl(const QString& value);

    // How long the test waits for the server (the client's default unless set).
    void setTimeout(int msecs) { timeout_ = msecs; }

    // Looks for the calendars with the fields as they are and lists them; the only one found,
    // or the one already chosen, is selected. Returns whether a calendar taking events was
    // found; otherwise one message was shown.
    bool testConnection();
    const QList<CalDavCalendarInfo>& calendars() const { return calendars_; }

    QPushButton* testButton() const { return test_; }
    QListWidget* calendarList() const { return list_; }

Q_SIGNALS:
    void calendarUrlChanged(const QString& url);

private:
    void listCalendars();
    void pickCalendar();

    QLineEdit* address_;
    QLineEdit* user_;
    QLineEdit* password_;
    QPushButton* test_;
    QListWidget* list_;
    QLineEdit* calendarUrl_;
    QList<CalDavCalendarInfo> calendars_;
    int timeout_ = 0;
};

}  // namespace calendar
