#include "progressbarobserver.h"

#include <QProgressBar>

void TcxProgressBarObserver::PositionChanged(exchange::ProgressObservable*, int position) {
    bar_->setValue(position);
}

void TcxProgressBarObserver::MinimumChanged(exchange::ProgressObservable*, int minimum) {
    bar_->setMinimum(minimum);
}

void TcxProgressBarObserver::MaximumChanged(exchange::ProgressObservable*, int maximum) {
    bar_->setMaximum(maximum);
}
