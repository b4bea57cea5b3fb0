/*
 * Builds the CalDAV account form and runs its connection test. testConnection() checks the
 * address, discovers the account's calendars with a client built from the current fields, and
 * passes them to listCalendars(), which fills the list and may select one. Choosing a row calls
 * pickCalendar(), which copies that calendar's URL into the calendar-address field. Edits to that
 * field are sent on as calendarUrlChanged. Every calendar gets a row, including those that take no
 * events, so a list row is also an index into calendars_. The button and list handlers run inside
 * ui::reportErrors.
 */
#include "caldavsettingsframe.h"

#include "caldavclient.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace calendar {

namespace {
// Restores the cursor however the test ends.
class WaitCursor {
public:
    // The cursor is restored in the destructor, so a discovery error thrown inside the try block
    // still restores it while the stack unwinds.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
}  // namespace

CalDavSettingsFrame::CalDavSettingsFrame(QWidget* parent)
    : QWidget(parent),
      address_(new QLineEdit(this)),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      test_(new QPushButton(tr("&Test"), this)),
      list_(new QListWidget(this)),
      calendarUrl_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("CalDavSettingsFrame"));
    address_->setObjectName(QStringLiteral("edCalDavAddress"));
    address_->setPlaceholderText(tr("https://calendar.example.org/"));
    user_->setObjectName(QStringLiteral("edCalDavUser"));
    password_->setObjectName(QStringLiteral("edCalDavPassword"));
    password_->setEchoMode(QLineEdit::Password);
    test_->setObjectName(QStringLiteral("btnCalDavTest"));
    test_->setToolTip(tr("Look for the calendars of this account"));
    list_->setObjectName(QStringLiteral("lbCalDavCalendars"));
    list_->setMinimumHeight(80);
    calendarUrl_->setObjectName(QStringLiteral("edCalDavCalendarUrl"));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    auto* addressLabel = new QLabel(tr("&Server or calendar address:"), this);
    addressLabel->setBuddy(address_);
    form->addRow(addressLabel, address_);
    auto* userLabel = new QLabel(tr("&User name:"), this);
    userLabel->setBuddy(user_);
    form->addRow(userLabel, user_);
    auto* passwordLabel = new QLabel(tr("Pass&word:"), this);
    passwordLabel->setBuddy(password_);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(password_, 1);
    passwordRow->addWidget(test_);
    form->addRow(passwordLabel, passwordRow);
    auto* listLabel = new QLabel(tr("Ca&lendars found:"), this);
    listLabel->setBuddy(list_);
    form->addRow(listLabel, list_);
    auto* urlLabel = new QLabel(tr("Calendar add&ress:"), this);
    urlLabel->setBuddy(calendarUrl_);
    form->addRow(urlLabel, calendarUrl_);

    connect(test_, &QPushButton::clicked, this,
            [this] { ui::reportErrors([this] { testConnection(); }); });
    connect(list_, &QListWidget::currentRowChanged, this,
            [this] { ui::reportErrors([this] { pickCalendar(); }); });
    // Sends on every change to the calendar address, whether typed, set through setCalendarUrl or
    // filled in by pickCalendar.
    connect(calendarUrl_, &QLineEdit::textChanged, this, &CalDavSettingsFrame::calendarUrlChanged);
}

QString CalDavSettingsFrame::address() const {
    // Trimmed, so leading or trailing spaces never reach discovery or the URL comparison in
    // listCalendars.
    return address_->text().trimmed();
}
void CalDavSettingsFrame::setAddress(const QString& value) {
    address_->setText(value);
}
QString CalDavSettingsFrame::userName() const {
    return user_->text().trimmed();
}
void CalDavSettingsFrame::setUserName(const QString& value) {
    user_->setText(value);
}
// The password is returned exactly as typed, without trimming.
QString CalDavSettingsFrame::password() const {
    return password_->text();
}
void CalDavSettingsFrame::setPassword(const QString& value) {
    password_->setText(value);
}
QString CalDavSettingsFrame::calendarUrl() const {
    return calendarUrl_->text().trimmed();
}
void CalDavSettingsFrame::setCalendarUrl(const QString& value) {
    calendarUrl_->setText(value);
}

bool CalDavSettingsFrame::testConnection() {
    // The old results are dropped first, so a failed or refused test leaves an empty list rather
    // than the calendars of an earlier address.
    calendars_.clear();
    list_->clear();
    if (address().isEmpty()) {
        ui::PromptService::warning(
            tr("Enter the address of the calendar server, or the full address of the calendar."));
        address_->setFocus();
        return false;
    }
    try {
        const WaitCursor wait;
        CalDavClient client(userName(), password());
        // A timeout of zero, the default, keeps the client's own timeout.
        if (timeout_ > 0)
            client.setTimeout(timeout_);
        // Only the calendar list of the discovery result is kept; the client exists only for this
        // test.
        calendars_ = CalDavDiscovery(client).discover(address()).calendars;
    } catch (const CalendarError& e) {
        ui::PromptService::error(e.message());
        return false;
    }
    // The list is filled even when no calendar takes events, so the user can see what was found
    // before the warning below.
    listCalendars();
    for (const CalDavCalendarInfo& c : std::as_const(calendars_)) {
        if (c.supportsEvents)
            return true;
    }
    ui::PromptService::warning(
        tr("The server holds no calendar for events for this user. "
           "Create one on the server first."));
    return false;
}

void CalDavSettingsFrame::listCalendars() {
    // Signals are blocked while the list fills, so setCurrentRow below does not fire
    // currentRowChanged; pickCalendar is called explicitly only when wanted.
    const QSignalBlocker blocker(list_);
    int chosen = -1;
    int firstUsable = -1;
    int usable = 0;
    for (const CalDavCalendarInfo& c : std::as_const(calendars_)) {
        auto* item = new QListWidgetItem(c.displayName, list_);
        item->setToolTip(c.url.toString());
        // A calendar that takes no events keeps a row, disabled and not selectable, so rows stay
        // aligned with calendars_.
        if (!c.supportsEvents) {
            item->setText(tr("%1 (takes no events)").arg(c.displayName));
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            continue;
        }
        // The item was just appended, so its row is the last one. For example, with A (no events),
        // B and C, B gets row 1 and becomes firstUsable, and usable ends at 2.
        const int row = list_->count() - 1;
        if (++usable == 1)
            firstUsable = row;
        if (c.url.toString() == calendarUrl())
            chosen = row;
    }
    // The calendar already chosen stays; otherwise the only usable one is taken.
    if (chosen >= 0) {
        // Selecting the already chosen calendar leaves the address field untouched, because
        // pickCalendar is not called.
        list_->setCurrentRow(chosen);
    } else if (usable == 1) {
        // With exactly one usable calendar, its URL is written into the address field. With two or
        // more and none matching, nothing is selected.
        list_->setCurrentRow(firstUsable);
        pickCalendar();
    }
}

void CalDavSettingsFrame::pickCalendar() {
    // The bounds check covers an empty or cleared list (row -1), and the supportsEvents check
    // keeps disabled rows from setting the address.
    const int row = list_->currentRow();
    if (row >= 0 && row < calendars_.size() && calendars_[row].supportsEvents)
        calendarUrl_->setText(calendars_[row].url.toString());
}

}  // namespace calendar
