#pragma once

#include "progressobservable.h"

class QProgressBar;

// Shows a subject's progress on one progress bar, which it references and does not own.
class TcxProgressBarObserver : public exchange::ProgressObserver {
public:
    explicit TcxProgressBarObserver(QProgressBar* bar) : bar_(bar) {}

    void PositionChanged(exchange::ProgressObservable* subject, int position) override;
    void MinimumChanged(exchange::ProgressObservable* subject, int minimum) override;
    void MaximumChanged(exchange::ProgressObservable* subject, int maximum) override;

private:
    QProgressBar* bar_;
};
