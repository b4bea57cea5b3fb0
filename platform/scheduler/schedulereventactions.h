#pragma once

#include "schedulerstorage.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace scheduler {

// What an action on one occurrence of a series is meant for.
enum class SeriesChoice { Cancel, Occurrence, Series };

// Asks whether to `verb` ("change", "open", "delete") only this occurrence of the series
// with the caption, or the whole series; the buttons name the choices.
SeriesChoice askOccurrenceOrSeries(const QString& caption, const QString& verb);

// The changes the scheduler's gestures and commands make to events: each goes through the
// storage at once, asking first whether an occurrence or its series is meant.
class SchedulerEventActions {
public:
    void setStorage(SchedulerStorage* storage) { storage_ = storage; }
    SchedulerStorage* storage() const { return storage_; }

    // Events of a read-only resource cannot be created or changed.
    bool isReadOnly(const QVariant& resourceId) const;

    // Changes a shown event; an occurrence of a series asks first whether the change is for
    // the occurrence or for the series. `change` gets the event to change and whether it is
    // the series' pattern. False when cancelled or refused.
    bool change(const SchedulerEventOccurrence& occurrence,
                const std::function<void(SchedulerEvent&, bool series)>& change);
    // New times (and a new resource when `resource` is valid) for a shown event; a copy is a
    // new event with the source's values and no calendar identity.
    void setTimes(const SchedulerEventOccurrence& occurrence, qint64 start, qint64 finish,
                  const QVariant& resource, bool copy);
    // Opens the editor on a shown event. checkReadOnly: read-only for a read-only resource;
    // forcePatternEditing: an occurrence opens its series without asking.
    bool edit(const SchedulerEventOccurrence& occurrence, bool checkReadOnly,
              bool forcePatternEditing, QWidget* parent);
    // A new event in [start, finish) through the editor; false when cancelled.
    bool create(qint64 start, qint64 finish, const QVariant& resource, bool allDay, bool recurring,
                QWidget* parent);
    // Deletes a shown event; an occurrence asks whether it alone or its series goes.
    void remove(const SchedulerEventOccurrence& occurrence);
    // Deletes a shown event with the answer already given: for an occurrence, it alone or its
    // series; Cancel deletes nothing.
    void removeAs(const SchedulerEventOccurrence& occurrence, SeriesChoice choice);

private:
    // The event an action on the occurrence is for, after asking; nullptr when cancelled.
    SchedulerEvent* target(const SchedulerEventOccurrence& occurrence, const QString& verb,
                           bool forceSeries, bool* series);
    bool runEditor(SchedulerEvent* event, bool readOnly, bool isNew, bool recurring,
                   QWidget* parent);

    QPointer<SchedulerStorage> storage_;
};

}  // namespace scheduler
