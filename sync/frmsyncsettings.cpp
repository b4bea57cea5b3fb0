/*
 * Edits the synchronisation settings: the range of weeks, kept through the data module, and the
 * calendar's location, kept in the settings file with the CalDAV password in a password store. The
 * constructor builds the weeks group and the calendar group, then loads the stored values into
 * them. OK runs btnOkClick and then accept. btnOkClick reads the calendar choice first, which may
 * throw, and only then writes the weeks and the calendar. Two static hooks, when set, replace the
 * file chooser and the password store.
 */
#include "frmsyncsettings.h"

#include "syncwindowchoice.h"

#include "data/calendaraccount.h"
#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "platform/calendar/caldavsettingsframe.h"
#include "platform/calendar/calendardata.h"
#include "platform/calendar/calendarsettings.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/filedialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

// Both hooks start empty, which selects the file dialog and the desktop keyring.
std::function<QString(QWidget*, const QString&)> TfrmSyncSettings::chooseCalendarFile;
std::function<std::unique_ptr<PasswordStore>()> TfrmSyncSettings::openPasswordStore;

namespace {

// An editable drop-down of the offered week counts. Typed text must match the SyncWindowChoice
// pattern, and NoInsert keeps typed values out of the list.
QComboBox* weeksBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(exchange::SyncWindowChoice::offered());
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(exchange::SyncWindowChoice::pattern()), box));
    return box;
}

}  // namespace

TfrmSyncSettings::TfrmSyncSettings(QWidget* owner, TfrmDM* dm, ui::IniFile* settings)
    : QDialog(owner), dm_(dm), settings_(settings) {
    setObjectName(QStringLiteral("frmSyncSettings"));
    setWindowTitle(QStringLiteral("Sync settings"));

    grpSynchronization = new QGroupBox(QStringLiteral("Synchronization"), this);
    radAll = new QRadioButton(QStringLiteral("Synchronize &all appointments."), grpSynchronization);
    radAll->setObjectName(QStringLiteral("radAll"));
    radOnly = new QRadioButton(QStringLiteral("Synchronize &only the"), grpSynchronization);
    radOnly->setObjectName(QStringLiteral("radOnly"));
    cmbPast = weeksBox(grpSynchronization, "cmbPast");
    lbl1 = new QLabel(QStringLiteral("&past weeks of appointments and"), grpSynchronization);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setBuddy(cmbPast);
    cmbFuture = weeksBox(grpSynchronization, "cmbFuture");
    lbl2 = new QLabel(QStringLiteral("&future weeks of appointments."), grpSynchronization);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    lbl2->setBuddy(cmbFuture);

    auto* weeks = new QGridLayout(grpSynchronization);
    weeks->addWidget(radAll, 0, 0, 1, 3, Qt::AlignLeft);
    weeks->addWidget(radOnly, 1, 0, 1, 3, Qt::AlignLeft);
    weeks->addWidget(cmbPast, 2, 1);
    weeks->addWidget(lbl1, 2, 2);
    weeks->addWidget(cmbFuture, 3, 1);
    weeks->addWidget(lbl2, 3, 2);
    weeks->setColumnMinimumWidth(0, 16);
    weeks->setColumnStretch(2, 1);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpSynchronization);
    layout->addWidget(createCalendarGroup());
    layout->addLayout(buttons);
    // The size is fixed to what the layout needs once both groups are in it.
    setFixedSize(sizeHint());

    // The stored week counts become a choice: either all, or past and future texts that go into
    // the boxes.
    const exchange::SyncWindowChoice choice =
        exchange::SyncWindowChoice::fromWeeks(dm_->GetSyncPastWeeks(), dm_->GetSyncFutureWeeks());
    (choice.all ? radAll : radOnly)->setChecked(true);
    cmbPast->setEditText(choice.past);
    cmbFuture->setEditText(choice.future);
    // setChecked emits no clicked signal, so the boxes are enabled or disabled here to match the
    // loaded radio button.
    radClick();

    connect(radAll, &QRadioButton::clicked, this, [this] { radClick(); });
    connect(radOnly, &QRadioButton::clicked, this, [this] { radClick(); });
    // If btnOkClick throws, accept is not reached and the dialog stays open with the values
    // entered.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        ui::reportErrors([this] {
            btnOkClick();
            accept();
        });
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSyncSettings::~TfrmSyncSettings() = default;

void TfrmSyncSettings::radClick() {
    const bool only = radOnly->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(cmbPast), static_cast<QWidget*>(lbl1),
                       static_cast<QWidget*>(cmbFuture), static_cast<QWidget*>(lbl2)})
        w->setEnabled(only);
}

void TfrmSyncSettings::btnOkClick() {
    // Checked first, so that nothing is written when the calendar is incomplete.
    const calendar::SyncCalendarSettings calendarChosen = calendarChoice();
    exchange::SyncWindowChoice choice;
    choice.all = !radOnly->isChecked();
    choice.past = cmbPast->currentText();
    choice.future = cmbFuture->currentText();
    // toWeeks turns the choice back into the two counts that are written through the data module.
    const auto [past, future] = choice.toWeeks();
    dm_->SetSyncPastWeeks(past);
    dm_->SetSyncFutureWeeks(future);
    writeCalendarGroup(calendarChosen);
}

