#include "frmsyncsettings.h"

#include "syncwindowchoice.h"

#include "data/frmdm.h"
#include "platform/calendar/calendarsettings.h"
#include "platform/ui/errorreport.h"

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
#include <QVBoxLayout>

std::function<QString(QWidget*, const QString&)> TfrmSyncSettings::chooseCalendarFile;

namespace {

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
    weeks->addWidget(radAll, 0, 0, 1, 3);
    weeks->addWidget(radOnly, 1, 0, 1, 3);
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
    setFixedSize(sizeHint());

    const exchange::SyncWindowChoice choice =
        exchange::SyncWindowChoice::fromWeeks(dm_->GetSyncPastWeeks(), dm_->GetSyncFutureWeeks());
    (choice.all ? radAll : radOnly)->setChecked(true);
    cmbPast->setEditText(choice.past);
    cmbFuture->setEditText(choice.future);
    radClick();

    connect(radAll, &QRadioButton::clicked, this, [this] { radClick(); });
    connect(radOnly, &QRadioButton::clicked, this, [this] { radClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        ui::reportErrors([this] {
            btnOkClick();
            accept();
        });
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSyncSettings::radClick() {
    const bool only = radOnly->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(cmbPast), static_cast<QWidget*>(lbl1),
                       static_cast<QWidget*>(cmbFuture), static_cast<QWidget*>(lbl2)})
        w->setEnabled(only);
}

void TfrmSyncSettings::btnOkClick() {
    exchange::SyncWindowChoice choice;
    choice.all = !radOnly->isChecked();
    choice.past = cmbPast->currentText();
    choice.future = cmbFuture->currentText();
    const auto [past, future] = choice.toWeeks();
    dm_->SetSyncPastWeeks(past);
    dm_->SetSyncFutureWeeks(future);
    writeCalendarGroup();
}

QGroupBox* TfrmSyncSettings::createCalendarGroup() {
    grpCalendar = new QGroupBox(QStringLiteral("Calendar"), this);
    grpCalendar->setObjectName(QStringLiteral("grpCalendar"));
    auto* label = new QLabel(QStringLiteral("Calendar &file:"), grpCalendar);
    edtCalendar = new QLineEdit(calendar::readSyncCalendar(*settings_), grpCalendar);
    edtCalendar->setObjectName(QStringLiteral("edtCalendar"));
    edtCalendar->setMinimumWidth(280);
    edtCalendar->setPlaceholderText(calendar::defaultSyncCalendar());
    label->setBuddy(edtCalendar);
    btnBrowseCalendar = new QPushButton(QStringLiteral("&Browse..."), grpCalendar);
    btnBrowseCalendar->setObjectName(QStringLiteral("btnBrowseCalendar"));
    auto* row = new QHBoxLayout(grpCalendar);
    row->addWidget(label);
    row->addWidget(edtCalendar, 1);
    row->addWidget(btnBrowseCalendar);
    connect(btnBrowseCalendar, &QPushButton::clicked, this, [this] {
        const QString current = edtCalendar->text();
        // The calendar may not exist yet: the first synchronisation creates it.
        const QString chosen = chooseCalendarFile
                                   ? chooseCalendarFile(this, current)
                                   : QFileDialog::getSaveFileName(
                                         this, QStringLiteral("Calendar file"), current,
                                         QStringLiteral("iCalendar files (*.ics);;All files (*)"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            edtCalendar->setText(chosen);
    });
    return grpCalendar;
}

void TfrmSyncSettings::writeCalendarGroup() {
    calendar::writeSyncCalendar(*settings_, edtCalendar->text().trimmed());
}
