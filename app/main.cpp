/*
 * Starts the program by building the main window from the file locations beside the executable,
 * showing it maximised and running the event loop. An exception thrown while the window is built
 * or while it runs is shown to the user, and the exit code stays 0 in every case.
 */
#include "agendixapplication.h"
#include "filelocations.h"
#include "resourcesschedulerform.h"

#include <memory>

int main(int argc, char** argv) {
    // Without TZ glibc re-reads /etc/localtime at every local time conversion.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    AgendixApplication app(argc, argv);
    try {
        std::unique_ptr<TResourcesSchedulerForm> form;
        try {
            form = std::make_unique<TResourcesSchedulerForm>(
                FileLocations::forProgram(QCoreApplication::applicationDirPath()));
        } catch (...) {
            AgendixApplication::showCurrentException();
            return 0;
        }
        if (form->Aborted())
            return 0;
        form->showMaximized();
        QApplication::exec();
    } catch (...) {
        AgendixApplication::showCurrentException();
    }
    return 0;
}
