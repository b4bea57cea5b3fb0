// Errors reported where the event loop enters: shown once through the prompt service, never
// thrown on, and not piled up when the same error recurs while its box is open.
#include "platform/db/errors.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"

#include <QTest>

#include <stdexcept>
#include <utility>

class TestErrorReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shownAndSwallowed() {
        QStringList shown;
        const ui::PromptService::ScopedHandler handler([&](const ui::Prompt& p) {
            shown << p.text;
            return ui::PromptButton::Ok;
        });
        ui::reportErrors([] { throw AgendixError(QStringLiteral("The table is locked.")); });
        ui::reportErrors([] { throw std::runtime_error("out of range"); });
        bool ran = false;
        ui::reportErrors([&] { ran = true; });
        QVERIFY(ran);
        QCOMPARE(shown, (QStringList{QStringLiteral("The table is locked."),
                                     QStringLiteral("out of range")}));
    }

    // A timer that fails again while the first box is open adds no second box of the same text;
    // another error still shows, and once the box is closed the same error shows again.
    void sameErrorWhileItsBoxIsOpen() {
        QStringList shown;
        bool first = true;
        const AgendixError lost(QStringLiteral("The connection to the database was lost: gone"));
        const ui::PromptService::ScopedHandler handler([&](const ui::Prompt& p) {
            shown << p.text;
            // While the first box is open, two timer ticks fail.
            if (std::exchange(first, false)) {
                ui::reportErrors([&] { throw lost; });
                ui::reportErrors([] { throw AgendixError(QStringLiteral("Another failure.")); });
            }
            return ui::PromptButton::Ok;
        });
        ui::reportErrors([&] { throw lost; });
        QCOMPARE(shown, (QStringList{lost.message(), QStringLiteral("Another failure.")}));
        ui::reportErrors([&] { throw lost; });
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.last(), lost.message());
    }
};

QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
