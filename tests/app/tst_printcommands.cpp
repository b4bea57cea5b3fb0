// The main window's printing commands: where they are, Ctrl+P and the menu entries reaching
// their dialogs (answered here), the preview opening maximised and a print to a PDF file.
#include "app/resourcesschedulerform.h"
#include "mainwindowfixture.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerreportlink.h"
#include "tests/support/modaldialog.h"
#include "tests/support/pdfprobe.h"

#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

using mainwindowtest::kWexor;
using mainwindowtest::ScriptedLogin;

// Collects the object names of the widget's actions in menu order, with each separator written as
// "/", so the check on the File menu can compare positions and separators in a single list.
QStringList entryNames(const QWidget& widget) {
    QStringList names;
    for (const QAction* a : widget.actions())
        names << (a->isSeparator() ? QStringLiteral("/") : a->objectName());
    return names;
}

// What a dialog looked like when it was shown.
struct ShownDialog {
    // Class name from the dialog's meta-object, for example "QPrintDialog" or
    // "QPrintPreviewDialog".
    QString className;
    bool maximized = false;
    // True only when the frame reaches the screen's available width and height.
    bool coversScreen = false;
    // Stays -1 when the dialog was never exposed or holds no QPrintPreviewWidget; otherwise the
    // preview's page count.
    int previewPages = -1;
};

}  // namespace

class TestPrintCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Texts of prompts recorded while the handler lives; tests expect it to stay empty after init
    // clears the welcome.
    QStringList prompts;
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;
    std::unique_ptr<ScriptedLogin> login;
    std::unique_ptr<TResourcesSchedulerForm> form;
    // One entry per dialog the component printer opened since init cleared it.
    QList<ShownDialog> shown;

    // Shows the dialog, notes what it looks like, then accepts or rejects it.
    void answerDialogs(bool accept) {
        // Each dialog the component printer opens is run through execAnswered with this callback,
        // so no test blocks waiting for a person; calling again replaces the earlier answer.
        form->componentPrinter->setDialogRunner([this, accept](QDialog& opened) {
            return testsupport::execAnswered(opened, [this, accept](QDialog& dialog) {
                ShownDialog d;
                d.className = QString::fromLatin1(dialog.metaObject()->className());
                // Geometry and state are read only once the window is exposed; otherwise maximized
                // and coversScreen stay false and previewPages stays -1.
                if (QTest::qWaitForWindowExposed(&dialog)) {
                    d.maximized = dialog.isMaximized();
                    const QRect available = dialog.screen()->availableGeometry();
                    // Frame geometry includes the title bar, so a maximised dialog on an available
                    // area of 1920x1040 measures at least 1920x1040 and passes.
                    d.coversScreen = dialog.frameGeometry().width() >= available.width() &&
                                     dialog.frameGeometry().height() >= available.height();
                    if (const auto* preview = dialog.findChild<QPrintPreviewWidget*>())
                        d.previewPages = preview->pageCount();
                }
                // Recorded before answering, so rejected dialogs are counted as well.
                shown << d;
                if (accept)
                    dialog.accept();
                else
                    dialog.reject();
            });
        });
    }

    // Opens a menu of the menu bar and clicks an entry, both where they are shown.
    void clickMenuEntry(const QString& menuName, QAction* entry) {
        auto* menu = form->menuBar()->findChild<QMenu*>(menuName);
        QVERIFY(menu != nullptr);
        // The title's rectangle on the bar; an invalid one means the menu has no visible place to
        // click.
        const QRect title = form->menuBar()->actionGeometry(menu->menuAction());
        QVERIFY(title.isValid());
        QTest::mouseClick(form->menuBar(), Qt::LeftButton, {}, title.center());
        // The popup opens after the click is handled, so this waits instead of checking once.
        QTRY_VERIFY(menu->isVisible());
        const QRect rect = menu->actionGeometry(entry);
        QVERIFY(rect.isValid());
        QTest::mouseClick(menu, Qt::LeftButton, {}, rect.center());
    }

