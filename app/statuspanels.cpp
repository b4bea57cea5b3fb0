/*
 * Builds the status bar's panels: a keyboard-state label, the bar's own message area as the hint,
 * then a row of icon-and-text panels whose count, widths and identifiers come from section
 * STATUSBAR of the settings. CreateStatusPanels must run first. SetStatusPanel then finds a panel
 * by matching the identifier stored for its number in the settings, not any name kept in memory,
 * and writes its text and icon. Every panel widget is a child of the bar; the class keeps only
 * pointers to them.
 */
#include "statuspanels.h"

#include "platform/ui/inifile.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>

namespace {
// The one section that every panel key is read from.
const QString kSection = QStringLiteral("STATUSBAR");
}

StatusPanels::StatusPanels(ui::IniFile& settings, QStatusBar* bar, QList<QIcon> icons)
    : settings_(settings), bar_(bar), icons_(std::move(icons)), keyboard_(new QLabel(bar)) {
    keyboard_->setObjectName(QStringLiteral("keyboardState"));
    // Gives the label its first text, ending in "INS", before it is added to the bar.
    setOverwrite(false);
    // Panel 1, the hint, is the status bar's own message area.
    bar_->addWidget(keyboard_);
}

// Two-digit, zero-padded panel number used to build the keys: 3 gives "03", so the width key is
// "03_pnl_width"; 12 stays "12", and 100 or more gives three digits.
QString StatusPanels::number(int i) {
    return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

void StatusPanels::setOverwrite(bool overwrite) {
    keyboard_->setText(QStringLiteral("CAPS  NUM  SCRL  ") +
                       (overwrite ? QStringLiteral("OVR") : QStringLiteral("INS")));
}

void StatusPanels::CreateStatusPanels() {
    try {
        // The count is read again on each pass; a missing key gives 0, so no panels are made.
        for (int i = 0; i < settings_.readInteger(kSection, QStringLiteral("Aantal_pnl"), 0); ++i) {
            Panel p;
            p.box = new QWidget(bar_);
            auto* layout = new QHBoxLayout(p.box);
            layout->setContentsMargins(4, 0, 4, 0);
            p.icon = new QLabel(p.box);
            p.text = new QLabel(p.box);
            layout->addWidget(p.icon);
            layout->addWidget(p.text, 1);
            p.box->setObjectName(QStringLiteral("statusPanel") + number(i));
            // A permanent widget sits at the right of the bar and is not covered by temporary
            // messages.
            bar_->addPermanentWidget(p.box);
            panels_.append(p);
            // A width is applied only to a panel that has an identifier; a negative width such as
            // -5 becomes 0.
            if (settings_.valueExists(kSection, number(i) + QStringLiteral("_pnl_identifier"))) {
                const int width =
                    settings_.readInteger(kSection, number(i) + QStringLiteral("_pnl_width"), 0);
                p.box->setFixedWidth(qMax(0, width));
            }
        }
    } catch (const std::exception&) {
        // A settings file that cannot be read ends the loop; the panels so far stay.
    }
    // Lets the bar lay out the new panels before the caller goes on.
    QCoreApplication::processEvents();
}

void StatusPanels::SetStatusPanel(const QString& identifier, const QString& text, int imageIndex) {
    try {
        // Bounded by both the configured count and the panels actually made, so a count raised
        // after creation never indexes past panels_.
        for (int i = 0; i < settings_.readInteger(kSection, QStringLiteral("Aantal_pnl"), 0) &&
                        i < panels_.size();
             ++i) {
            const QString key = number(i) + QStringLiteral("_pnl_identifier");
            if (!settings_.valueExists(kSection, key))
                continue;
            // Both sides are trimmed and compared case-sensitively: a stored " Db " matches "Db"
            // but not "db".
            if (settings_.readString(kSection, key, {}).trimmed() != identifier.trimmed())
                continue;
            Panel& p = panels_[i];
            p.box->setFixedWidth(qMax(
                0, settings_.readInteger(kSection, number(i) + QStringLiteral("_pnl_width"), 0)));
            p.text->setText(text.trimmed());
            p.image = imageIndex;
            // An index outside the icon list, such as -1 or icons_.size(), clears the picture.
            p.icon->setPixmap(imageIndex >= 0 && imageIndex < icons_.size()
                                  ? icons_.at(imageIndex).pixmap(16, 16)
                                  : QPixmap());
            // Drawn at once, without processing events: this runs inside database commands,
            // where input or a queued request must not run.
            p.box->repaint();
            // Only the first panel with a matching identifier is written.
            break;
        }
    } catch (const std::exception&) {
    }
}
