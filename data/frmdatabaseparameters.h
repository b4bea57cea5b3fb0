#pragma once

#include "connectionparams.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Database parameters": edits a ConnectionParams record in place and accepts only values with
// which a connection opened a moment before.
class TfrmDatabaseParameters : public QDialog {
    Q_OBJECT
public:
    // `embeddedFile` is the embedded default database, used when no provider and no server are
    // given.
    TfrmDatabaseParameters(QWidget* owner, ConnectionParams& params, QString embeddedFile = {});

    // The connection test run by OK (10 seconds); tests replace it.
    using Tester = std::function<bool(const ConnectionParams&)>;
    void setTester(Tester tester) { tester_ = std::move(tester); }

    QComboBox* cmbProvider;
    QLineEdit* editServer;
    QToolButton* btnBrowse;
    QLineEdit* editDatabase;
    QLineEdit* editUsername;
    QLineEdit* editPassword;
    QCheckBox* chkShowPassword;
    QCheckBox* chkSaveParameters;
    QLabel* lblStatus;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void btnOkClick();

private:
    void providerChanged();
    void browseForFile();
    bool isSqlite() const;

    ConnectionParams& params_;
    QString embeddedFile_;
    Tester tester_;
};
