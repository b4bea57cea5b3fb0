#pragma once

#include "reminderservice.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace scheduler {

// How far an event's start lies from now, as the reminders list shows it: "in 10 minutes",
// "5 minutes overdue", "Now" (within a minute). Whole units, rounded down.
QString reminderDueText(qint64 msecsUntilStart);

// A non-modal tool window over the active reminders of a reminder service: the user opens,
// dismisses or snoozes them. It shows itself when a reminder falls due that no handler
// suppressed, and hides when the last reminder is gone.
class RemindersWindow : public QWidget {
    Q_OBJECT
public:
    explicit RemindersWindow(ReminderService* service, QWidget* parent = nullptr);

    ReminderService* service() const { return service_; }

    // The reminders as listed, and those selected (in list order).
    const QList<Reminder>& reminders() const { return shown_; }
    QList<Reminder> selectedReminders() const;

    // The buttons' commands; errors reach the caller.
    void openItem();
    void dismissSelected();
    void dismissAll();
    void snoozeSelected();
    // Rewrites the "Due in" texts against the service's clock; a timer does it while shown.
    void updateDueTexts();

    // The snooze choices: captions and their lengths.
    static QList<std::pair<QString, qint64>> snoozeChoices();

    QTreeWidget* list() const { return list_; }
    QComboBox* snoozeBox() const { return snoozeBox_; }
    QPushButton* openButton() const { return openButton_; }
    QPushButton* dismissButton() const { return dismissButton_; }
    QPushButton* dismissAllButton() const { return dismissAllButton_; }
    QPushButton* snoozeButton() const { return snoozeButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void remindersChanged();
    void fillList(const QList<Reminder>& reminders);
    void updateDetails();
    // Runs a command from a button or key: its errors are shown, never passed to Qt.
    void command(void (RemindersWindow::*action)());

    QPointer<ReminderService> service_;
    QList<Reminder> shown_;
    QTimer dueTimer_;
    QLabel* subject_ = nullptr;
    QLabel* startTime_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QComboBox* snoozeBox_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* dismissButton_ = nullptr;
    QPushButton* dismissAllButton_ = nullptr;
    QPushButton* snoozeButton_ = nullptr;
};

}  // namespace scheduler
