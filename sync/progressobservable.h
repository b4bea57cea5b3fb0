#pragma once

#include <list>

namespace exchange {

class ProgressObservable;

// Receives the progress of a long run from a subject it is attached to.
class ProgressObserver {
public:
    virtual void PositionChanged(ProgressObservable* subject, int position) = 0;
    virtual void MinimumChanged(ProgressObservable* subject, int minimum) = 0;
    virtual void MaximumChanged(ProgressObservable* subject, int maximum) = 0;
    virtual ~ProgressObserver() = default;
};

// A subject that reports its progress to any number of observers it does not own.
class ProgressObservable {
public:
    ProgressObservable() = default;
    ProgressObservable(const ProgressObservable&) = delete;
    ProgressObservable& operator=(const ProgressObservable&) = delete;
    virtual ~ProgressObservable();

    virtual void Attach(ProgressObserver* observer);
    // Removes every entry for the observer.
    virtual void Detach(ProgressObserver* observer);
    virtual int GetPosition() const = 0;
    virtual int GetMinimum() const = 0;
    virtual int GetMaximum() const = 0;
    virtual void NotifyPosition();
    virtual void NotifyMinimum();
    virtual void NotifyMaximum();

private:
    std::list<ProgressObserver*> observers_;
};

}  // namespace exchange
