/*
 * Keeps a list of observers it does not own and tells each one the subject's position, minimum or
 * maximum, reading the value through the virtual getter once per observer. Attach appends without
 * checking, so an observer attached twice is told twice until Detach takes it out.
 */
#include "progressobservable.h"

namespace exchange {

ProgressObservable::~ProgressObservable() = default;

void ProgressObservable::Attach(ProgressObserver* observer) {
    observers_.push_back(observer);
}

void ProgressObservable::Detach(ProgressObserver* observer) {
    observers_.remove(observer);
}

// An observer may detach itself while being told: the list is walked on a copy.
void ProgressObservable::NotifyPosition() {
    const std::list<ProgressObserver*> observers = observers_;
    for (ProgressObserver* o : observers)
        o->PositionChanged(this, GetPosition());
}

void ProgressObservable::NotifyMinimum() {
    const std::list<ProgressObserver*> observers = observers_;
    for (ProgressObserver* o : observers)
        o->MinimumChanged(this, GetMinimum());
}

void ProgressObservable::NotifyMaximum() {
    const std::list<ProgressObserver*> observers = observers_;
    for (ProgressObserver* o : observers)
        o->MaximumChanged(this, GetMaximum());
}

}  // namespace exchange
