#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

namespace scheduler {

// Colours are kept as the integer the database stores: blue in bits 16-23, green in 8-15 and red
// in 0-7, the form existing databases hold.
constexpr int kNoLabelColor = 0x20000000;  // the colour of the entry that means "no label"

int colorValue(const QColor& color);
// An invalid QColor for kNoLabelColor or any other value that names no RGB colour.
QColor colorFromValue(int value);

struct EventLabel {
    int color = kNoLabelColor;
    QString caption;
    bool operator==(const EventLabel&) const = default;
};

// The ordered list of event labels. An event stores only its label's colour; the list gives the
// caption. The first entry stands for no label and is always there.
class EventLabels : public QObject {
    Q_OBJECT
public:
    // Starts with the default list.
    explicit EventLabels(QObject* parent = nullptr);

    // None, Important, Business, Personal, Vacation, Must Attend, Travel Required, Needs
    // Preparation, Birthday, Anniversary, Phone Call.
    static QList<EventLabel> defaultLabels();

    int count() const { return int(labels_.size()); }
    const EventLabel& at(int index) const { return labels_.at(index); }
    const QList<EventLabel>& labels() const { return labels_; }

    void add(int color, const QString& caption);
    void setCaption(int index, const QString& caption);
    // The first entry cannot be removed; asking for it throws AgendixError.
    void removeAt(int index);
    // Leaves the first entry only.
    void clear();
    void resetToDefault();

    // Position of the first entry with the colour, or -1.
    int indexOfColor(int color) const;
    // Caption of the first entry with the colour; empty when there is none.
    QString captionOf(int color) const;

    // Changes inside a bracket announce themselves once, when the outermost bracket closes. An
    // EndUpdate without a BeginUpdate is ignored.
    void BeginUpdate();
    void EndUpdate();
    bool isUpdating() const { return updateCount_ > 0; }

Q_SIGNALS:
    void changed();

private:
    void touch();

    QList<EventLabel> labels_;
    int updateCount_ = 0;
    bool pending_ = false;
};

// The program-wide list that the scheduler's views and editors show.
EventLabels& eventLabels();

}  // namespace scheduler
