#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class TcxProgressBarObserver;
class TfrmConflicts;
namespace exchange {
class OutlookSynchronizer;
}

// "Progress": runs one synchronisation, shows how far it got, lets the user cancel it, offers
// the conflicts afterwards and ends with the run's summary until the user closes it.
class TfrmSynchronizeProgress : public QDialog {
    Q_OBJECT
public:
    TfrmSynchronizeProgress(QWidget* owner, exchange::OutlookSynchronizer* synchronizer);
    ~TfrmSynchronizeProgress() override;

    // The run, the conflicts window when there are conflicts, then the summary; returns when
    // the user closed the window (at once when it is not shown).
    void Run();
    // During the run: asks the synchroniser to stop. Afterwards the button reads "Close".
    void btnCancelClick();
    bool running() const { return running_; }
    // The run has ended and its summary is shown.
    bool finished() const { return finished_; }
    // The conflicts window of the run, while it exists.
    TfrmConflicts* conflictsWindow() const { return conflicts_; }

    QLabel* lblStatus;
    QProgressBar* progressBar;
    QPushButton* btnCancel;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void requestCancel();

    exchange::OutlookSynchronizer* synchronizer_;
    std::unique_ptr<TcxProgressBarObserver> observer_;
    TfrmConflicts* conflicts_ = nullptr;
    bool running_ = false;
    bool finished_ = false;
};
