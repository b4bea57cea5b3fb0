/*
 * Keeps the program-wide, ordered list of event labels, each pairing a colour with a caption, and
 * converts between QColor and the database's packed integer form. Every mutator calls touch(),
 * which emits changed() at once. Between BeginUpdate and EndUpdate, touch() instead records a
 * pending change, and the outermost EndUpdate announces it once. Entry 0 stands for "no label":
 * removeAt refuses it and clear keeps it.
 */
#include "eventlabels.h"

#include "platform/db/errors.h"

namespace scheduler {

namespace {

// Red goes in the low byte, so bgr(230, 80, 70) gives 0x4650E6.
int bgr(int red, int green, int blue) {
    return (blue << 16) | (green << 8) | red;
}

void checkIndex(int index, qsizetype count) {
    if (index < 0 || index >= count)
        throw AgendixError(QStringLiteral("There is no label at position %1.").arg(index));
}

}  // namespace

int colorValue(const QColor& color) {
    // An invalid colour maps to kNoLabelColor. That value lies above 0xFFFFFF, so no packed RGB
    // value can equal it.
    if (!color.isValid())
        return kNoLabelColor;
    return bgr(color.red(), color.green(), color.blue());
}

QColor colorFromValue(int value) {
    // Any value outside 24 bits, kNoLabelColor included, names no colour and yields an invalid
    // QColor.
    if (value < 0 || value > 0xFFFFFF)
        return {};
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

EventLabels::EventLabels(QObject* parent) : QObject(parent), labels_(defaultLabels()) {}

QList<EventLabel> EventLabels::defaultLabels() {
    return {
        {kNoLabelColor, QStringLiteral("None")},
        {bgr(230, 80, 70), QStringLiteral("Important")},
        {bgr(70, 130, 210), QStringLiteral("Business")},
        {bgr(100, 185, 90), QStringLiteral("Personal")},
        {bgr(170, 170, 170), QStringLiteral("Vacation")},
        {bgr(250, 160, 40), QStringLiteral("Must Attend")},
        {bgr(80, 200, 220), QStringLiteral("Travel Required")},
        {bgr(190, 180, 100), QStringLiteral("Needs Preparation")},
        {bgr(160, 100, 200), QStringLiteral("Birthday")},
        {bgr(40, 160, 140), QStringLiteral("Anniversary")},
        {bgr(245, 220, 70), QStringLiteral("Phone Call")},
    };
}

void EventLabels::add(int color, const QString& caption) {
    // Duplicate colours are accepted; indexOfColor and captionOf then find only the first of them.
    labels_.append({color, caption});
    touch();
}

void EventLabels::setCaption(int index, const QString& caption) {
    checkIndex(index, labels_.size());
    // An unchanged caption emits nothing.
    if (labels_.at(index).caption == caption)
        return;
    labels_[index].caption = caption;
    touch();
}

void EventLabels::removeAt(int index) {
    checkIndex(index, labels_.size());
    if (index == 0)
        throw AgendixError(QStringLiteral("The entry for no label cannot be removed."));
    labels_.removeAt(index);
    touch();
}

void EventLabels::clear() {
    // Only the "no label" entry is left, so there is nothing to remove and no signal.
    if (labels_.size() == 1)
        return;
    labels_.resize(1);
    touch();
}

void EventLabels::resetToDefault() {
    const QList<EventLabel> defaults = defaultLabels();
    if (labels_ == defaults)
        return;
    labels_ = defaults;
    touch();
}

int EventLabels::indexOfColor(int color) const {
    for (int i = 0; i < labels_.size(); ++i) {
        if (labels_[i].color == color)
            return i;
    }
    return -1;
}

QString EventLabels::captionOf(int color) const {
    const int index = indexOfColor(color);
    return index < 0 ? QString() : labels_[index].caption;
}

void EventLabels::BeginUpdate() {
    ++updateCount_;
}

void EventLabels::EndUpdate() {
    // The guard keeps updateCount_ from going negative, which would otherwise make every later
    // touch() defer forever.
    if (updateCount_ == 0)
        return;
    // Only the outermost EndUpdate emits, and only when something called touch() inside the
    // bracket.
    if (--updateCount_ == 0 && pending_) {
        pending_ = false;
        Q_EMIT changed();
    }
}

void EventLabels::touch() {
    if (updateCount_ > 0)
        pending_ = true;
    else
        Q_EMIT changed();
}

EventLabels& eventLabels() {
    // Built on first call and shared by every caller afterwards.
    static EventLabels labels;
    return labels;
}

}  // namespace scheduler
