/*
 * Provides an object model shaped like a desktop calendar client's automation interface
 * (application, namespace, folder, items, appointment, recurrence pattern, exception) on top of a
 * CalendarProvider. One Session holds the provider and the item list and loads them lazily on
 * first use. The Application creates it; items hold it only through a weak_ptr, so once no owner
 * keeps it alive their writes throw CalendarError. An occurrence is an AppointmentItem with a
 * master and an original date. Saving or deleting it edits the master's exceptions and saves the
 * master. Started Applications are registered by location, so GetActiveObject can find one that is
 * still alive.
 */
#include "calendarmodel.h"

#include "recurrencerule.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace calendar {

// What the objects of one application share: the provider and the folder's items.
struct Session {
    std::unique_ptr<CalendarProvider> provider;
    std::vector<std::shared_ptr<AppointmentItem>> items;
    bool loaded = false;
    // Lets load() give each item a weak_ptr to this session; makeSession sets it right after
    // creation.
    std::weak_ptr<Session> self;

    // Loads at most once. If provider->load() throws, loaded stays false and the item list is
    // unchanged, so the next call tries again.
    void load() {
        if (loaded)
            return;
        std::vector<ItemData> data = provider->load();
        items.reserve(data.size());
        for (ItemData& d : data)
            items.push_back(std::make_shared<AppointmentItem>(self, std::move(d)));
        loaded = true;
    }
};

namespace {

// A function-local static that maps each location to the Application last started for it. The
// entries are weak_ptrs, so the registry never keeps an Application alive.
QHash<QString, std::weak_ptr<Application>>& runningApplications() {
    static QHash<QString, std::weak_ptr<Application>> running;
    return running;
}

}  // namespace

QString CalendarProvider::name() const {
    const QString place = location();
    // For example, a location ending in cal/work.ics gives work.ics. A location ending in a slash
    // gives an empty file name, and the whole location is used instead.
    const QString file = QFileInfo(place).fileName();
    return file.isEmpty() ? place : file;
}

PatternData defaultPattern(const QDateTime& start, const QDateTime& end) {
    PatternData p;
    p.RecurrenceType = olRecursWeekly;
    p.Interval = 1;
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), and % 7 maps Sunday to 0 to match the
    // Sunday-first mask. A Wednesday start (3) gives 1 << 3 = 8, which is olWednesday.
    p.DayOfWeekMask = 1 << (start.date().dayOfWeek() % 7);
    p.PatternStartDate = start.date();
    p.StartTime = start.time();
    p.EndTime = end.time();
    return p;
}

// --- Exception ---

std::shared_ptr<AppointmentItem> Exception::AppointmentItem() const {
    if (data_.Deleted)
        throw CalendarError(QStringLiteral("A deleted occurrence has no appointment."));
    return AppointmentItem::makeOccurrence(master_, data_.OriginalDate, data_.fields);
}

// --- RecurrencePattern ---

const PatternData& RecurrencePattern::data() const {
    return *item_->data_.pattern;
}

// Both accessors dereference the pattern without checking; GetRecurrencePattern sets a pattern
// before it hands out this object.
PatternData& RecurrencePattern::edit() {
    return *item_->data_.pattern;
}

// Changing the type resets the interval and every day, month and instance field, so no value from
// the old type carries over; the caller sets the new ones afterwards.
void RecurrencePattern::setRecurrenceType(int type) {
    PatternData& p = edit();
    p.RecurrenceType = type;
    p.Interval = 1;
    p.DayOfWeekMask = 0;
    p.DayOfMonth = 0;
    p.MonthOfYear = 0;
    p.Instance = 0;
}

// An end date, no end and an occurrence count exclude one another, so setting one clears the
// others.
void RecurrencePattern::setPatternEndDate(QDate date) {
    PatternData& p = edit();
    p.PatternEndDate = date;
    p.NoEndDate = false;
    p.Occurrences = 0;
}

// Passing false only clears the flag and leaves the end date and count as they were.
void RecurrencePattern::setNoEndDate(bool noEnd) {
    PatternData& p = edit();
    p.NoEndDate = noEnd;
    if (noEnd) {
        p.Occurrences = 0;
        p.PatternEndDate = {};
    }
}

void RecurrencePattern::setOccurrences(int count) {
    PatternData& p = edit();
    p.Occurrences = count;
    p.NoEndDate = false;
    p.PatternEndDate = {};
}

