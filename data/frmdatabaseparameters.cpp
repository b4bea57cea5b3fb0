/*
 * Shows a dialog that edits a caller-owned ConnectionParams record in place. The constructor
 * builds the widgets, fills them from the record and shows the embedded file's path when the
 * record is the embedded default. Changing the provider turns the server and login fields on or
 * off. OK trims the fields, writes them back into the record and then runs the replaceable tester.
 * The dialog is accepted only if that test succeeds; on failure the record already holds the
 * edited values and the dialog stays open.
 */
#include "frmdatabaseparameters.h"

#include "platform/db/connectionsettings.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/promptservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Provider names as stored, with what the drop-down shows. The first entry, no provider, means
// the embedded database when no server is given either.
const QList<std::pair<QString, QString>>& providers() {
    // Built once on first call; the entry order fixes the combo indices, so index 0 is the first
    // entry.
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("SQLite"), QStringLiteral("SQLite")},
        {QStringLiteral("PostgreSQL"), QStringLiteral("PostgreSQL")},
        {QStringLiteral("SQLServer"), QStringLiteral("SQL Server")},
    };
    return list;
}

}  // namespace

TfrmDatabaseParameters::TfrmDatabaseParameters(QWidget* owner, ConnectionParams& params,
                                               QString embeddedFile)
    : QDialog(owner), params_(params), embeddedFile_(std::move(embeddedFile)) {
    setWindowTitle(QStringLiteral("Database parameters"));
    setObjectName(QStringLiteral("frmDatabaseParameters"));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    auto* intro = new QLabel(
        QStringLiteral("The application uses the following parameters to connect to the database."),
        this);
    intro->setWordWrap(true);
    auto* header = new QHBoxLayout;
    header->addWidget(icon, 0, Qt::AlignTop);
    header->addWidget(intro, 1);

    cmbProvider = new QComboBox(this);
    // The stored name goes in as item data and the caption as the visible text, so lookups and
    // isSqlite() compare stored names, never captions.
    for (const auto& [name, caption] : providers())
        cmbProvider->addItem(caption, name);
    editServer = new QLineEdit(this);
    editDatabase = new QLineEdit(this);
    btnBrowse = new QToolButton(this);
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Choose the database file"));
    editUsername = new QLineEdit(this);
    editPassword = new QLineEdit(this);
    editPassword->setEchoMode(QLineEdit::Password);
    chkShowPassword = new QCheckBox(QStringLiteral("Sho&w password"), this);
    chkSaveParameters = new QCheckBox(QStringLiteral("Save these parameters for later use"), this);

    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(editDatabase, 1);
    databaseRow->addWidget(btnBrowse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("P&rovider:"), cmbProvider);
    form->addRow(QStringLiteral("Server name:"), editServer);
    form->addRow(QStringLiteral("Database name:"), databaseRow);
    form->addRow(QStringLiteral("Username:"), editUsername);
    form->addRow(QStringLiteral("Password:"), editPassword);
    form->addRow(QString(), chkShowPassword);
    form->addRow(QString(), chkSaveParameters);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    lblStatus = new QLabel(this);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Annuleren"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(line);
    layout->addLayout(buttons);
    resize(438, 300);

    setTabOrder(cmbProvider, editServer);
    setTabOrder(editServer, editDatabase);
    setTabOrder(editDatabase, editUsername);
    setTabOrder(editUsername, editPassword);
    setTabOrder(editPassword, btnOk);
    setTabOrder(btnOk, btnCancel);
    // The Save check box is reached after Cancel; the show-password box is left out of this
    // explicit chain.
    setTabOrder(btnCancel, chkSaveParameters);

    // Provider names compare without case, as the connection reads them.
    const auto provider = db::providerFromName(params_.GetProvider());
    // An unknown or empty provider yields no value, so index stays -1 and one of the two fallbacks
    // below picks the entry.
    const int index = provider ? cmbProvider->findData(db::providerName(*provider)) : -1;
    if (index >= 0)
        cmbProvider->setCurrentIndex(index);
    else if (params_.IsEmbeddedDefault())
        cmbProvider->setCurrentIndex(0);
    else  // a server without a provider: the sites before the provider setting ran SQL Server
        cmbProvider->setCurrentIndex(cmbProvider->findData(QStringLiteral("SQLServer")));
    editServer->setText(params_.GetDataSource());
    // For the embedded default the field shows the full embedded file path, which btnOkClick
    // compares against to keep the record embedded.
    editDatabase->setText(params_.IsEmbeddedDefault() ? embeddedFile_ : params_.GetDataBase());
    editUsername->setText(params_.GetUserID());
    editPassword->setText(params_.GetPassWord());
    lblStatus->clear();
    chkSaveParameters->setChecked(true);
    // Called by hand because the index was set before currentIndexChanged is connected below, so
    // no signal set the fields' enabled state.
    providerChanged();

    // The default test allows 10 for the connect and passes the embedded file so an
    // embedded-default record can be opened.
    tester_ = [this](const ConnectionParams& p) { return p.TestConnection(10, embeddedFile_); };
    connect(cmbProvider, &QComboBox::currentIndexChanged, this, [this] { providerChanged(); });
    connect(btnBrowse, &QToolButton::clicked, this, [this] { browseForFile(); });
    connect(chkShowPassword, &QCheckBox::toggled, this, [this](bool show) {
        editPassword->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmDatabaseParameters::isSqlite() const {
    // Compares the stored name from item data, so the caption text can change without affecting
    // this test.
    return cmbProvider->currentData().toString() == u"SQLite";
}

void TfrmDatabaseParameters::providerChanged() {
    // An SQLite database is a file: no server, no login.
    const bool sqlite = isSqlite();
    editServer->setEnabled(!sqlite);
    editUsername->setEnabled(!sqlite);
    editPassword->setEnabled(!sqlite);
    chkShowPassword->setEnabled(!sqlite);
    // The browse button is shown only for SQLite, where the database name is a file path.
    btnBrowse->setVisible(sqlite);
}

void TfrmDatabaseParameters::browseForFile() {
    // Starts from the current field text; cancelling returns an empty string, which leaves the
    // field unchanged.
    const QString file =
        ui::askOpenFileName(this, QStringLiteral("Database file"), editDatabase->text(),
                            QStringLiteral("Agendix databases (*.db *.sqlite);;All files (*)"));
    if (!file.isEmpty())
        editDatabase->setText(file);
}

void TfrmDatabaseParameters::btnOkClick() {
    const bool sqlite = isSqlite();
    QString database = ConnectionParams::Trimmed(editDatabase->text());
    // The embedded file chosen as such stays the embedded default (no provider, no server).
    const bool embedded = sqlite && !embeddedFile_.isEmpty() && database == embeddedFile_;
    params_.SetProvider(embedded ? QString() : cmbProvider->currentData().toString());
    // For SQLite the server, user and password are cleared rather than kept, so a stale server
    // login is not saved with a file database.
    params_.SetDataSource(sqlite ? QString() : ConnectionParams::Trimmed(editServer->text()));
    params_.SetDataBase(embedded ? QString() : database);
    params_.SetUserID(sqlite ? QString() : ConnectionParams::Trimmed(editUsername->text()));
    params_.SetPassWord(sqlite ? QString() : ConnectionParams::Trimmed(editPassword->text()));

    lblStatus->setText(QStringLiteral("Trying to connect to the server ..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the status text and wait cursor be painted before the test blocks the event loop.
    QCoreApplication::processEvents();
    bool connected = false;
    QString refusal;
    {
        // Its destructor runs on normal exit and when an exception other than ForeignDatabaseError
        // leaves the test, so the label and cursor are always restored.
        struct Restore {
            QLabel* status;
            ~Restore() {
                status->clear();
                QApplication::restoreOverrideCursor();
            }
        } restore{lblStatus};
        try {
            // Only ForeignDatabaseError is caught here; its message replaces the general one
            // below. Other exceptions propagate out of this method.
            connected = tester_(params_);
        } catch (const ForeignDatabaseError& e) {
            refusal = e.message();
        }
    }
    // The record was written before the test, so a failed test still leaves the edited values in
    // params_.
    if (connected) {
        accept();
        return;
    }
    ui::PromptService::error(
        !refusal.isEmpty()
            ? refusal
            : QStringLiteral(
                  "The application cannot connect to the database with the parameters specified."));
}
