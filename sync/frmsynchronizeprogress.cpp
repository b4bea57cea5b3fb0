/*
 * Runs one synchronisation in a dialog. The constructor attaches a progress-bar observer to the
 * synchroniser, and the destructor detaches it. Run marks the run as busy, synchronises, and
 * offers the conflicts window when there are conflicts. It then shows the summary and waits for
 * the user to close. While the run is busy, the Cancel button, Esc and the close box all ask the
 * synchroniser to stop instead of closing.
 */
#include "frmsynchronizeprogress.h"

#include "frmconflicts.h"
#include "outlooksynchronizer.h"
#include "progressbarobserver.h"

#include "platform/ui/errorreport.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

// The window has only a title and a close box, and it stays above other windows.
TfrmSynchronizeProgress::TfrmSynchronizeProgress(QWidget* owner,
                                                 exchange::OutlookSynchronizer* synchronizer)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      synchronizer_(synchronizer) {
    setObjectName(QStringLiteral("frmSynchronizeProgress"));
    setWindowTitle(QStringLiteral("Progress"));

    lblStatus = new QLabel(QStringLiteral("Preparing..."), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setMinimumWidth(360);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setTextVisible(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);

    connect(btnCancel, &QPushButton::clicked, this,
            [this] { ui::reportErrors([this] { btnCancelClick(); }); });

    observer_ = std::make_unique<TcxProgressBarObserver>(progressBar);
    synchronizer_->Attach(observer_.get());
}

TfrmSynchronizeProgress::~TfrmSynchronizeProgress() {
    synchronizer_->Detach(observer_.get());
}

void TfrmSynchronizeProgress::Run() {
    running_ = true;
    {
        // The guard clears running_ even when a step throws, so the window can still be closed
        // afterwards.
        const auto done = qScopeGuard([this] { running_ = false; });
        lblStatus->setText(QStringLiteral("Synchronizing..."));
        synchronizer_->Synchronize();
        exchange::EventConflictList& conflicts = synchronizer_->Conflicts();
        if (!conflicts.isEmpty()) {
            conflicts_ =
                new TfrmConflicts(this, QStringLiteral("Agendix"), synchronizer_, conflicts);
            // Resolutions are applied only when the conflicts window is accepted. After Cancel the
            // list holds the chosen actions, but nothing is applied.
            if (conflicts_->exec() == QDialog::Accepted)
                synchronizer_->ApplyResolutions(conflicts);
        }
    }
    // The run is over: its summary stays until the user has read it.
    lblStatus->setText(synchronizer_->summary());
    btnCancel->setText(QStringLiteral("Close"));
    finished_ = true;
    // A window that is not shown returns at once instead of waiting for a close that cannot come.
    if (!isVisible())
        return;
    // Waits in a local loop until the dialog finishes, which the Close button causes through
    // reject.
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void TfrmSynchronizeProgress::btnCancelClick() {
    // The same button cancels during the run and closes the window after it.
    if (running_)
        requestCancel();
    else
        QDialog::reject();
}

void TfrmSynchronizeProgress::requestCancel() {
    synchronizer_->RequestCancel();
    lblStatus->setText(QStringLiteral("Cancelling..."));
}

void TfrmSynchronizeProgress::closeEvent(QCloseEvent* event) {
    if (running_) {
        // The run stops at the next item; the window closes once it has ended.
        event->ignore();
        ui::reportErrors([this] { requestCancel(); });
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmSynchronizeProgress::reject() {
    if (running_) {
        ui::reportErrors([this] { requestCancel(); });
        return;
    }
    QDialog::reject();
}

void TfrmSynchronizeProgress::showEvent(QShowEvent* event) {
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}
