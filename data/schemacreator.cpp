/*
 * Builds a new database inside one transaction. It refuses when any schema table already exists,
 * runs the backend's creation script, inserts the administrator account with its fixed command
 * permissions and, when asked, adds sample resources, labels and a week of events. Every insert
 * goes through the connection, with names quoted by the backend's dialect and values bound as
 * parameters. A guard object rolls the transaction back when any step throws, so a failed creation
 * leaves the database as it found it. The sample data depends on the account, because its grants
 * and its event owner are looked up by the administrator's login.
 */
#include "schemacreator.h"

#include "common/executescript.h"
#include "data/schemascripts.h"
#include "platform/db/connection.h"
#include "platform/db/daynumber.h"
#include "platform/security/securitymanager.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QUuid>

namespace {

// A resource picture of the sample data: a white figure on a disc of the resource's colour, as
// BMP data. Shapes only, so that it can be drawn without a windowing system.
QByteArray samplePicture(int figure, QColor color) {
    // The image is filled white first, so the corners outside the 60-pixel disc stay white in an
    // RGB32 image, which has no transparency.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The disc and the details drawn in colour later all use this same darker shade, so
        // cut-outs such as the projector lens and the wheels match the background disc.
        p.setBrush(color.darker(125));
        p.drawEllipse(QRectF(2, 2, 60, 60));
        p.setBrush(Qt::white);
        // The figure is the resource's position in the sample list: 0 draws the table, 1 the
        // projector, and any other value (2 for the third resource) draws the car.
        switch (figure) {
            case 0:  // a table with four chairs
                p.drawRoundedRect(QRectF(18, 24, 28, 16), 3, 3);
                for (const QPointF c :
                     {QPointF(24, 17), QPointF(40, 17), QPointF(24, 47), QPointF(40, 47)})
                    p.drawEllipse(c, 4, 4);
                break;
            case 1: {  // a projector and its beam
                p.drawRoundedRect(QRectF(12, 30, 26, 16), 3, 3);
                p.setBrush(color.darker(125));
                p.drawEllipse(QPointF(31, 38), 5, 5);
                // A partly transparent white (alpha 170 of 255) lets the disc show through the
                // beam.
                p.setBrush(QColor(255, 255, 255, 170));
                QPainterPath beam;
                beam.moveTo(36, 35);
                beam.lineTo(54, 22);
                beam.lineTo(54, 50);
                beam.lineTo(36, 41);
                p.drawPath(beam);
                break;
            }
            default: {  // a car
                QPainterPath body;
                body.moveTo(10, 42);
                body.lineTo(12, 33);
                body.lineTo(20, 32);
                body.lineTo(26, 24);
                body.lineTo(40, 24);
                body.lineTo(46, 32);
                body.lineTo(54, 34);
                body.lineTo(54, 42);
                body.closeSubpath();
                p.drawPath(body);
                // Each wheel is a ring. A dark circle of radius 6 covers the lower edge of the
                // body, then a white circle of radius 3.5 is drawn over its centre.
                p.setBrush(color.darker(125));
                for (const QPointF c : {QPointF(21, 43), QPointF(44, 43)})
                    p.drawEllipse(c, 6, 6);
                p.setBrush(Qt::white);
                for (const QPointF c : {QPointF(21, 43), QPointF(44, 43)})
                    p.drawEllipse(c, 3.5, 3.5);
                break;
            }
        }
    }
    // The painter was destroyed at the end of the block above, which finishes the painting before
    // the image is encoded as BMP into the byte array.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return data;
}

// Every permission row the creator writes carries this form name.
const QString kFormName = QStringLiteral("ResourcesSchedulerForm");

// Per-resource permission kinds: view, edit, reminders.
const QStringList kResourcePermissionPrefixes{QStringLiteral("View "), QStringLiteral("Edit "),
                                              QStringLiteral("Reminders of ")};

