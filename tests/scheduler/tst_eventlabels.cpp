/*
 * Checks EventLabels, an ordered list of caption and colour pairs whose first entry carries
 * kNoLabelColor, and the free functions that convert label colour values to and from QColor. The
 * tests cover the default list of eleven captions, lookup of caption and index by colour, and the
 * changed signal. That signal fires once per real edit outside a bracket, and once at the
 * outermost EndUpdate inside nested BeginUpdate/EndUpdate brackets, only if something changed.
 * Other tests check that the first entry cannot be removed, that duplicate colours resolve to the
 * first entry holding them, and that eventLabels() returns one shared instance.
 */
#include "platform/db/errors.h"
#include "platform/scheduler/eventlabels.h"

#include <QSignalSpy>
#include <QTest>

using namespace scheduler;

class TestEventLabels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultList();
    void captionByColour_data();
    void captionByColour();
    void changesOutsideABracketAnnounceEachTime();
    void bracketAnnouncesOnceAtTheEnd();
    void bracketWithoutChangeIsSilent();
    void unmatchedEndUpdateIsIgnored();
    void firstEntryStays();
    void rebuildLikeTheLabelTable();
    void colourValues_data();
    void colourValues();
    void globalList();
};

void TestEventLabels::defaultList() {
    const EventLabels labels;
    QStringList captions;
    QList<int> colours;
    for (const EventLabel& label : labels.labels()) {
        captions.append(label.caption);
        // Only distinct colours are collected, so the size check below fails if two default labels
        // share a colour.
        if (!colours.contains(label.color))
            colours.append(label.color);
    }
    QCOMPARE(captions, (QStringList{QStringLiteral("None"), QStringLiteral("Important"),
                                    QStringLiteral("Business"), QStringLiteral("Personal"),
                                    QStringLiteral("Vacation"), QStringLiteral("Must Attend"),
                                    QStringLiteral("Travel Required"),
                                    QStringLiteral("Needs Preparation"), QStringLiteral("Birthday"),
                                    QStringLiteral("Anniversary"), QStringLiteral("Phone Call")}));
    QCOMPARE(labels.at(0).color, kNoLabelColor);
    // Colours tell the labels apart, so each must be different and a real colour.
    QCOMPARE(colours.size(), 11);
    // Starts at 1 because entry 0 holds kNoLabelColor, which colorFromValue turns into an invalid
    // QColor (see colourValues).
    for (int i = 1; i < labels.count(); ++i)
        QVERIFY(colorFromValue(labels.at(i).color).isValid());
}

void TestEventLabels::captionByColour_data() {
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("index");

    // Colours are taken from the default list rather than written out, so these rows follow any
    // change to the default palette.
    const QList<EventLabel> defaults = EventLabels::defaultLabels();
    QTest::newRow("no label") << kNoLabelColor << QStringLiteral("None") << 0;
    QTest::newRow("Business") << defaults[2].color << QStringLiteral("Business") << 2;
    QTest::newRow("Phone Call") << defaults[10].color << QStringLiteral("Phone Call") << 10;
    // A colour held by no label gives an empty caption and index -1.
    QTest::newRow("unknown colour") << 0x123456 << QString() << -1;
}

void TestEventLabels::captionByColour() {
    QFETCH(int, color);
    QFETCH(QString, caption);
    QFETCH(int, index);
    const EventLabels labels;
    QCOMPARE(labels.captionOf(color), caption);
    QCOMPARE(labels.indexOfColor(color), index);
}

void TestEventLabels::changesOutsideABracketAnnounceEachTime() {
    EventLabels labels;
    QSignalSpy changed(&labels, &EventLabels::changed);
    // Appended after the eleven defaults, so it sits at index 11 and removeAt(11) below takes it
    // away again: three real changes, three signals.
    labels.add(0x0000FF, QStringLiteral("Red"));
    labels.setCaption(1, QStringLiteral("Urgent"));
    labels.setCaption(1, QStringLiteral("Urgent"));  // no change, no notice
    // Removing the entry added above is why its colour is no longer found afterwards.
    labels.removeAt(11);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(labels.captionOf(labels.at(1).color), QStringLiteral("Urgent"));
    QCOMPARE(labels.indexOfColor(0x0000FF), -1);
}

