#pragma once

#include <QDate>
#include <QLocale>
#include <QPointer>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

namespace ui {

// A date typed whole or picked from a calendar. The typed text is read when the typing ends
// (Enter or leaving the box): the locale's short date format, also with any separator or none,
// with a two-digit year or none (the current year), or ISO. Text that is no date stays as typed
// and is marked, and the date stays the last one read. An empty box holds no date, where that
// is allowed.
class DateBox : public QWidget {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);
    ~DateBox() override;

    // A null date when empty.
    QDate date() const { return date_; }
    // A null date empties the box (or, when that is not allowed, is ignored). Reports the change.
    void setDate(QDate date);
    bool isEmptyAllowed() const { return emptyAllowed_; }
    void setEmptyAllowed(bool allowed);
    void setDateRange(QDate minimum, QDate maximum);
    QDate minimumDate() const { return minimum_; }
    QDate maximumDate() const { return maximum_; }

    // False while the box shows text that is no date it accepts.
    bool hasAcceptableInput() const;
    // Reads the text now, as when the typing ends; false when it is no date the box accepts.
    bool commit();
    QLineEdit* lineEdit() const { return edit_; }
    void selectAll();
    // The drop-down calendar; it opens at the date, or at today when the box is empty.
    void showCalendar();
    QCalendarWidget* calendar() const;
    bool isCalendarVisible() const;

    // The date a text names, read in the locale's order of day, month and year; null when none.
    static QDate parse(const QString& text, const QLocale& locale, QDate today);
    // The text the box shows for a date.
    static QString format(QDate date, const QLocale& locale);

Q_SIGNALS:
    // The date changed: typed and finished, picked, or set.
    void dateChanged(QDate date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void pick(QDate date);
    void showText();
    void markRefused(bool refused);
    QDate clamp(QDate date) const;

    QLineEdit* edit_;
    QToolButton* button_;
    QPointer<QFrame> popup_;
    QCalendarWidget* calendar_ = nullptr;
    QDate date_;
    QDate minimum_{1753, 1, 1};
    QDate maximum_{9999, 12, 31};
    bool emptyAllowed_ = true;
    bool refused_ = false;
};

}  // namespace ui
