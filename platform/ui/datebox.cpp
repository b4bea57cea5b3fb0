/*
 * Provides a date entry made of a line edit and a calendar drop-down button. Its own parser
 * accepts the locale's formats, month names, and bare numbers in the locale's field order. Typing
 * only colours refused text red; the date itself changes in commit on editingFinished or in pick
 * from the calendar. Both go through setDate, which clamps to the range and emits dateChanged only
 * when the date really changes. The popup and calendar are built on the first showCalendar and
 * reused. An invalid date shows as an empty box and is accepted only while emptyAllowed_ is set.
 */
#include "datebox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// The order of day, month and year in the locale's short format, e.g. "dMy" or "Mdy".
QString fieldOrder(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QList<std::pair<qsizetype, QChar>> at;
    for (QChar c : {u'd', u'M', u'y'}) {
        const qsizetype i = format.indexOf(c);
        // A field missing from the format sorts last, at the format's length. For example,
        // "dd/MM/yyyy" gives "dMy" and "M/d/yy" gives "Mdy".
        at.append({i < 0 ? format.size() : i, c});
    }
    std::sort(at.begin(), at.end());
    QString order;
    for (const auto& [index, c] : at)
        order += c;
    return order;
}

int fullYear(int year, qsizetype digits) {
    // Two digits or fewer read from 2000 on, so "25" gives 2025 while "1999" stays as typed.
    return digits <= 2 ? 2000 + year : year;
}

QDate fromFields(const QString& order, const QList<int>& values, const QList<qsizetype>& digits,
                 QDate today) {
    int day = 0;
    int month = 0;
    int year = today.year();
    QString fields = order;
    // With two numbers the year is left out and today's year is used; in order "dMy", "3/4" gives
    // 3 April of this year.
    if (values.size() == 2)
        fields.remove(u'y');
    for (qsizetype i = 0; i < values.size(); ++i) {
        switch (fields[i].unicode()) {
            case u'd':
                day = values[i];
                break;
            case u'M':
                month = values[i];
                break;
            default:
                year = fullYear(values[i], digits[i]);
        }
    }
    // A field left at 0 or out of range gives an invalid QDate, which callers treat as unreadable
    // text.
    return QDate(year, month, day);
}

}  // namespace

DateBox::DateBox(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("dateText"));
    edit_->installEventFilter(this);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("dateCalendarButton"));
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(QStringLiteral("Calendar (Alt+Down)"));
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    setFocusProxy(edit_);
    setFocusPolicy(edit_->focusPolicy());
    connect(edit_, &QLineEdit::editingFinished, this, &DateBox::commit);
    // Typing only colours the text; the date itself waits for commit.
    connect(edit_, &QLineEdit::textEdited, this, [this] { markRefused(!hasAcceptableInput()); });
    connect(button_, &QToolButton::clicked, this, &DateBox::showCalendar);
    // The example date is formatted in this box's locale, so the hint matches what parse accepts.
    setToolTip(QStringLiteral("Type a date such as %1")
                   .arg(format(QDate(QDate::currentDate().year(), 12, 25), locale())));
}

DateBox::~DateBox() = default;

