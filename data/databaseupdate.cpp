/*
 * Builds a fixed-size "Database update" dialog with a drive icon and a label, centred on its
 * parent or on the screen. reject and closeEvent are overridden to do nothing, so neither Escape
 * nor the window's close request dismisses it.
 */
#include "databaseupdate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>

TDatabaseUpdate::TDatabaseUpdate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("DatabaseUpdate"));
    setWindowTitle(QStringLiteral("Database update"));
    setFixedSize(233, 97);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgUpdate"));
    picture->setFixedSize(48, 48);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));

    auto* text = new QLabel(QStringLiteral("Updating database..."), this);
    text->setObjectName(QStringLiteral("lblUpdating"));
    text->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    text->setFont(font);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(text, 1);

    // Centred on the main window, or on the screen without one.
    const QRect area = parent != nullptr     ? parent->frameGeometry()
                       : screen() != nullptr ? screen()->availableGeometry()
                                             : QRect();
    if (area.isValid())
        move(area.center() - rect().center());
}

void TDatabaseUpdate::reject() {
    // Escape must not close the window either.
}

void TDatabaseUpdate::closeEvent(QCloseEvent* event) {
    // An ignored close event keeps the dialog open.
    event->ignore();
}
