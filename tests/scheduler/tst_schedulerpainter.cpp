// The painter's cached background: a paint through the cache shows exactly what a paint that
// draws everything shows, and a change of what the background shows (palette, today's date,
// size, scrolling) renders it again.
#include "platform/scheduler/schedulerpainter.h"
#include "platform/scheduler/schedulertime.h"
#include "platform/scheduler/schedulerviewlayout.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace scheduler;

namespace {

const QDate kMonday(2026, 3, 2);

struct Scene {
    SchedulerViewLayout layout;
    SchedulerPaintOptions options;
    SchedulerViewLayout::Input input;

    void build() { layout.build(input); }
};

Scene makeScene(SchedulerViewType view, QSize size) {
    Scene s;
    SchedulerViewLayout::Input& in = s.input;
    in.viewType = view;
    in.groupBy = SchedulerGroupBy::Resource;
    // Month covers five full weeks (35 days), the work week covers 5 days and the Day view covers
    // 1.
    const int days = view == SchedulerViewType::Month      ? 35
                     : view == SchedulerViewType::Week     ? 7
                     : view == SchedulerViewType::WorkWeek ? 5
                                                           : 1;
    for (int d = 0; d < days; ++d)
        in.days << kMonday.addDays(d);
    // Three resources, where only the third passes true as its fourth field, so both values of
    // that field appear in every scene.
    for (int r = 0; r < 3; ++r)
        in.resources.push_back(
            {r + 1, u"Room %1"_s.arg(r + 1), QColor::fromHsv(r * 110, 120, 220), r == 2});
    in.size = size;
    // Scrolled 14 slots down so the view does not start at the top of the day, which makes a
    // scroll change visible in the time views.
    in.scrollY = in.metrics.slotHeight * 14;
    for (int i = 0; i < 24; ++i) {
        // Events go to the days in turn; with 5 days, for example, event 7 lands on day 2.
        const qint64 day = SchedulerViewLayout::dayStart(kMonday.addDays(i % days));
        SchedulerLayoutEvent e;
        e.resourceId = 1 + i % 3;
        e.hasResource = true;
        // Every sixth event (0, 6, 12, 18) fills a whole day. The others start at an hour from 8
        // to 15 and last 5400000 ms. Event 9, for example, runs from 09:00 to 10:30.
        if (i % 6 == 0) {
            e.allDay = true;
            e.startWall = day;
            e.finishWall = day + kMsecsPerDay;
        } else {
            e.startWall = day + qint64(8 + i % 8) * 3600000;
            e.finishWall = e.startWall + 5400000;
        }
        in.events.push_back(e);
        SchedulerEventLook look;
        look.caption = u"Event %1"_s.arg(i);
        look.label = QColor::fromHsv((i * 40) % 360, 160, 230);
        // resourceId is 1 to 3, so the index is 0 to 2 and stays inside the three resources.
        look.resource = in.resources[size_t(e.resourceId - 1)].color;
        look.recurring = i % 5 == 0;
        s.options.looks.push_back(look);
    }
    s.options.palette = QGuiApplication::palette();
    s.options.font = QGuiApplication::font();
    // A fixed locale keeps day and time labels the same on any machine, so the pixel comparisons
    // stay stable.
    s.options.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    // The current time falls on the third day when the view has more than two days, and on the
    // first day otherwise, so today is always shown.
    s.options.nowWall = wallMsecs(QDateTime(kMonday.addDays(days > 2 ? 2 : 0), QTime(10, 40)));
    s.build();
    return s;
}

// What the view shows when everything is drawn, on a cleared image.
QImage paintDirect(const Scene& scene) {
    QImage image(scene.input.size, QImage::Format_ARGB32_Premultiplied);
    // The Base colour is the only thing this path fills in beforehand, and the cached path must
    // reproduce it.
    image.fill(scene.options.palette.color(QPalette::Base));
    QPainter p(&image);
    paintSchedulerView(p, scene.layout, scene.options);
    return image;
}

// Filled with magenta so any pixel the cached background fails to cover shows up as a difference
// from paintDirect.
QImage paintCached(const Scene& scene, SchedulerBackgroundCache& cache) {
    QImage image(scene.input.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);  // whatever the widget held before
    QPainter p(&image);
    paintSchedulerView(p, scene.layout, scene.options, &cache);
    return image;
}

}  // namespace

class TestSchedulerPainter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cachedPaintEqualsDirectPaint_data();
    void cachedPaintEqualsDirectPaint();
    void backgroundFollowsChanges_data();
    void backgroundFollowsChanges();
    void partialPaintMatchesFullPaintInside();
};

void TestSchedulerPainter::cachedPaintEqualsDirectPaint_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("extra");  // "", "cells", "allday", "ghost"
    for (const auto& [name, view] : {std::pair("day", SchedulerViewType::Day),
                                     std::pair("work week", SchedulerViewType::WorkWeek),
                                     std::pair("week", SchedulerViewType::Week),
                                     std::pair("month", SchedulerViewType::Month)}) {
        // Each of the four views is crossed with four overlays, giving 16 rows such as "week
        // ghost".
        for (const char* extra : {"", "cells", "allday", "ghost"})
            QTest::addRow("%s %s", name, extra) << int(view) << QString::fromLatin1(extra);
    }
}