QDate DateBox::parse(const QString& text, const QLocale& locale, QDate today) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    for (auto f : {QLocale::ShortFormat, QLocale::LongFormat, QLocale::NarrowFormat}) {
        QDate d = locale.toDate(t, f);
        // For example, a two-digit year that the locale reads as 1930 becomes 2030; formats with
        // "yyyy" are left alone.
        if (d.isValid()) {
            // A two-digit year reads as this century, not the last.
            if (!locale.dateFormat(f).contains(QStringLiteral("yyyy")) && d.year() < 2000)
                d = d.addYears(100);
            return d;
        }
    }
    // A month by name, with or without the day's name.
    for (const char* f : {"d MMMM yyyy", "d MMM yyyy", "MMMM d yyyy", "MMM d yyyy", "MMMM d, yyyy",
                          "MMM d, yyyy"}) {
        const QDate d = locale.toDate(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    // Numbers only, with anything between them.
    static const QRegularExpression allowed(QStringLiteral("^[0-9\\s./\\-,]+$"));
    // Letters or any other character at this point make the text unreadable.
    if (!allowed.match(t).hasMatch())
        return {};
    static const QRegularExpression number(QStringLiteral("[0-9]+"));
    QList<QString> groups;
    for (auto it = number.globalMatch(t); it.hasNext();)
        groups.append(it.next().captured());
    const QString order = fieldOrder(locale);
    if (groups.size() == 1) {
        // Digits typed without separators: two for the day and month, two or four for the
        // year, in the locale's order.
        const QString digits = groups.front();
        if (digits.size() != 4 && digits.size() != 6 && digits.size() != 8)
            return {};
        // For example, "250312" in order "dMy" gives yearDigits 2 and groups "25", "03", "12",
        // that is 25 March 2012; four digits give only the day and month, and today's year is
        // used.
        const qsizetype yearDigits = digits.size() == 4 ? 0 : digits.size() - 4;
        groups.clear();
        qsizetype at = 0;
        for (QChar c : order) {
            const qsizetype n = c == u'y' ? yearDigits : 2;
            if (n > 0)
                groups.append(digits.mid(at, n));
            at += n;
        }
    }
    // Text without digits, or with four or more numbers, is refused here.
    if (groups.size() < 2 || groups.size() > 3)
        return {};
    QList<int> values;
    QList<qsizetype> sizes;
    for (const QString& g : std::as_const(groups)) {
        // A number longer than four digits cannot be a day, month or year.
        if (g.size() > 4)
            return {};
        values.append(g.toInt());
        sizes.append(g.size());
    }
    // Year first with four digits: ISO order whatever the locale.
    if (groups.size() == 3 && sizes.front() == 4)
        return QDate(values[0], values[1], values[2]);
    // The branch above reads "2024-03-05" as 5 March 2024 even in a day-first locale; every other
    // text takes the locale's order here.
    return fromFields(order, values, sizes, today);
}

QString DateBox::format(QDate date, const QLocale& locale) {
    if (!date.isValid())
        return {};
    // Four-digit years, so that what is shown reads back the same in any century.
    QString f = locale.dateFormat(QLocale::ShortFormat);
    // For example, "dd/MM/yy" becomes "dd/MM/yyyy".
    if (!f.contains(QStringLiteral("yyyy")))
        f.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return locale.toString(date, f);
}

QDate DateBox::clamp(QDate date) const {
    if (!date.isValid())
        return date;
    // std::clamp needs minimum_ not after maximum_, and setDateRange only ever stores such a pair.
    return std::clamp(date, minimum_, maximum_);
}

void DateBox::setDate(QDate date) {
    // When empty is not allowed, an invalid date is refused and the box simply shows the current
    // date again.
    if (!date.isValid() && !emptyAllowed_) {
        showText();
        return;
    }
    date = clamp(date);
    // Compared after clamping, so a date beyond the range that clamps to the current one emits
    // nothing.
    const bool changed = date != date_;
    date_ = date;
    showText();
    if (changed)
        Q_EMIT dateChanged(date_);
}

void DateBox::setEmptyAllowed(bool allowed) {
    emptyAllowed_ = allowed;
    // Turning empty off while the box is empty fills in today, clamped into the range.
    if (!allowed && !date_.isValid())
        setDate(clamp(QDate::currentDate()));
}

void DateBox::setDateRange(QDate minimum, QDate maximum) {
    if (!minimum.isValid() || !maximum.isValid() || maximum < minimum)
        return;
    minimum_ = minimum;
    maximum_ = maximum;
    // Only a date now outside the new range moves, to the nearer bound.
    if (date_.isValid() && clamp(date_) != date_)
        setDate(clamp(date_));
}

bool DateBox::hasAcceptableInput() const {
    const QString text = edit_->text().trimmed();
    if (text.isEmpty())
        return emptyAllowed_;
    const QDate d = parse(text, locale(), QDate::currentDate());
    return d.isValid() && d >= minimum_ && d <= maximum_;
}

void DateBox::selectAll() {
    edit_->selectAll();
}

void DateBox::showText() {
    edit_->setText(format(date_, locale()));
    markRefused(false);
}

void DateBox::markRefused(bool refused) {
    // Returns early when nothing changes, so the palette is not rebuilt on every keystroke.
    if (refused == refused_)
        return;
    refused_ = refused;
    // Red text says the box will not take what it shows; the palette follows the style's.
    QPalette p = edit_->palette();
    // Accepted text takes the widget's own text colour, so a palette or style change from outside
    // is followed.
    p.setColor(QPalette::Text, refused ? QColor(Qt::red) : palette().color(QPalette::Text));
    edit_->setPalette(p);
}

bool DateBox::commit() {
    const QString text = edit_->text().trimmed();
    if (text.isEmpty()) {
        if (emptyAllowed_)
            setDate(QDate());
        else
            showText();
        // An empty entry is always accepted: it either clears the date or restores the shown one.
        return true;
    }
    const QDate d = parse(text, locale(), QDate::currentDate());
    // A date outside the range is refused like unreadable text instead of being clamped.
    if (d.isValid() && d >= minimum_ && d <= maximum_) {
        setDate(d);
        return true;
    }
    // Kept as typed, for the user to mend; the date stays the last one read.
    markRefused(true);
    return false;
}

void DateBox::showCalendar() {
    if (popup_ && popup_->isVisible())
        return;
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setObjectName(QStringLiteral("dateCalendarPopup"));
        popup_->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setObjectName(QStringLiteral("dateCalendar"));
        layout->addWidget(calendar_);
        connect(calendar_, &QCalendarWidget::clicked, this, &DateBox::pick);
        connect(calendar_, &QCalendarWidget::activated, this, &DateBox::pick);
    }
    // The range is set on every opening, so the calendar follows later calls to setDateRange.
    calendar_->setDateRange(minimum_, maximum_);
    // What the box shows, when it is a date; else the last date read; else today.
    QDate shown = parse(edit_->text(), locale(), QDate::currentDate());
    if (!shown.isValid())
        shown = date_.isValid() ? date_ : QDate::currentDate();
    calendar_->setSelectedDate(clamp(shown));
    calendar_->setCurrentPage(calendar_->selectedDate().year(), calendar_->selectedDate().month());
    popup_->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // Without room below the box, the popup opens above it instead.
        if (at.y() + popup_->height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        // Keeps the popup's right edge on screen; when the popup is wider than the screen, its
        // left edge aligns with the screen's.
        at.setX(
            std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup_->width())));
    }
    popup_->move(at);
    popup_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

