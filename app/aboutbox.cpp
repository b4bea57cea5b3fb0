#include "aboutbox.h"

#include "commandpictures.h"
#include "resourcesschedulerform.h"

#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The version is only stored here and shown later by FormActivate. The address is shown at once in
// the url label and is read again by urlClick.
TAboutBox::TAboutBox(QWidget* owner, const QString& version, const QString& makerAddress)
    : QDialog(owner), version_(version), makerAddress_(makerAddress) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    // Only the panel and its labels get the white background and dark text. The OK button is a
    // child of the dialog itself, so it keeps the dialog's palette.
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    panel->setPalette(white);

    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    // The same application icon is shown twice: large beside the texts and small before the title.
    picture->setPixmap(applicationIcon().pixmap(QSize(64, 64)));
    auto* logo = new QLabel(panel);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setPixmap(applicationIcon().pixmap(QSize(16, 16)));
    ProductName = new QLabel(ui::PromptService::applicationTitle(), panel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    big.setBold(true);
    // The title is 1.4 times the default size, so a 9-point font becomes 12.6 points.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    ProductName->setFont(big);
    // Created empty: FormActivate writes its text.
    Version = new QLabel(panel);
    Version->setObjectName(QStringLiteral("Version"));
    Comments = new QLabel(QStringLiteral("Shared appointments for teams."), panel);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Copyright = new QLabel(QStringLiteral("Free software under the GNU GPL."), panel);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->setWordWrap(true);
    url = new QLabel(makerAddress_, panel);
    url->setObjectName(QStringLiteral("url"));
    url->setAlignment(Qt::AlignCenter);
    QFont underlined = url->font();
    underlined.setUnderline(true);
    url->setFont(underlined);
    QPalette blue = url->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    url->setPalette(blue);
    url->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the dialog watches the label's mouse events through
    // eventFilter.
    url->installEventFilter(this);

    auto* names = new QVBoxLayout;
    auto* title = new QHBoxLayout;
    title->addWidget(logo);
    // The stretch factor gives the spare width to the title, so the small logo keeps its own size.
    title->addWidget(ProductName, 1);
    names->addLayout(title);
    names->addWidget(Version);
    names->addWidget(Comments);
    names->addWidget(Copyright);
    // The stretch keeps the texts at the top when the picture or the fixed size makes the column
    // taller.
    names->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(names, 1);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addLayout(top, 1);
    panelLayout->addWidget(url);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK is pressed by Enter.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    // A fixed border of the designed size, larger only where the texts need it.
    setFixedSize(sizeHint().expandedTo(QSize(301, 216)));
    // The box is centred on its owner's screen, or on the primary screen when it has no owner.
    // This happens after the fixed size is set, so rect() already has the final size. Without a
    // screen, the box stays where it was placed.
    if (const QScreen* screen = owner != nullptr ? owner->screen() : QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Both event types lead to FormActivate, so the version is written before the box first appears
// and again at each activation.
bool TAboutBox::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        FormActivate();
    return QDialog::event(event);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the address is consumed. Every other event, and every other
    // button, goes on to the default handling.
    if (watched == url && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ui::reportErrors([this] { urlClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::FormActivate() {
    // With version "2.1" the label reads "Versie 2.1"; an empty version leaves just "Versie ".
    Version->setText(QStringLiteral("Versie ") + version_);
}

void TAboutBox::urlClick() {
    // The stored address is parsed by QUrl exactly as it was given to the constructor.
    TResourcesSchedulerForm::openUrl(QUrl(makerAddress_));
}