QList<Exception> RecurrencePattern::Exceptions() const {
    QList<Exception> result;
    // Each Exception holds a shared_ptr to the master, which keeps the item alive and lets
    // AppointmentItem() build an occurrence from it.
    const std::shared_ptr<AppointmentItem> master = item_->shared_from_this();
    for (const ExceptionData& e : std::as_const(item_->data_.exceptions))
        result.append(Exception(master, e));
    return result;
}

std::shared_ptr<AppointmentItem> RecurrencePattern::GetOccurrence(const QDateTime& date) {
    const QDate day = date.date();
    // Exceptions are matched by calendar day only, so an exception whose original start falls on
    // that date is returned whatever its time.
    const auto existing =
        std::find_if(item_->data_.exceptions.cbegin(), item_->data_.exceptions.cend(),
                     [day](const ExceptionData& e) { return e.OriginalDate.date() == day; });
    if (existing != item_->data_.exceptions.cend()) {
        if (existing->Deleted)
            throw CalendarError(QStringLiteral("The occurrence of %1 has been deleted.")
                                    .arg(QLocale().toString(day, QLocale::ShortFormat)));
        return AppointmentItem::makeOccurrence(item_->shared_from_this(), existing->OriginalDate,
                                               existing->fields);
    }
    if (!patternOccursOn(data(), item_->AllDayEvent(), day))
        throw CalendarError(
            QStringLiteral("\"%1\" has no occurrence on %2.")
                .arg(item_->Subject(), QLocale().toString(day, QLocale::ShortFormat)));
    // The occurrence starts at the pattern's StartTime (midnight for an all-day item) and keeps
    // the master's length. A master from 09:00 to 10:30, asked for 5 March, gives 5 March 09:00 to
    // 10:30.
    ItemFields fields = item_->data_.fields;
    const QDateTime start(day, item_->AllDayEvent() ? QTime(0, 0) : data().StartTime);
    fields.End = start.addMSecs(item_->Start().msecsTo(item_->End()));
    fields.Start = start;
    return AppointmentItem::makeOccurrence(item_->shared_from_this(), start, fields);
}

// --- AppointmentItem ---

AppointmentItem::AppointmentItem(std::weak_ptr<Session> session, ItemData data)
    : session_(std::move(session)), data_(std::move(data)) {}

AppointmentItem::~AppointmentItem() = default;

std::shared_ptr<Session> AppointmentItem::session() const {
    std::shared_ptr<Session> s = session_.lock();
    if (!s)
        throw CalendarError(QStringLiteral("The calendar has been closed."));
    return s;
}

std::shared_ptr<AppointmentItem> AppointmentItem::makeOccurrence(
    const std::shared_ptr<AppointmentItem>& master, const QDateTime& originalDate,
    const ItemFields& fields) {
    ItemData data;
    data.fields = fields;
    // An occurrence has no entry ID or change stamp of its own; only the modification time comes
    // from the master.
    data.LastModificationTime = master->data_.LastModificationTime;
    auto occurrence = std::make_shared<AppointmentItem>(master->session_, std::move(data));
    occurrence->master_ = master;
    occurrence->originalDate_ = originalDate;
    return occurrence;
}

void AppointmentItem::setStart(const QDateTime& start) {
    // Moving the start keeps the length, as in the client.
    if (data_.fields.Start.isValid() && data_.fields.End.isValid())
        data_.fields.End = start.addMSecs(data_.fields.Start.msecsTo(data_.fields.End));
    data_.fields.Start = start;
}

RecurrencePattern* AppointmentItem::GetRecurrencePattern() {
    if (isOccurrence())
        throw CalendarError(QStringLiteral("An occurrence has no recurrence pattern of its own."));
    // An item first asked for its pattern gets a weekly one on its start's weekday, so this call
    // alone turns a single item into a series, stored at the next Save.
    if (!data_.pattern)
        data_.pattern = defaultPattern(data_.fields.Start, data_.fields.End);
    // The wrapper is created once and reused, so every call returns the same pointer.
    if (!pattern_)
        pattern_ = std::make_unique<RecurrencePattern>(this);
    return pattern_.get();
}

void AppointmentItem::ClearRecurrencePattern() {
    data_.pattern.reset();
    // The exceptions are cleared along with the pattern.
    data_.exceptions.clear();
}

