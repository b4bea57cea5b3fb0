// Painting and hit-testing of the scheduler views: the week view grouped by resource with 20
// resources and 1,000 events, the month view with 3,000 events, and 10,000 random hit tests.
// Each paint is measured as it was (everything drawn: "Direct") and with the background cached
// as the control paints ("Cached"), and a drag's partial paint (the dragged event's old and new
// places only). Goals on this machine: a full paint under 4 ms, a drag paint under 2 ms, a hit
// test under 20 us.
#include "platform/scheduler/eventlabels.h"
#include "platform/scheduler/schedulerpainter.h"
#include "platform/scheduler/schedulertime.h"
#include "platform/scheduler/schedulerviewlayout.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

using namespace scheduler;

namespace {

// Size of both the painted image and the layout. Hit-test points are drawn inside it too.
const QSize kSize(1920, 1080);
// 2 March 2026 is a Monday and is the first shown day of every view.
const QDate kMonday(2026, 3, 2);

struct Scene {
    SchedulerViewLayout layout;
    SchedulerPaintOptions options;
};

// Events spread over the shown days and resources: mostly an hour or two in the working day,
// one in twenty all day.
SchedulerViewLayout::Input makeInput(SchedulerViewType view, int resources, int events,
                                     std::vector<SchedulerEventLook>& looks) {
    SchedulerViewLayout::Input in;
    in.viewType = view;
    in.groupBy = SchedulerGroupBy::Resource;
    // The month view covers 35 days (five weeks), the week 7, the work week 5, and any other view
    // a single day.
    const int days = view == SchedulerViewType::Month      ? 35
                     : view == SchedulerViewType::Week     ? 7
                     : view == SchedulerViewType::WorkWeek ? 5
                                                           : 1;
    for (int d = 0; d < days; ++d)
        in.days << kMonday.addDays(d);
    // Resource ids run from 1 to resources. Hues step by 37 degrees modulo 360, so neighbouring
    // resources get clearly different colours. Only the fourth resource (id 4) gets the last field
    // set, and events on it are also made read-only below.
    for (int r = 0; r < resources; ++r)
        in.resources.push_back({r + 1, QStringLiteral("Resource %1").arg(r + 1),
                                QColor::fromHsv((r * 37) % 360, 120, 220), r == 3});
    in.size = kSize;
    QFont font = QApplication::font();
    const QFontMetrics fm(font);
    const int line = fm.height();
    // Every row height is derived from the font's line height. With a line of 15 px: header 15 + 7
    // + 2 = 24, slot and lane 15 + 5 + 2 = 22, day number 19.
    in.metrics.headerHeight = line + line / 2 + 2;
    in.metrics.slotHeight = line + line / 3 + 2;
    in.metrics.laneHeight = line + line / 3 + 2;
    in.metrics.dayNumberHeight = line + 4;
    in.metrics.rulerWidth = fm.horizontalAdvance(QStringLiteral("23:59")) + line;
    // The view is scrolled down by fourteen slot heights.
    in.scrollY = in.metrics.slotHeight * 14;
    // A fixed seed, so every run lays out and paints the same events.
    std::mt19937 random(20260302);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const auto& labels = eventLabels().labels();
    for (int i = 0; i < events; ++i) {
        const qint64 day = SchedulerViewLayout::dayStart(kMonday.addDays(pick(0, days - 1)));
        SchedulerLayoutEvent e;
        e.resourceId = pick(1, resources);
        e.hasResource = true;
        // Events 0, 20, 40, ... are all-day events lasting one to three whole days.
        if (i % 20 == 0) {
            e.allDay = true;
            e.startWall = day;
            e.finishWall = day + kMsecsPerDay * pick(1, 3);
        } else {
            // pick(28, 72) quarter hours puts the start between 7:00 and 18:00. The length is 2 to
            // 8 quarter hours, from 30 minutes to 2 hours.
            e.startWall = day + qint64(pick(7 * 4, 18 * 4)) * 15 * kMsecsPerMinute;
            e.finishWall = e.startWall + qint64(pick(2, 8)) * 15 * kMsecsPerMinute;
        }
        in.events.push_back(e);
        SchedulerEventLook look;
        look.caption = QStringLiteral("Event %1").arg(i);
        look.location = i % 3 == 0 ? QStringLiteral("Room %1").arg(i % 7) : QString();
        // Colours cycle through the label list by index, which needs the list to be non-empty.
        look.label = colorFromValue(labels[i % labels.size()].color);
        // resourceId was drawn from 1 to resources, so resourceId - 1 is a valid index into
        // in.resources.
        look.resource = in.resources[size_t(e.resourceId - 1)].color;
        look.recurring = i % 11 == 0;
        look.readOnly = e.resourceId == 4;
        // looks receives one entry per event, in the same order as in.events.
        looks.push_back(look);
    }
    return in;
}

Scene makeScene(SchedulerViewType view, int resources, int events) {
    Scene s;
    // makeInput fills options.looks while building the layout input.
    s.layout.build(makeInput(view, resources, events, s.options.looks));
    s.options.palette = QApplication::palette();
    s.options.font = QApplication::font();
    s.options.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    // "Now" is Wednesday 10:40, inside the shown week and the month's first week.
    s.options.nowWall = wallMsecs(QDateTime(kMonday.addDays(2), QTime(10, 40)));
    return s;
}

// The image and the cache live across iterations. In cached mode the background is built during
// the first iteration and reused in the later ones, while the direct mode passes no cache and
// draws everything each time.
void paint(benchmark::State& state, SchedulerViewType view, int events, bool cached) {
    const Scene scene = makeScene(view, 20, events);
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    SchedulerBackgroundCache cache;
    for (auto _ : state) {
        QPainter painter(&image);
        paintSchedulerView(painter, scene.layout, scene.options, cached ? &cache : nullptr);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // Reports how many event boxes the layout produced.
    state.counters["boxes"] = double(scene.layout.boxes().size());
}

// A drag step: the widget repaints the dragged event's box and its old and new drop places.
void dragPaint(benchmark::State& state, SchedulerViewType view, int events) {
    Scene scene = makeScene(view, 20, events);
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    SchedulerBackgroundCache cache;
    {
        QPainter painter(&image);
        paintSchedulerView(painter, scene.layout, scene.options, &cache);
    }
    const auto& boxes = scene.layout.boxes();
    // Takes the middle box, which needs the events to produce at least one box.
    const QRect dragged = boxes[boxes.size() / 2].rect;
    // The old drop place is the box shifted down by its own height. The new one is 20 px further
    // down and is drawn as a ghost.
    const QRect before = dragged.translated(0, dragged.height());
    const QRect after = before.translated(0, 20);
    scene.options.ghostRects = {after};
    // Only these areas are repainted: both drop places with a 3 px margin, and the dragged box
    // with 1 px.
    const QRegion changed = QRegion(before.adjusted(-3, -3, 3, 3)) + after.adjusted(-3, -3, 3, 3) +
                            dragged.adjusted(-1, -1, 1, 1);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setClipRegion(changed);
        paintSchedulerView(painter, scene.layout, scene.options, &cache);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Rebuilds the same input on the same layout object each iteration, timing layout alone without
// painting.
void layout(benchmark::State& state, SchedulerViewType view, int events) {
    std::vector<SchedulerEventLook> looks;
    const SchedulerViewLayout::Input in = makeInput(view, 20, events, looks);
    SchedulerViewLayout l;
    for (auto _ : state) {
        l.build(in);
        benchmark::DoNotOptimize(l.boxes().data());
    }
}

void BM_PaintWeekByResourceDirect(benchmark::State& state) {
    paint(state, SchedulerViewType::Week, 1000, false);
}
void BM_PaintWeekByResourceCached(benchmark::State& state) {
    paint(state, SchedulerViewType::Week, 1000, true);
}
void BM_PaintMonthDirect(benchmark::State& state) {
    paint(state, SchedulerViewType::Month, 3000, false);
}
void BM_PaintMonthCached(benchmark::State& state) {
    paint(state, SchedulerViewType::Month, 3000, true);
}
void BM_PaintDayCached(benchmark::State& state) {
    paint(state, SchedulerViewType::Day, 1000, true);
}
void BM_PaintWorkWeekCached(benchmark::State& state) {
    paint(state, SchedulerViewType::WorkWeek, 1000, true);
}
// The same views without events: what the grid, captions and shading cost alone.
void BM_PaintWeekEmptyDirect(benchmark::State& state) {
    paint(state, SchedulerViewType::Week, 0, false);
}
void BM_PaintWeekEmptyCached(benchmark::State& state) {
    paint(state, SchedulerViewType::Week, 0, true);
}
void BM_PaintMonthEmptyDirect(benchmark::State& state) {
    paint(state, SchedulerViewType::Month, 0, false);
}
void BM_PaintMonthEmptyCached(benchmark::State& state) {
    paint(state, SchedulerViewType::Month, 0, true);
}
void BM_DragPaintWeek(benchmark::State& state) {
    dragPaint(state, SchedulerViewType::Week, 1000);
}
void BM_DragPaintMonth(benchmark::State& state) {
    dragPaint(state, SchedulerViewType::Month, 3000);
}
void BM_LayoutWeekByResource(benchmark::State& state) {
    layout(state, SchedulerViewType::Week, 1000);
}
void BM_LayoutMonth(benchmark::State& state) {
    layout(state, SchedulerViewType::Month, 3000);
}

// 10,000 random points per iteration; the per-hit time is the iteration time / 10,000.
void hitTests(benchmark::State& state, SchedulerViewType view, int events) {
    // The 10,000 points come from seed 7 and are made before timing, so only hitTest is measured.
    const Scene scene = makeScene(view, 20, events);
    std::mt19937 random(7);
    std::vector<QPoint> points(10000);
    for (QPoint& p : points)
        p = QPoint(std::uniform_int_distribution<int>(0, kSize.width() - 1)(random),
                   std::uniform_int_distribution<int>(0, kSize.height() - 1)(random));
    int onEvents = 0;
    for (auto _ : state) {
        onEvents = 0;
        for (const QPoint& p : points)
            onEvents += scene.layout.hitTest(p).kind == SchedulerHit::Kind::Event;
        benchmark::DoNotOptimize(onEvents);
    }
    // Lets the library report a rate per hit test, not just per batch.
    state.SetItemsProcessed(state.iterations() * qint64(points.size()));
    // onEvents holds the last iteration's count, which is the same in every iteration.
    state.counters["onEvents"] = onEvents;
}
void BM_HitTestWeek(benchmark::State& state) {
    hitTests(state, SchedulerViewType::Week, 1000);
}
void BM_HitTestMonth(benchmark::State& state) {
    hitTests(state, SchedulerViewType::Month, 3000);
}

}  // namespace

BENCHMARK(BM_PaintWeekByResourceDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWeekByResourceCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMonthDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMonthCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDayCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWorkWeekCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWeekEmptyDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWeekEmptyCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMonthEmptyDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMonthEmptyCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragPaintWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragPaintMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutWeekByResource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutMonth)->Unit(benchmark::kMillisecond);
// Hit tests are reported in microseconds, since one batch takes far less than a paint.
BENCHMARK(BM_HitTestWeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTestMonth)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Each variable is set only when empty, so a value given by the caller wins. The offscreen
    // platform lets the benchmark run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // QApplication must exist before the scenes are built, because they read the application font
    // and palette.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
