// The main window's printing commands: page setup, print preview and print of the scheduler's
// shown view, through the component printer and its scheduler report link.
#include "commandpictures.h"
#include "resourcesschedulerform.h"

#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerreportlink.h"

#include <QAction>
#include <QMenu>

// Builds the page setup, print preview and print commands on the File menu, between two
// separators, and connects each to a handler that passes the window to the component printer. The
// printer is created first and given a scheduler report link as its current link. That link is
// bound to Scheduler as it is at this call, so every later pageSetup, preview or print call works
// on that control.
void TResourcesSchedulerForm::CreatePrintCommands(QMenu* file) {
    componentPrinter = new scheduler::ComponentPrinter(this);
    componentPrinter->setObjectName(QStringLiteral("componentPrinter"));
    componentPrinterSchedulerLink = new scheduler::SchedulerReportLink(componentPrinter);
    componentPrinterSchedulerLink->setObjectName(QStringLiteral("componentPrinterSchedulerLink"));
    componentPrinterSchedulerLink->setComponent(Scheduler);
    componentPrinter->setCurrentLink(componentPrinterSchedulerLink);

    // Each command gets the same text as status tip and tooltip, plus an icon from the picture.
    // Its trigger goes through connectCommand to the given member function. It is appended to file
    // in call order and returned so the caller can keep it.
    const auto printCommand = [this, file](const char* name, const QString& caption,
                                           const QString& hint, CommandPicture picture,
                                           void (TResourcesSchedulerForm::*handler)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(hint);
        a->setToolTip(hint);
        a->setIcon(commandIcon(picture));
        connectCommand(a, [this, handler] { (this->*handler)(); });
        file->addAction(a);
        return a;
    };
    file->addSeparator();
    bbPageSetup =
        printCommand("bbPageSetup", QStringLiteral("Page setup"), QStringLiteral("Page setup"),
                     CommandPicture::PageSetup, &TResourcesSchedulerForm::bbPageSetupClick);
    bbPrintPreview = printCommand("bbPrintPreview", QStringLiteral("Print preview"),
                                  QStringLiteral("Print preview"), CommandPicture::PrintPreview,
                                  &TResourcesSchedulerForm::bbPrintPreviewClick);
    bbPrint = printCommand("bbPrint", QStringLiteral("&Print"), QStringLiteral("Print"),
                           CommandPicture::Print, &TResourcesSchedulerForm::bbPrintClick);
    // With the application-wide context, Ctrl+P fires from any window of the application, not only
    // when the main window has focus.
    bbPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    bbPrint->setShortcutContext(Qt::ApplicationShortcut);
    file->addSeparator();
}

void TResourcesSchedulerForm::bbPageSetupClick() {
    // The link set as current at creation decides what the dialog applies to.
    componentPrinter->pageSetup(this);
}

void TResourcesSchedulerForm::bbPrintPreviewClick() {
    componentPrinter->preview(this);
}

void TResourcesSchedulerForm::bbPrintClick() {
    componentPrinter->print(this);
}
