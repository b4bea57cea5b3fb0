#pragma once

// A workstation for main window tests: a temporary settings folder with its embedded database,
// a scripted login, and a second connection that plays another workstation.
#include "app/resourcesschedulerform.h"
#include "platform/db/connection.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/security/passwordhash.h"
#include "platform/ui/promptservice.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <utility>

namespace mainwindowtest {

// Answers the login dialog from a list of (user, password) pairs; an empty user cancels.
struct ScriptedLogin {
    explicit ScriptedLogin(QList<std::pair<QString, QString>> script) : answers(std::move(script)) {
        TResourcesSchedulerForm::loginAsk = [this](QString& user, QString& password) {
            ++asked;
            if (answers.isEmpty() || answers.first().first.isEmpty())
                return false;
            std::tie(user, password) = answers.takeFirst();
            return true;
        };
    }
    ~ScriptedLogin() { TResourcesSchedulerForm::loginAsk = nullptr; }
    ScriptedLogin(const ScriptedLogin&) = delete;
    ScriptedLogin& operator=(const ScriptedLogin&) = delete;
    QList<std::pair<QString, QString>> answers;
    int asked = 0;
};

inline const std::pair<QString, QString> kWexor{QStringLiteral("wexor"), QStringLiteral("wexor")};

// Answers every message box with OK and keeps its text in `texts`.
inline std::unique_ptr<ui::PromptService::ScopedHandler> recordPrompts(QStringList& texts) {
    texts.clear();
    return std::make_unique<ui::PromptService::ScopedHandler>([&texts](const ui::Prompt& p) {
        texts << p.text;
        return ui::PromptButton::Ok;
    });
}

// The embedded database of a settings folder, reached as another workstation would.
class Workstation {
public:
    explicit Workstation(const QString& folder) : folder_(folder) {
        // A first start creates the database.
        ScriptedLogin login({kWexor});
        TResourcesSchedulerForm form(folder_);
    }

    db::Connection& other() {
        if (!other_) {
            other_ = std::make_unique<db::Connection>();
            other_->open({db::Provider::SQLite,
                          {},
                          QDir(folder_).filePath(QStringLiteral("Agendix.db")),
                          {},
                          {},
                          5});
        }
        return *other_;
    }

    // A resource with its three permissions in the catalogue; returns its ID.
    int addResource(const QString& name, int order, const QByteArray& image = {}) {
        other().execute(QStringLiteral("INSERT INTO \"ResourcesTable\" (\"Name\", \"Order\", "
                                       "\"Image\") VALUES (:n, :o, :i)"),
                        {{QStringLiteral(":n"), name},
                         {QStringLiteral(":o"), order},
                         {QStringLiteral(":i"), image.isEmpty() ? QVariant() : QVariant(image)}});
        for (const char* prefix : {"View ", "Edit ", "Reminders of "})
            other().execute(QStringLiteral("INSERT INTO \"PlannerPermissions\" (\"Permission\", "
                                           "\"Action\", \"FormName\") VALUES (:p, 2, "
                                           "'ResourcesSchedulerForm')"),
                            {{QStringLiteral(":p"), QString::fromLatin1(prefix) + name}});
        return other()
            .scalar(QStringLiteral("SELECT \"ID\" FROM \"ResourcesTable\" WHERE \"Name\" = :n"),
                    {{QStringLiteral(":n"), name}})
            .toInt();
    }
    void grant(const QString& user, const QString& permission) {
        other().execute(QStringLiteral("INSERT INTO \"PlannerUserAccess\" (\"UserName\", "
                                       "\"Permission\") VALUES (:u, :p)"),
                        {{QStringLiteral(":u"), user}, {QStringLiteral(":p"), permission}});
    }
    void addUser(const QString& login, const QString& password) {
        other().execute(
            QStringLiteral("INSERT INTO \"PlannerUsers\" (\"LoginName\", \"Password\", "
                           "\"Enabled\", \"AccessCount\") VALUES (:l, :p, 1, 0)"),
            {{QStringLiteral(":l"), login},
             {QStringLiteral(":p"),
              security::PasswordHash::hash(password, security::PasswordHashLimits::minimum())}});
    }
    // An event of a resource; returns its GUID.
    QUuid addEvent(int resourceId, const QDateTime& start, int minutes, const QString& caption,
                   int labelColor = 0) {
        const QUuid id = QUuid::createUuid();
        other().execute(
            QStringLiteral("INSERT INTO \"SchedulerTable\" (\"GUID\", \"ResourceID\", \"Caption\", "
                           "\"Start\", \"Finish\", \"EventType\", \"LabelColor\", \"Options\", "
                           "\"State\") VALUES (:g, :r, :c, :s, :f, 0, :l, 0, 0)"),
            {{QStringLiteral(":g"), id.toString(QUuid::WithoutBraces)},
             {QStringLiteral(":r"), resourceId},
             {QStringLiteral(":c"), caption},
             {QStringLiteral(":s"), start},
             {QStringLiteral(":f"), start.addSecs(qint64(minutes) * 60)},
             {QStringLiteral(":l"), labelColor}});
        return id;
    }

    QString folder() const { return folder_; }

private:
    QString folder_;
    std::unique_ptr<db::Connection> other_;
};

// A settings folder with its database, the prompts recorded; set up and torn down per test.
struct WindowTestFolder {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Workstation> station;
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;
    QStringList prompts;

    void setUp() {
        dir = std::make_unique<QTemporaryDir>();
        handler = recordPrompts(prompts);
        station = std::make_unique<Workstation>(dir->path());
    }
    void tearDown() {
        station.reset();
        handler.reset();
        dir.reset();
    }
};

// The main window over the folder, logged in with the account, shown at the size with `day` in
// the day view; null when it did not start or show.
inline std::unique_ptr<TResourcesSchedulerForm> openForm(const QString& folder,
                                                         std::pair<QString, QString> account,
                                                         QSize size = QSize(1400, 900),
                                                         QDate day = QDate::currentDate()) {
    ScriptedLogin login({std::move(account)});
    auto form = std::make_unique<TResourcesSchedulerForm>(folder);
    if (form->Aborted())
        return nullptr;
    form->resize(size);
    form->Scheduler->goToDate(day, scheduler::SchedulerViewType::Day);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    return form;
}

// A picture of one solid colour, as stored (PNG data: any format Qt reads is accepted).
inline QByteArray solidPicture(QColor color, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return data;
}

// The centre of the pixels of a colour in an image, or (-1, -1) when there are none.
inline QPoint centreOf(const QImage& image, QColor color) {
    qint64 x = 0;
    qint64 y = 0;
    qint64 n = 0;
    const QRgb wanted = color.rgb();
    for (int j = 0; j < image.height(); ++j) {
        for (int i = 0; i < image.width(); ++i) {
            if ((image.pixel(i, j) & 0xffffff) == (wanted & 0xffffff)) {
                x += i;
                y += j;
                ++n;
            }
        }
    }
    return n == 0 ? QPoint(-1, -1) : QPoint(int(x / n), int(y / n));
}

}  // namespace mainwindowtest