QCalendarWidget* DateBox::calendar() const {
    return calendar_;
}

bool DateBox::isCalendarVisible() const {
    return popup_ && popup_->isVisible();
}

void DateBox::pick(QDate date) {
    // Both a click and Enter in the calendar arrive here; the popup closes before the date is set.
    if (popup_)
        popup_->hide();
    setDate(date);
    edit_->setFocus(Qt::PopupFocusReason);
}

bool DateBox::eventFilter(QObject* watched, QEvent* event) {
    // Accepting ShortcutOverride marks the key as used by the edit, so Qt delivers it as the
    // KeyPress handled below instead of firing the window's shortcut.
    if (watched == edit_ && event->type() == QEvent::ShortcutOverride) {
        // The box's own keys win over the window's shortcuts (Alt+Down is also "Next week").
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier) ||
            key->key() == Qt::Key_F4) {
            event->accept();
            return true;
        }
    }
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier) ||
            key->key() == Qt::Key_F4) {
            showCalendar();
            return true;
        }
        // Escape acts only while the text is refused; otherwise it goes on to the window, for
        // example to close a dialog.
        if (key->key() == Qt::Key_Escape && refused_) {
            // Escape gives back the last date read.
            showText();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateBox::changeEvent(QEvent* event) {
    // The shown text is reformatted in the new locale; the date itself stays the same.
    if (event->type() == QEvent::LocaleChange)
        showText();
    QWidget::changeEvent(event);
}

}  // namespace ui