// Rolls back unless dismissed.
class TransactionGuard {
public:
    // The transaction opens at construction, so a guard declared before the first statement covers
    // every statement that follows.
    explicit TransactionGuard(db::Connection& connection) : connection_(connection) {
        connection_.transaction();
    }
    // Runs on every exit from the scope. After a successful commit, active_ is false and nothing
    // is done.
    ~TransactionGuard() {
        if (active_) {
            // A destructor that throws while an exception is already unwinding the stack ends the
            // program. A failing rollback is therefore swallowed, and the original error keeps
            // propagating.
            try {
                connection_.rollback();
            } catch (const DatabaseError&) {
                // The error that brought us here is the one to report.
            }
        }
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;
    // active_ is cleared only after commit returns, so if commit throws, the guard still rolls
    // back.
    void commit() {
        connection_.commit();
        active_ = false;
    }

private:
    db::Connection& connection_;
    bool active_ = true;
};

}  // namespace

const QList<std::pair<QString, QString>>& SchemaCreator::fixedPermissions() {
    // A function-local static is built once, on the first call, and the language guards that
    // initialisation against concurrent first calls. Every caller gets a reference to the same
    // list.
    static const QList<std::pair<QString, QString>> permissions{
        {QStringLiteral("Manage custom fields"), QStringLiteral("bbEditCustomFields")},
        {QStringLiteral("Manage resources"), QStringLiteral("bbEditResources")},
        {QStringLiteral("Manage users"), QStringLiteral("bbUserManagement")},
    };
    return permissions;
}

// One of the three tables is enough, so a database holding only part of the schema counts as
// holding it and is left alone.
bool SchemaCreator::holdsSchema(db::Connection& connection) {
    for (const char* table : {"SchedulerTable", "DBVERSION", "PlannerUsers"}) {
        if (connection.tableExists(QString::fromLatin1(table)))
            return true;
    }
    return false;
}

void SchemaCreator::runScript(db::Connection& connection, const QStringList& lines) {
    // Unlike a migration, a new database must not come out with a piece missing: any failing
    // batch ends the creation.
    for (const QString& batch : SplitScriptBatches(lines))
        connection.executeBatch(batch, QStringLiteral("SchemaCreator"));
}

void SchemaCreator::create(db::Connection& connection, const Options& options) {
    // The check runs before the transaction opens, so an existing schema is reported without a
    // single write.
    if (holdsSchema(connection))
        throw SchemaExistsError(
            QStringLiteral("The database already holds the Agendix schema; it was left as it is."));
    TransactionGuard transaction(connection);
    // The order matters. The tables must exist before the account row is inserted, and the sample
    // data looks up the account's ID and grants permissions to its login, so it comes last.
    runScript(connection, SchemaScripts::creation(connection.provider()));
    createAccount(connection, options);
    if (options.sampleData)
        createSampleData(connection, options);
    // Reached only when every step has succeeded. Any exception before this point leaves the guard
    // active, and its destructor rolls everything back.
    transaction.commit();
}

// Writes one permission into two tables: first the permission with its items, action and form
// name, then the row granting it to the login. The shared permission name is what connects the two
// rows.
void SchemaCreator::grant(db::Connection& connection, const QString& login,
                          const QString& permission, const QString& items, int action) {
    const db::Dialect& d = connection.dialect();
    // An empty items string is bound as a typed null QString, so the column receives NULL rather
    // than an empty string. The sample resource permissions pass an empty string and so get NULL.
    connection.execute(
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (:Permission, :Items, :Action, "
                       ":FormName)")
            .arg(d.quoteName(QStringLiteral("PlannerPermissions")),
                 d.quoteIdentifier(QStringLiteral("Permission")),
                 d.quoteIdentifier(QStringLiteral("Items")),
                 d.quoteIdentifier(QStringLiteral("Action")),
                 d.quoteIdentifier(QStringLiteral("FormName"))),
        {{QStringLiteral(":Permission"), permission},
         {QStringLiteral(":Items"),
          items.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(items)},
         {QStringLiteral(":Action"), action},
         {QStringLiteral(":FormName"), kFormName}},
        QStringLiteral("SchemaCreator"));
    connection.execute(
        QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:UserName, :Permission)")
            .arg(d.quoteName(QStringLiteral("PlannerUserAccess")),
                 d.quoteIdentifier(QStringLiteral("UserName")),
                 d.quoteIdentifier(QStringLiteral("Permission"))),
        {{QStringLiteral(":UserName"), login}, {QStringLiteral(":Permission"), permission}},
        QStringLiteral("SchemaCreator"));
}

