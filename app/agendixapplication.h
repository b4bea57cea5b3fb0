#pragma once

#include <QApplication>

// The application object: an exception that escapes an event handler is shown in the standard
// error box here, so none crosses the event loop.
class AgendixApplication : public QApplication {
    Q_OBJECT
public:
    AgendixApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the standard error box for the exception in flight (call from a catch block).
    static void showCurrentException();
};
