/*
 * Turns an address a user types into a principal, a calendar home and the calendar collections in
 * that home, all through PROPFIND requests on the shared client. discover() normalises the
 * address, then asks the well-known address and the typed address in an order that depends on
 * whether a path was given. principalAt() reads one such answer and can also report the address as
 * a calendar in its own right. Every request goes through the local propfind(), which follows
 * same-origin redirects up to a fixed count and reports the URL that finally answered, so hrefs
 * are resolved against that URL rather than the one first asked.
 */
#include "caldavdiscovery.h"

#include "caldavclient.h"

namespace calendar {

namespace {

// Clark-notation prefixes: property keys in DavResource are one of these plus the local name, e.g.
// "{DAV:}displayname".
const QString kDavNs = QStringLiteral("{DAV:}");
const QString kCalDavNs = QStringLiteral("{urn:ietf:params:xml:ns:caldav}");
// Redirects followed per request: after five hops the sixth answer is returned as it is, even when
// it is itself a redirect.
constexpr int kMaxRedirects = 5;

// Asked of the well-known and the typed address: one answer gives the principal link and, if the
// address is itself a calendar, enough to recognise and describe it.
const QByteArray kPrincipalQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
    "<d:current-user-principal/><d:resourcetype/><d:displayname/>"
    "<c:supported-calendar-component-set/><c:calendar-home-set/>"
    "</d:prop></d:propfind>";

// Asked of the principal only, for its calendar-home-set href.
const QByteArray kHomeQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
    "<c:calendar-home-set/>"
    "</d:prop></d:propfind>";

// Sent with depth 1 to the home, so the answer holds one response for the home and one for each
// child collection.
const QByteArray kCollectionsQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
    "<d:resourcetype/><d:displayname/><c:supported-calendar-component-set/>"
    "</d:prop></d:propfind>";

// Other 3xx statuses such as 300 or 304 are not followed and reach the caller unchanged.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A PROPFIND that follows redirects (the well-known address is one), with the URL answered.
struct Answer {
    // The last URL requested after any redirects; relative hrefs in reply must be resolved against
    // it, not against the URL first asked.
    QUrl url;
    DavReply reply;
};

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// A redirect is followed only on the same server: the password goes with every request, and
// must not reach another server, nor leave HTTPS, unless the user enters that address.
Answer propfind(CalDavClient& client, QUrl url, int depth, const QByteArray& body) {
    // hop counts the redirects already followed.
    for (int hop = 0;; ++hop) {
        DavReply reply = client.propfind(url, depth, body);
        const QByteArray location = reply.header("location");
        // Stops on a non-redirect, on a redirect without Location, or at the hop limit; the reply
        // then goes back unchanged, so a caller may still see a 3xx status.
        if (!isRedirect(reply.status) || location.isEmpty() || hop == kMaxRedirects)
            return {url, std::move(reply)};
        const QUrl target = url.resolved(QUrl(QString::fromUtf8(location)));
        if (!sameOrigin(url, target))
            throw CalendarError(
                QStringLiteral("%1 sends calendar clients on to another server, %2. Enter that "
                               "address if you trust it.")
                    .arg(displayUrl(url), displayUrl(target)));
        url = target;
    }
}

// Lets "/cal" and "/cal/" compare equal.
QString pathWithSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// True when href names the base collection itself: base path /cal/ and href "/cal" both become
// /cal/. Depth-1 answers list the collection among its members, and this tells it apart.
bool sameCollection(const QUrl& base, const QString& href) {
    return pathWithSlash(base.resolved(QUrl(href)).path()) == pathWithSlash(base.path());
}

// Prefers the response whose href is the URL asked; when none matches, a lone response is taken
// anyway, and with several unmatched responses the result is null.
const DavResource* resourceFor(const DavMultiStatus& status, const QUrl& url) {
    for (const DavResource& r : status.resources) {
        if (sameCollection(url, r.href))
            return &r;
    }
    return status.resources.size() == 1 ? &status.resources.first() : nullptr;
}

// A missing resourcetype yields an empty DavProperty and so false.
bool isCalendar(const DavResource& r) {
    return r.properties.value(kDavNs + QLatin1String("resourcetype"))
        .hasChild(kCalDavNs + QLatin1String("calendar"));
}

// The name falls back to the last path segment, e.g. /dav/cal/work/ gives "work", then to the
// whole URL. supportsEvents stays true when no component set is given; when one is, it is true
// only if some child has name VEVENT, in any case.
CalDavCalendarInfo calendarInfo(const QUrl& base, const DavResource& r) {
    CalDavCalendarInfo info;
    info.url = base.resolved(QUrl(r.href));
    info.displayName = r.text(kDavNs + QLatin1String("displayname"));
    if (info.displayName.isEmpty()) {
        const QStringList parts = info.url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        info.displayName = parts.isEmpty() ? info.url.toString() : parts.last();
    }
    const QString components = kCalDavNs + QLatin1String("supported-calendar-component-set");
    if (r.properties.contains(components)) {
        info.supportsEvents = false;
        for (const DavProperty::Child& c : r.properties.value(components).children) {
            if (c.attributes.value(QStringLiteral("name"))
                    .compare(QLatin1String("VEVENT"), Qt::CaseInsensitive) == 0)
                info.supportsEvents = true;
        }
    }
    return info;
}

// The first href of a property, resolved against the URL answered; empty when not given.
QUrl hrefOf(const QUrl& base, const DavResource& r, const QString& property) {
    const QStringList hrefs = r.properties.value(property).hrefs;
    return hrefs.isEmpty() ? QUrl() : base.resolved(QUrl(hrefs.first()));
}

QString notCalDav(const QUrl& url) {
    return QStringLiteral(
               "%1 does not look like a CalDAV server: it names no calendars for "
               "this user. Check the address.")
        .arg(displayUrl(url));
}

}  // namespace

QUrl CalDavDiscovery::principalAt(const QUrl& url, std::optional<CalDavCalendarInfo>* calendar) {
    const Answer answer = propfind(client_, url, 0, kPrincipalQuery);
    // A refused login stops here; any other failure just means "not here".
    if (answer.reply.status == 401)
        CalDavClient::throwIfFailed(answer.reply, answer.url);
    // Only a multistatus can be read; 404, 405 or a redirect left over at the hop limit all mean
    // "nothing here", and the caller tries the next address.
    if (answer.reply.status != 207)
        return {};
    // A 207 whose body is not a multistatus throws here and ends discovery instead of moving on.
    const DavMultiStatus status = CalDavClient::parseMultiStatus(answer.reply.body, answer.url);
    const DavResource* r = resourceFor(status, answer.url);
    if (!r)
        return {};
    // calendar is null when only the principal is wanted, as for the well-known address.
    if (calendar && isCalendar(*r))
        *calendar = calendarInfo(answer.url, *r);
    // Empty when the property is absent, so a calendar that names no principal still yields its
    // description.
    return hrefOf(answer.url, *r, kDavNs + QLatin1String("current-user-principal"));
}

QUrl CalDavDiscovery::normalizedAddress(const QString& address) {
    QString text = address.trimmed();
    // Tested by "://" rather than by parsing: a text such as host:8443 would otherwise be read
    // with host as its scheme.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    QUrl url(text, QUrl::StrictMode);
    // Rejects any scheme but http and https, and URLs without a host, such as a bare path.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        throw CalendarError(
            QStringLiteral("\"%1\" is not a server address. Enter one such as "
                           "https://calendar.example.org/ or a calendar's full address.")
                .arg(address.trimmed()));
    // The trailing slash makes relative hrefs resolve inside the path and lets a bare server be
    // recognised by the path "/".
    url.setPath(pathWithSlash(url.path()));
    return url;
}