// Inserts the administrator with access count 0 and enabled 1 written as literals. The password is
// stored only as the hash computed with the given limits.
void SchemaCreator::createAccount(db::Connection& connection, const Options& options) {
    const db::Dialect& d = connection.dialect();
    // Both creation columns come from this one clock reading, so the stored date and time belong
    // to the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList columns;
    for (const char* c : {"LoginName", "FullName", "Password", "AccessCount", "CreatedDate",
                          "CreatedTime", "Enabled"})
        columns << d.quoteIdentifier(QString::fromLatin1(c));
    connection.execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (:LoginName, :FullName, :Password, 0, "
                       ":CreatedDate, :CreatedTime, 1)")
            .arg(d.quoteName(QStringLiteral("PlannerUsers")), columns.join(QStringLiteral(", "))),
        {{QStringLiteral(":LoginName"), options.adminLogin},
         {QStringLiteral(":FullName"), QStringLiteral("Administrator")},
         {QStringLiteral(":Password"),
          security::PasswordHash::hash(options.adminPassword, options.hashLimits)},
         // A date and a time of day, as the login stores them.
         {QStringLiteral(":CreatedDate"), QDateTime(now.date(), QTime(0, 0))},
         {QStringLiteral(":CreatedTime"), QDateTime(db::kDayNumberOrigin, now.time())}},
        QStringLiteral("SchemaCreator"));
    // Each fixed permission is granted with its command name as items and the Hide action.
    for (const auto& [permission, items] : fixedPermissions())
        grant(connection, options.adminLogin, permission, items, int(security::PolicyAction::Hide));
}

