#include "progressbarobserver.h"

#include <QProgressBar>

void TcxProgressBarObserver::PositionChanged(exchange::ProgressObservable*, int position) {
    // A bar ignores a value outside its range; a maximum that grew without being told (the
    // calendar holds more items after a pass) is taken from the position.
    if (position > bar_->maximum())
        bar_->setMaximum(position);
    bar_->setValue(position);
}

void TcxProgressBarObserver::MinimumChanged(exchange::ProgressObservable*, int minimum) {
    bar_->setMinimum(minimum);
}

void TcxProgressBarObserver::MaximumChanged(exchange::ProgressObservable*, int maximum) {
    bar_->setMaximum(maximum);
}