QGroupBox* TfrmSyncSettings::createCalendarGroup() {
    // The stored settings fill both pages, whichever kind is chosen.
    const calendar::SyncCalendarSettings stored = calendar::readSyncCalendarSettings(*settings_);
    grpCalendar = new QGroupBox(QStringLiteral("Calendar"), this);
    grpCalendar->setObjectName(QStringLiteral("grpCalendar"));
    auto* kindLabel = new QLabel(QStringLiteral("&Kind:"), grpCalendar);
    cmbCalendarKind = new QComboBox(grpCalendar);
    cmbCalendarKind->setObjectName(QStringLiteral("cmbCalendarKind"));
    cmbCalendarKind->addItems({QStringLiteral("iCalendar file"), QStringLiteral("CalDAV server")});
    kindLabel->setBuddy(cmbCalendarKind);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(cmbCalendarKind);
    kindRow->addStretch(1);

    pgCalendar = new QStackedWidget(grpCalendar);
    pgCalendar->setObjectName(QStringLiteral("pgCalendar"));
    pgCalendar->addWidget(createFilePage());
    frmCalDav = new calendar::CalDavSettingsFrame(pgCalendar);
    pgCalendar->addWidget(frmCalDav);
    frmCalDav->setAddress(stored.calDavUrl);
    frmCalDav->setUserName(stored.calDavUser);
    frmCalDav->setCalendarUrl(stored.calDavUrl);

    auto* layout = new QVBoxLayout(grpCalendar);
    layout->addLayout(kindRow);
    layout->addWidget(pgCalendar);
    // The page follows the kind drop-down: index 0 is the file page and index 1 the CalDAV page,
    // in the order they were added.
    connect(cmbCalendarKind, &QComboBox::currentIndexChanged, pgCalendar,
            &QStackedWidget::setCurrentIndex);
    // This is set after connecting, so a stored CalDAV kind switches the page to 1. For a file the
    // index is already 0, and no signal is needed.
    cmbCalendarKind->setCurrentIndex(stored.kind == calendar::SyncCalendarKind::CalDav ? 1 : 0);

    // The keyring is asked only when there is an account to read the password of.
    passwordStore_ = openPasswordStore ? openPasswordStore() : PasswordStore::keyring();
    // With no stored CalDAV address there is no account, so no password is read.
    if (!stored.calDavUrl.isEmpty())
        frmCalDav->setPassword(readCalDavPassword(*settings_, passwordStore_.get(), stored));
    return grpCalendar;
}

// The field starts with the stored calendar path; when empty, it shows the default path as a
// placeholder.
QWidget* TfrmSyncSettings::createFilePage() {
    auto* page = new QWidget(this);
    auto* label = new QLabel(QStringLiteral("Calendar fi&le:"), page);
    edtCalendar = new QLineEdit(calendar::readSyncCalendar(*settings_), page);
    edtCalendar->setObjectName(QStringLiteral("edtCalendar"));
    edtCalendar->setMinimumWidth(280);
    edtCalendar->setPlaceholderText(calendar::defaultSyncCalendar());
    label->setBuddy(edtCalendar);
    btnBrowseCalendar = new QPushButton(QStringLiteral("&Browse..."), page);
    btnBrowseCalendar->setObjectName(QStringLiteral("btnBrowseCalendar"));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(edtCalendar, 1);
    row->addWidget(btnBrowseCalendar);
    // The file row keeps to the top of its page when the CalDAV page is taller.
    row->setAlignment(Qt::AlignTop);
    // A chosen path replaces the text; an empty result leaves the text as it was.
    connect(btnBrowseCalendar, &QPushButton::clicked, this, [this] {
        const QString current = edtCalendar->text();
        // The calendar may not exist yet: the first synchronisation creates it.
        const QString chosen =
            chooseCalendarFile
                ? chooseCalendarFile(this, current)
                : ui::askSaveFileName(this, QStringLiteral("Calendar file"), current,
                                      QStringLiteral("iCalendar files (*.ics);;All files (*)"),
                                      QFileDialog::DontConfirmOverwrite);
        // A save dialog lets the user pick a path that does not exist yet, and it takes an
        // existing file without asking to overwrite.
        if (!chosen.isEmpty())
            edtCalendar->setText(chosen);
    });
    return page;
}

calendar::SyncCalendarSettings TfrmSyncSettings::calendarChoice() const {
    // Both the file path and the CalDAV fields are always filled, whichever kind is chosen; only
    // kind says which one is used.
    calendar::SyncCalendarSettings choice;
    choice.kind = cmbCalendarKind->currentIndex() == 1 ? calendar::SyncCalendarKind::CalDav
                                                       : calendar::SyncCalendarKind::File;
    choice.file = edtCalendar->text().trimmed();
    choice.calDavUrl = frmCalDav->calendarUrl();
    choice.calDavUser = frmCalDav->userName();
    // Only CalDAV needs an address here; an empty file path is accepted as it is.
    if (choice.kind == calendar::SyncCalendarKind::CalDav && choice.calDavUrl.isEmpty()) {
        throw calendar::CalendarError(QStringLiteral(
            "Choose the CalDAV calendar: press \"Test\" to list the calendars of the account, "
            "or enter the calendar's address."));
    }
    return choice;
}

void TfrmSyncSettings::writeCalendarGroup(const calendar::SyncCalendarSettings& choice) {
    calendar::writeSyncCalendarSettings(*settings_, choice);
    // The password is written only for a CalDAV calendar.
    if (choice.kind == calendar::SyncCalendarKind::CalDav)
        writeCalDavPassword(*settings_, passwordStore_.get(), choice, frmCalDav->password());
}