void AppointmentItem::Save() {
    const std::shared_ptr<Session> s = session();
    // An exception for the same day is replaced, otherwise one is added; then the whole master is
    // stored.
    if (isOccurrence()) {
        QList<ExceptionData>& list = master_->data_.exceptions;
        const QDate day = originalDate_.date();
        const auto it = std::find_if(list.begin(), list.end(), [day](const ExceptionData& e) {
            return e.OriginalDate.date() == day;
        });
        ExceptionData e{originalDate_, false, data_.fields};
        if (it != list.end())
            *it = e;
        else
            list.append(e);
        master_->Save();
        return;
    }
    // Checked before the store, which fills in the entry ID.
    const bool added = data_.EntryID.isEmpty();
    // The folder is read before the first write, so that it holds the calendar as it was.
    s->load();
    // If store throws, for example ItemChangedError, data_ keeps its unsaved fields and the item
    // is not added to the list.
    ItemData stored = s->provider->store(data_);
    data_ = std::move(stored);
    // Because the session was loaded before the store, the new item is not also read back from the
    // provider, so it is listed only once.
    if (added)
        s->items.push_back(shared_from_this());
}

void AppointmentItem::Delete() {
    const std::shared_ptr<Session> s = session();
    if (isOccurrence()) {
        QList<ExceptionData>& list = master_->data_.exceptions;
        const QDate day = originalDate_.date();
        // Any changed exception for that day gives way to a single deleted entry.
        list.removeIf([day](const ExceptionData& e) { return e.OriginalDate.date() == day; });
        list.append(ExceptionData{originalDate_, true, {}});
        master_->Save();
        return;
    }
    // An item that was never saved has nothing to remove.
    if (data_.EntryID.isEmpty())
        return;
    s->provider->remove(data_.EntryID, data_.changeStamp);
    std::erase_if(s->items,
                  [this](const std::shared_ptr<AppointmentItem>& i) { return i.get() == this; });
    // With its entry ID cleared, a later Save stores the item as a new one.
    data_.EntryID.clear();
}

// --- Items, folder, namespace ---

int Items::Count() const {
    session_->load();
    return int(session_->items.size());
}

std::shared_ptr<AppointmentItem> Items::Item(int index) const {
    session_->load();
    // Indexes are 1-based: Item(1) is items[0].
    if (index < 1 || index > int(session_->items.size()))
        throw CalendarError(QStringLiteral("The calendar has no item %1.").arg(index));
    return session_->items[size_t(index - 1)];
}

void Items::Refresh() {
    // Reloads only when items are already loaded and the provider reports a change made elsewhere.
    // Items handed out earlier keep their old data but are no longer in the list.
    if (!session_->loaded || !session_->provider->changedSinceLoad())
        return;
    session_->loaded = false;
    session_->items.clear();
    session_->load();
}

std::shared_ptr<AppointmentItem> Items::Add() {
    // The new item joins the session's list only at its first successful Save.
    return std::make_shared<AppointmentItem>(session_, ItemData{});
}

MAPIFolder* NameSpace::GetDefaultFolder(int folder) {
    if (folder != olFolderCalendar)
        throw CalendarError(QStringLiteral("Only the calendar folder exists here."));
    return &calendar_;
}

// --- Application ---

namespace {

std::shared_ptr<Session> makeSession(std::unique_ptr<CalendarProvider> provider) {
    auto s = std::make_shared<Session>();
    s->provider = std::move(provider);
    s->self = s;
    return s;
}

}  // namespace

Application::Application(std::unique_ptr<CalendarProvider> provider)
    : session_(makeSession(std::move(provider))), namespace_(session_) {}

Application::~Application() = default;

std::shared_ptr<Application> Application::GetActiveObject(const QString& location) {
    return runningApplications().value(location).lock();
}

std::shared_ptr<Application> Application::Start(std::unique_ptr<CalendarProvider> provider) {
    auto app = std::make_shared<Application>(std::move(provider));
    auto& running = runningApplications();
    // Expired entries are removed first. Starting again for the same location replaces the earlier
    // registration.
    running.removeIf([](auto it) { return it.value().expired(); });
    running.insert(app->location(), app);
    return app;
}

NameSpace* Application::GetNamespace(const QString& type) {
    // The name is compared without regard to case.
    if (type.compare(QLatin1String("MAPI"), Qt::CaseInsensitive) != 0)
        throw CalendarError(QStringLiteral("Unknown namespace \"%1\".").arg(type));
    return &namespace_;
}

std::shared_ptr<AppointmentItem> Application::CreateItem(int itemClass) {
    if (itemClass != olAppointmentItem)
        throw CalendarError(QStringLiteral("Only appointment items can be created here."));
    return namespace_.GetDefaultFolder(olFolderCalendar)->items()->Add();
}

void Application::beginBatch() {
    session_->provider->beginBatch();
}

QStringList Application::endBatch() {
    return session_->provider->endBatch();
}

CalendarProvider& Application::provider() {
    return *session_->provider;
}

QString Application::location() const {
    return session_->provider->location();
}

}  // namespace calendar