// Inserts three resources with colour, order and picture, and grants the administrator three
// permissions on each. It then adds three labels and five events spread over the working days of
// the requested week.
void SchemaCreator::createSampleData(db::Connection& connection, const Options& options) {
    const db::Dialect& d = connection.dialect();
    const auto q = [&d](const char* name) { return d.quoteIdentifier(QString::fromLatin1(name)); };
    const QString name = QStringLiteral("SchemaCreator");

    struct Sample {
        const char* name;
        QRgb color;
    };
    // Each colour is stored as the integer of its RGB value, and the same value gives the disc
    // colour of the resource's picture.
    const Sample resources[] = {
        {"Meeting room", 0x8fbcff}, {"Projector", 0xffd27f}, {"Company car", 0xa8e6a1}};
    QList<int> ids;
    int order = 0;
    for (const Sample& r : resources) {
        const QString resourceName = QString::fromLatin1(r.name);
        // figure is read before the order++ in the bound values advances order. So resource 0 gets
        // figure 0 and order 0, resource 1 gets figure 1 and order 1, and so on.
        const int figure = order;
        connection.execute(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (:Name, :Color, "
                                          ":Order, :Image)")
                               .arg(d.quoteName(QStringLiteral("ResourcesTable")), q("Name"),
                                    q("Color"), q("Order"), q("Image")),
                           {{QStringLiteral(":Name"), resourceName},
                            {QStringLiteral(":Color"), static_cast<int>(r.color)},
                            {QStringLiteral(":Order"), order++},
                            {QStringLiteral(":Image"), samplePicture(figure, QColor(r.color))}},
                           name);
        // The ID is read back by name right after the insert. ids keeps the list order, so an
        // event's resource field (0 to 2) picks the ID of the resource at that position.
        ids << connection
                   .scalar(
                       QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :Name")
                           .arg(q("ID"), d.quoteName(QStringLiteral("ResourcesTable")), q("Name")),
                       {{QStringLiteral(":Name"), resourceName}}, name)
                   .toInt();
        // Each resource gets one permission per prefix, named prefix plus resource name (for
        // example "Edit Projector"), with no items and the Custom action.
        for (const QString& prefix : kResourcePermissionPrefixes)
            grant(connection, options.adminLogin, prefix + resourceName, QString(),
                  int(security::PolicyAction::Custom));
    }

    const std::pair<const char*, QRgb> labels[] = {
        {"Important", 0xff7f7f}, {"Business", 0x7fa6ff}, {"Personal", 0x9be38f}};
    for (const auto& [label, color] : labels)
        connection.execute(
            QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:Color, :Label)")
                .arg(d.quoteName(QStringLiteral("LabelColor")), q("Color"), q("Label")),
            {{QStringLiteral(":Color"), static_cast<int>(color)},
             {QStringLiteral(":Label"), QString::fromLatin1(label)}},
            name);

    // Events on the working days of the week: day offset, start hour, hours, resource, caption.
    struct Event {
        int day;
        int hour;
        int hours;
        int resource;
        const char* caption;
        int label;
    };
    // The last field of each entry equals one of the label colours inserted above, and the fourth
    // field indexes into ids.
    const Event events[] = {{0, 9, 1, 0, "Weekly planning", 0x7fa6ff},
                            {1, 14, 2, 1, "Product demonstration", 0xff7f7f},
                            {2, 8, 9, 2, "Customer visit", 0x7fa6ff},
                            {3, 10, 1, 0, "Interview", 0x9be38f},
                            {4, 15, 1, 0, "Team review", 0x7fa6ff}};
    // Read once before the loop: every sample event gets the administrator's user ID as its owner.
    const QVariant ownerId = connection.scalar(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :LoginName")
            .arg(q("UserID"), d.quoteName(QStringLiteral("PlannerUsers")), q("LoginName")),
        {{QStringLiteral(":LoginName"), options.adminLogin}}, name);
    // dayOfWeek counts Monday as 1 through Sunday as 7, so this steps back to the Monday of the
    // same week. A Wednesday (3) moves by -2 days, a Sunday (7) moves by -6 days, and a Monday
    // stays where it is.
    const QDate monday = options.sampleWeekOf.addDays(1 - options.sampleWeekOf.dayOfWeek());
    for (const Event& e : events) {
        // Example: "Customer visit" has day 2, hour 8 and 9 hours, so it starts at 08:00 on
        // Wednesday and, through the finish bound below, ends at 17:00.
        const QDateTime start(monday.addDays(e.day), QTime(e.hour, 0));
        QStringList columns;
        for (const char* c : {"GUID", "Caption", "EventType", "Start", "Finish", "LabelColor",
                              "Options", "ResourceID", "State", "OwnerID", "IsSynced"})
            columns << q(c);
        // Each event gets a fresh UUID. Event type, options, state and the synced flag are written
        // as literal values in the statement.
        connection.execute(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (:GUID, :Caption, 0, :Start, :Finish, "
                           ":LabelColor, 0, :ResourceID, 2, :OwnerID, 0)")
                .arg(d.quoteName(QStringLiteral("SchedulerTable")), columns.join(u", ")),
            {{QStringLiteral(":GUID"), QUuid::createUuid()},
             {QStringLiteral(":Caption"), QString::fromLatin1(e.caption)},
             {QStringLiteral(":Start"), start},
             {QStringLiteral(":Finish"), start.addSecs(3600LL * e.hours)},
             {QStringLiteral(":LabelColor"), e.label},
             {QStringLiteral(":ResourceID"), ids.at(e.resource)},
             {QStringLiteral(":OwnerID"), ownerId}},
            name);
    }
}
