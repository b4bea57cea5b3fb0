#pragma once

#include "recurrencechoice.h"
#include "recurrenceinfo.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace scheduler {

// The window in which the user sets how an event recurs: the pattern (daily, weekly, monthly,
// yearly), the range, and a list of the first occurrences that follows every change. It only
// shows and returns the rule; the caller writes it into the event.
class RecurrenceDialog : public QDialog {
    Q_OBJECT
public:
    // The event's start and finish are wall-clock milliseconds (schedulertime.h); they give the
    // series its time of day. Invalid information starts a new rule.
    RecurrenceDialog(const RecurrenceInfo& info, qint64 eventStartWall, qint64 eventFinishWall,
                     QWidget* parent = nullptr);

    // The rule as edited; meaningful once the dialog was accepted with OK.
    RecurrenceInfo recurrenceInfo() const { return result_; }
    // The dialog was closed with "Remove recurrence": the event is to recur no more.
    bool recurrenceRemoved() const { return removed_; }

    void accept() override;

private:
    QWidget* buildDailyPage();
    QWidget* buildWeeklyPage();
    QWidget* buildMonthlyPage();
    QWidget* buildYearlyPage();
    QWidget* buildRange();
    void fillDayTypes(QComboBox* box) const;
    void fillOrdinals(QComboBox* box) const;
    void fillMonths(QComboBox* box) const;
    // Choosing a control of a row chooses the row.
    void selectsRow(QSpinBox* spin, QRadioButton* row);
    void selectsRow(QComboBox* box, QRadioButton* row);
    void selectsRow(QDateEdit* edit, QRadioButton* row);

    void showChoice(const RecurrenceChoice& choice);
    RecurrenceChoice choice() const;
    void updatePreview();
    void removeRecurrence();

    RecurrenceInfo original_;
    RecurrenceInfo result_;
    qint64 eventStartWall_ = 0;
    qint64 eventFinishWall_ = 0;
    bool removed_ = false;
    bool showing_ = false;  // controls are being filled: no preview yet

    std::array<QRadioButton*, 4> kinds_{};
    QButtonGroup* kindGroup_ = nullptr;
    QStackedWidget* pages_ = nullptr;

    QRadioButton* dailyEvery_ = nullptr;
    QSpinBox* dailyDays_ = nullptr;
    QRadioButton* dailyWeekday_ = nullptr;

    QSpinBox* weeklyWeeks_ = nullptr;
    std::array<QCheckBox*, 7> weekDays_{};  // Monday first, as Qt numbers the days

    QRadioButton* monthlyDayRow_ = nullptr;
    QSpinBox* monthlyDay_ = nullptr;
    QSpinBox* monthlyMonths_ = nullptr;
    QRadioButton* monthlyDayTypeRow_ = nullptr;
    QComboBox* monthlyOrdinal_ = nullptr;
    QComboBox* monthlyDayType_ = nullptr;
    QSpinBox* monthlyDayTypeMonths_ = nullptr;

    QRadioButton* yearlyDayRow_ = nullptr;
    QComboBox* yearlyMonth_ = nullptr;
    QSpinBox* yearlyDay_ = nullptr;
    QRadioButton* yearlyDayTypeRow_ = nullptr;
    QComboBox* yearlyOrdinal_ = nullptr;
    QComboBox* yearlyDayType_ = nullptr;
    QComboBox* yearlyDayTypeMonth_ = nullptr;
    QSpinBox* yearlyYears_ = nullptr;

    QDateEdit* start_ = nullptr;
    QRadioButton* noEnd_ = nullptr;
    QRadioButton* endAfter_ = nullptr;
    QSpinBox* count_ = nullptr;
    QRadioButton* endBy_ = nullptr;
    QDateEdit* until_ = nullptr;

    QLabel* description_ = nullptr;
    QListWidget* preview_ = nullptr;
    QPushButton* remove_ = nullptr;
};

}  // namespace scheduler
