#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// "About": the program's picture, name and version, and a link to the maker's web site.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(QWidget* owner, const QString& version, const QString& makerAddress);

    // The version label reads "Versie " and the version once the box is active.
    void FormActivate();
    // Hands the maker's address to the desktop.
    void urlClick();

    QLabel* ProductName;
    QLabel* Version;
    QLabel* Comments;
    QLabel* Copyright;
    QLabel* url;
    QPushButton* OKButton;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString version_;
    QString makerAddress_;
};
