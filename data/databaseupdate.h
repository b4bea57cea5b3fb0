#pragma once

#include <QDialog>

class QCloseEvent;

// The "Database update" window shown while the schema migration runs. It refuses every request
// to close it; only the program removes it, by destroying it.
class TDatabaseUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TDatabaseUpdate(QWidget* parent = nullptr);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};