private Q_SLOTS:
    // A workstation with one room and an event today at 10:00 that the initial account sees, its
    // main window shown in the week view.
    void init() {
        // A fresh folder per test, so settings and the database never carry over between tests.
        dir = std::make_unique<QTemporaryDir>();
        handler = mainwindowtest::recordPrompts(prompts);
        {
            // The workstation lives only inside this block and is gone before the form opens the
            // same folder.
            mainwindowtest::Workstation station(dir->path());
            const int room = station.addResource(QStringLiteral("Room 1"), 1);
            station.grant(QStringLiteral("wexor"), QStringLiteral("View Room 1"));
            station.grant(QStringLiteral("wexor"), QStringLiteral("Edit Room 1"));
            station.addEvent(room, QDateTime(QDate::currentDate(), QTime(10, 0)), 60,
                             QStringLiteral("Roadmap"));
        }
        // Answers the login with the kWexor credentials.
        login = std::make_unique<ScriptedLogin>(QList<std::pair<QString, QString>>{kWexor});
        form = std::make_unique<TResourcesSchedulerForm>(dir->path());
        QVERIFY(!form->Aborted());
        form->resize(1100, 750);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->ViewModeClick(2);
        form->SetAllResourcesSelected();
        QTRY_COMPARE(form->Scheduler->shownEvents().size(), 1);
        shown.clear();
        prompts.clear();  // the first start's welcome
    }
    // Teardown runs in reverse order of creation, so the form closes before its login, the prompt
    // handler and the folder it reads are released.
    void cleanup() {
        form.reset();
        login.reset();
        handler.reset();
        dir.reset();
    }

    void commandsInPlace() {
        auto* file = form->menuBar()->findChild<QMenu*>(QStringLiteral("bsiFile"));
        QVERIFY(file != nullptr);
        const QStringList entries = entryNames(*file);
        // The index must be above 0 so the separator before it, at at - 1, exists.
        const qsizetype at = entries.indexOf(QStringLiteral("bbPageSetup"));
        QVERIFY(at > 0);
        // Six names from the separator before Page setup onwards: separator, the three print
        // commands, separator, Exit.
        QCOMPARE(entries.mid(at - 1, 6),
                 (QStringList{QStringLiteral("/"), QStringLiteral("bbPageSetup"),
                              QStringLiteral("bbPrintPreview"), QStringLiteral("bbPrint"),
                              QStringLiteral("/"), QStringLiteral("bbExit")}));
        QCOMPARE(form->bbPageSetup->text(), QStringLiteral("Page setup"));
        QCOMPARE(form->bbPageSetup->statusTip(), QStringLiteral("Page setup"));
        QCOMPARE(form->bbPrintPreview->text(), QStringLiteral("Print preview"));
        QCOMPARE(form->bbPrintPreview->statusTip(), QStringLiteral("Print preview"));
        QCOMPARE(form->bbPrint->text(), QStringLiteral("&Print"));
        QCOMPARE(form->bbPrint->statusTip(), QStringLiteral("Print"));
        QCOMPARE(form->bbPrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        for (QAction* a : {form->bbPageSetup, form->bbPrintPreview, form->bbPrint})
            QVERIFY(!a->icon().isNull());
        auto* bar = form->findChild<QToolBar*>(QStringLiteral("barDefault"));
        QVERIFY(bar != nullptr);
        // Print must be the last button of the default toolbar.
        QCOMPARE(bar->actions().last(), form->bbPrint);
        // The printer's current link is the scheduler link, and that link prints the Scheduler
        // widget.
        QCOMPARE(form->componentPrinter->currentLink(), form->componentPrinterSchedulerLink);
        QCOMPARE(form->componentPrinterSchedulerLink->component(), form->Scheduler);
    }

    // Ctrl+P from the scheduler reaches the print dialog; accepted, it prints the shown week.
    void ctrlPPrints() {
        // The first pass only checks which dialog opens, so it is rejected and nothing prints.
        answerDialogs(false);
        form->Scheduler->viewArea()->setFocus();
        QTest::keyClick(form->Scheduler->viewArea(), Qt::Key_P, Qt::ControlModifier);
        // Compared at once: the dialog has already run and been answered by the time keyClick
        // returns.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].className, QStringLiteral("QPrintDialog"));

        const QString file = dir->filePath(QStringLiteral("week.pdf"));
        // The print is sent to a PDF in the test folder, so accepting the next dialog writes a
        // file that can be read back.
        form->componentPrinter->printer().setOutputFormat(QPrinter::PdfFormat);
        form->componentPrinter->printer().setOutputFileName(file);
        answerDialogs(true);
        // The window is active again once the dialog has closed, as on a desktop.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The second Ctrl+P comes from the resource list, so the shortcut works outside the
        // scheduler too.
        QTest::keyClick(form->ResourcesListView, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(shown.size(), 2);
        QVERIFY2(prompts.isEmpty(), qPrintable(prompts.join(u'\n')));
        const testsupport::PdfInfo info = testsupport::pdfInfo(file);
        QCOMPARE(info.pages, 1);
        // 595.28 by 841.89 points is A4; 1.5 points of slack allows for rounding in the PDF.
        QVERIFY(qAbs(info.pageSize.width() - 595.28) < 1.5);
        QVERIFY(qAbs(info.pageSize.height() - 841.89) < 1.5);
        const QString text = testsupport::pdfText(file);
        // The event caption from init must appear in the printed text.
        QVERIFY2(text.contains(QStringLiteral("Roadmap")), qPrintable(text));
    }

    void previewFromMenu() {
        answerDialogs(false);
        clickMenuEntry(QStringLiteral("bsiFile"), form->bbPrintPreview);
        // The entry's dialog opens after the menu closes, so this waits for it.
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown[0].className, QStringLiteral("QPrintPreviewDialog"));
        // The preview must open maximised and fill the available screen.
        QVERIFY(shown[0].maximized);
        QVERIFY(shown[0].coversScreen);
        // One event in one week gives one preview page.
        QCOMPARE(shown[0].previewPages, 1);
    }

    void pageSetupFromMenu() {
        answerDialogs(false);
        clickMenuEntry(QStringLiteral("bsiFile"), form->bbPageSetup);
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown[0].className, QStringLiteral("QPageSetupDialog"));
    }
};

QTEST_MAIN(TestPrintCommands)
#include "tst_printcommands.moc"