CalDavDiscoveryResult CalDavDiscovery::discover(const QString& address) {
    const QUrl start = normalizedAddress(address);
    CalDavDiscoveryResult result;

    // A bare server address asks the well-known address first; a longer one is first asked
    // itself, since it may be the calendar.
    QUrl wellKnown = start;
    // Replaces the whole path, so the well-known address is always at the server root whatever was
    // typed.
    wellKnown.setPath(QStringLiteral("/.well-known/caldav"));
    const bool bare = start.path() == QLatin1String("/");
    QUrl principal;
    if (bare)
        principal = principalAt(wellKnown, nullptr);
    // Also reached for a bare address whose well-known answer gave nothing; the root may then be a
    // calendar itself.
    if (principal.isEmpty()) {
        std::optional<CalDavCalendarInfo> calendar;
        principal = principalAt(start, &calendar);
        // A calendar at the typed address is the only result: no home is searched, and the
        // principal may be empty.
        if (calendar) {
            result.principal = principal;
            result.calendars.append(*calendar);
            return result;
        }
    }
    // Ensures the well-known address is asked exactly once, here only after a longer typed path.
    if (principal.isEmpty() && !bare)
        principal = principalAt(wellKnown, nullptr);
    if (principal.isEmpty())
        throw CalendarError(notCalDav(start));
    result.principal = principal;

    // The principal's calendar home.
    {
        // Unlike principalAt(), any failed status stops discovery, since the server itself named
        // this principal.
        const Answer answer = propfind(client_, principal, 0, kHomeQuery);
        CalDavClient::throwIfFailed(answer.reply, answer.url);
        const DavMultiStatus status = CalDavClient::parseMultiStatus(answer.reply.body, answer.url);
        if (const DavResource* r = resourceFor(status, answer.url))
            result.calendarHome =
                hrefOf(answer.url, *r, kCalDavNs + QLatin1String("calendar-home-set"));
    }
    // A principal without a home set names no calendars.
    if (result.calendarHome.isEmpty())
        throw CalendarError(notCalDav(start));

    // The calendars in the home.
    const Answer answer = propfind(client_, result.calendarHome, 1, kCollectionsQuery);
    CalDavClient::throwIfFailed(answer.reply, answer.url);
    const DavMultiStatus status = CalDavClient::parseMultiStatus(answer.reply.body, answer.url);
    for (const DavResource& r : status.resources) {
        // Skips the home's own response, which depth 1 includes, and any child that is not a
        // calendar collection.
        if (isCalendar(r) && !sameCollection(answer.url, r.href))
            result.calendars.append(calendarInfo(answer.url, r));
    }
    return result;
}

}  // namespace calendar