void TestEventLabels::bracketAnnouncesOnceAtTheEnd() {
    EventLabels labels;
    QSignalSpy changed(&labels, &EventLabels::changed);
    // Brackets nest: the inner EndUpdate at the next level does not emit, because the outer
    // bracket is still open.
    labels.BeginUpdate();
    // clear keeps entry 0, so the two adds bring the count to 3.
    labels.clear();
    labels.BeginUpdate();
    labels.add(0x00FF00, QStringLiteral("Green"));
    labels.EndUpdate();
    labels.add(0xFF0000, QStringLiteral("Blue"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(labels.isUpdating());
    labels.EndUpdate();
    QCOMPARE(changed.count(), 1);
    QVERIFY(!labels.isUpdating());
    QCOMPARE(labels.count(), 3);
}

void TestEventLabels::bracketWithoutChangeIsSilent() {
    EventLabels labels;
    QSignalSpy changed(&labels, &EventLabels::changed);
    labels.BeginUpdate();
    // Resetting a list that already holds the defaults changes nothing, so closing the bracket
    // stays silent.
    labels.resetToDefault();
    labels.EndUpdate();
    QCOMPARE(changed.count(), 0);
}

void TestEventLabels::unmatchedEndUpdateIsIgnored() {
    EventLabels labels;
    QSignalSpy changed(&labels, &EventLabels::changed);
    // An EndUpdate with no matching BeginUpdate must not leave the nesting count negative, or
    // later edits would be held back.
    labels.EndUpdate();
    QVERIFY(!labels.isUpdating());
    labels.add(1, QStringLiteral("x"));  // not held back by a count gone below zero
    QCOMPARE(changed.count(), 1);
}

void TestEventLabels::firstEntryStays() {
    EventLabels labels;
    // Index 0 is the no-label entry; 11 is one past the end of the eleven defaults; -1 is out of
    // range for setCaption too.
    QVERIFY_THROWS_EXCEPTION(AgendixError, labels.removeAt(0));
    QVERIFY_THROWS_EXCEPTION(AgendixError, labels.removeAt(11));
    QVERIFY_THROWS_EXCEPTION(AgendixError, labels.setCaption(-1, QString()));
    labels.clear();
    QCOMPARE(labels.count(), 1);
    QCOMPARE(labels.at(0).color, kNoLabelColor);
}

void TestEventLabels::rebuildLikeTheLabelTable() {
    // What the program does when the shared label table opens: keep the first entry, then the
    // rows in table order, inside one bracket.
    EventLabels labels;
    QSignalSpy changed(&labels, &EventLabels::changed);
    labels.BeginUpdate();
    // Removes from the end down to one entry, since removing index 0 would throw.
    while (labels.count() > 1)
        labels.removeAt(labels.count() - 1);
    labels.add(0x0000C0, QStringLiteral("Client"));
    labels.add(0xC00000, QStringLiteral("Internal"));
    // A repeated colour is still accepted (the count reaches 4), but lookups by colour only ever
    // reach the first label holding it.
    labels.add(0x0000C0, QStringLiteral("Duplicate colour"));
    labels.EndUpdate();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(labels.count(), 4);
    QCOMPARE(labels.at(0).caption, QStringLiteral("None"));
    QCOMPARE(labels.captionOf(0xC00000), QStringLiteral("Internal"));
    QCOMPARE(labels.captionOf(0x0000C0), QStringLiteral("Client"));  // the first with it
}

void TestEventLabels::colourValues_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QColor>("color");

    // Colour values keep red in the low byte and blue in the high byte, so 0x336699 reads as red
    // 0x99, green 0x66, blue 0x33.
    QTest::newRow("red is the low byte") << 0x0000FF << QColor(255, 0, 0);
    QTest::newRow("blue is the high byte") << 0xFF0000 << QColor(0, 0, 255);
    QTest::newRow("mixed") << 0x336699 << QColor(0x99, 0x66, 0x33);
    // Both kNoLabelColor and negative values give an invalid QColor.
    QTest::newRow("no label") << kNoLabelColor << QColor();
    QTest::newRow("negative") << -1 << QColor();
}

void TestEventLabels::colourValues() {
    QFETCH(int, value);
    QFETCH(QColor, color);
    QCOMPARE(colorFromValue(value), color);
    // Valid colours convert back to the same value; an invalid QColor always converts to
    // kNoLabelColor, which is also what the negative row expects.
    QCOMPARE(colorValue(color), color.isValid() ? value : kNoLabelColor);
}

void TestEventLabels::globalList() {
    // Both calls yield the same address, so every caller shares one list.
    QCOMPARE(&eventLabels(), &eventLabels());
    QCOMPARE(eventLabels().labels(), EventLabels::defaultLabels());
}

QTEST_GUILESS_MAIN(TestEventLabels)
#include "tst_eventlabels.moc"