void TestSchedulerPainter::cachedPaintEqualsDirectPaint() {
    QFETCH(int, view);
    QFETCH(QString, extra);
    Scene scene = makeScene(SchedulerViewType(view), QSize(900, 640));
    const qint64 day = SchedulerViewLayout::dayStart(kMonday);
    // The selection and the drop place are drawn over the cached background; the lines they
    // cover must come back as a full paint draws them.
    if (extra == u"cells") {
        // Column 1 is selected from 09:00 to 11:00. Month cells hold whole days, so there the span
        // is widened to one full day.
        scene.options.selectionColumn = 1;
        scene.options.selectionStart = day + 9 * 3600000LL;
        scene.options.selectionFinish = day + 11 * 3600000LL;
        if (scene.layout.isMonth())
            scene.options.selectionFinish = day + kMsecsPerDay;
    } else if (extra == u"allday") {
        scene.options.selectionColumn = 0;
        scene.options.selectionStart = day;
        scene.options.selectionFinish = day + kMsecsPerDay;
    } else if (extra == u"ghost") {
        // The first box moved 40 pixels down stands for the drop place of a dragged event.
        scene.options.ghostRects = {scene.layout.boxes().front().rect.translated(0, 40)};
    }
    SchedulerBackgroundCache cache;
    const QImage cached = paintCached(scene, cache);
    // The first paint through an empty cache renders the background exactly once.
    QCOMPARE(cache.renderCount(), 1);
    QCOMPARE(cached, paintDirect(scene));
    // The second paint copies the background without rendering it.
    QCOMPARE(paintCached(scene, cache), cached);
    // The count is still 1, which shows the second paint reused the stored background.
    QCOMPARE(cache.renderCount(), 1);
}

void TestSchedulerPainter::backgroundFollowsChanges_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("change");
    for (const auto& [name, view] : {std::pair("week", SchedulerViewType::Week),
                                     std::pair("month", SchedulerViewType::Month)}) {
        for (const char* change : {"palette", "today", "size", "scroll", "resource colour"}) {
            // A month of this size fits without scrolling.
            if (view == SchedulerViewType::Month && QByteArray(change) == "scroll")
                continue;
            // Two views by five changes, minus month scroll, gives 9 rows.
            QTest::addRow("%s, %s", name, change) << int(view) << QString::fromLatin1(change);
        }
    }
}

void TestSchedulerPainter::backgroundFollowsChanges() {
    QFETCH(int, view);
    QFETCH(QString, change);
    Scene scene = makeScene(SchedulerViewType(view), QSize(800, 600));
    SchedulerBackgroundCache cache;
    // This renders the background once, so each change below must cause exactly one more render.
    const QImage before = paintCached(scene, cache);

    if (change == u"palette") {
        QPalette dark = scene.options.palette;
        dark.setColor(QPalette::Base, QColor(30, 30, 34));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Button, QColor(50, 50, 60));
        scene.options.palette = dark;
    } else if (change == u"today") {
        scene.options.nowWall += 2 * kMsecsPerDay;
    } else if (change == u"size") {
        // Size, scroll and resource colour are layout input and need a rebuild. Palette and today
        // only touch the paint options.
        scene.input.size = QSize(820, 600);
        scene.build();
    } else if (change == u"scroll") {
        scene.input.scrollY += scene.input.metrics.slotHeight * 2;
        scene.build();
    } else {
        scene.input.resources[0].color = QColor(200, 20, 20);
        scene.build();
    }
    const QImage after = paintCached(scene, cache);
    // A count of two means the cache noticed the change and rendered again exactly once.
    QCOMPARE(cache.renderCount(), 2);
    QVERIFY2(after != before, "the change must show");
    // The new render must equal a full paint, not merely differ from the old image.
    QCOMPARE(after, paintDirect(scene));
}

void TestSchedulerPainter::partialPaintMatchesFullPaintInside() {
    // A drag repaints the old and new places only: inside them the result is that of a full
    // paint, outside them nothing is touched.
    Scene scene = makeScene(SchedulerViewType::Week, QSize(900, 640));
    SchedulerBackgroundCache cache;
    QImage image = paintCached(scene, cache);
    // The fourth box, moved 60 pixels down, is the new drop place.
    const QRect place = scene.layout.boxes()[3].rect.translated(0, 60);
    scene.options.ghostRects = {place};
    // Three pixels of margin on each side, so the clip covers the ghost and its immediate
    // surroundings.
    const QRect changed = place.adjusted(-3, -3, 3, 3);
    {
        QPainter p(&image);
        // The clip limits painting to the changed rectangle, as an update region would.
        p.setClipRect(changed);
        paintSchedulerView(p, scene.layout, scene.options, &cache);
    }
    const QImage full = paintDirect(scene);
    // Only the changed region is compared, because outside it the image keeps the earlier paint
    // without the ghost.
    QCOMPARE(image.copy(changed), full.copy(changed));
    // The ghost is drawn over the stored background, so adding it causes no new render.
    QCOMPARE(cache.renderCount(), 1);
}

QTEST_MAIN(TestSchedulerPainter)
#include "tst_schedulerpainter.moc"
