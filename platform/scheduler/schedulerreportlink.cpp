/*
 * Prints a scheduler control's selected days. schedulerReportPages splits the days into dated
 * pages by view type. SchedulerReportLink::pages splits each dated page again by resource when two
 * or more resources are shown and a page cannot hold all their columns. render then paints each
 * page with a title header, a page-number footer and the view, which layoutPage fits into the body
 * and paintSchedulerView draws. Geometry is worked out in 96 dpi logical pixels and scaled to the
 * printer's resolution. ComponentPrinter owns one high-resolution QPrinter and runs the page
 * setup, preview and print dialogs against its link.
 */
#include "schedulerreportlink.h"

#include "dayselection.h"
#include "schedulercontrol.h"
#include "schedulerpainter.h"
#include "schedulerstorage.h"
#include "schedulertime.h"
#include "schedulerviewcontent.h"

#include "platform/db/errors.h"
#include "platform/ui/errorreport.h"

#include <QFontMetrics>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace scheduler {

namespace {

// Page geometry is worked out in screen pixels, so that the view's metrics read the same as on
// screen; the painter scales them to the printer's resolution.
constexpr double kLogicalDpi = 96.0;
constexpr double kMmPerInch = 25.4;
// Slot lengths in minutes, in ascending order. layoutPage tries them from the control's time scale
// upward, and the last one, 60, is the fallback when none fits.
constexpr int kSlotChoices[] = {5, 6, 10, 15, 20, 30, 60};

// Millimetres to logical pixels: 12.7 mm gives 48 px and 25.4 mm gives 96 px.
double toLogical(double mm) {
    return mm * kLogicalDpi / kMmPerInch;
}

// Starts a new group whenever a day's week start differs from the previous day's. Ordered days
// therefore give one group per calendar week: Monday to Wednesday plus the next Monday give two
// groups. Unordered days that return to an earlier week open another group for it.
QList<QList<QDate>> splitIntoWeeks(const QList<QDate>& days, Qt::DayOfWeek firstDayOfWeek) {
    QList<QList<QDate>> weeks;
    QDate current;
    for (const QDate& d : days) {
        const QDate start = weekStartOf(d, firstDayOfWeek);
        if (weeks.isEmpty() || start != current) {
            weeks.append(QList<QDate>());
            current = start;
        }
        weeks.last().append(d);
    }
    return weeks;
}

// The hours a time view prints: the working hours, widened to whole hours around every timed
// event of the page; events of a day or longer go to the all-day area and do not count.
std::pair<qint64, qint64> printedHours(const SchedulerControl& control,
                                       const std::vector<SchedulerLayoutEvent>& events) {
    // Working hours 8:00–17:00 with an event 7:30–9:15 and another 16:00–17:40 give from 7:30 and
    // to 17:40, which round out to 7:00–18:00.
    constexpr qint64 hour = 60 * kMsecsPerMinute;
    qint64 from = control.workStart().msecsSinceStartOfDay();
    qint64 to = control.workFinish().msecsSinceStartOfDay();
    for (const SchedulerLayoutEvent& e : events) {
        // Untimed events, and those lasting a whole day or more, leave the hours alone.
        if (e.allDay || e.startWall == kNoWallTime || e.finishWall == kNoWallTime ||
            e.finishWall - e.startWall >= kMsecsPerDay)
            continue;
        // The midnight that begins the event's day in wall time. Offsets from it are times of day.
        const qint64 startDay = e.startWall - e.startWall % kMsecsPerDay;
        // One timed event past midnight is enough to print the full day, so the loop stops here.
        if (e.finishWall > startDay + kMsecsPerDay)
            return {0, kMsecsPerDay};  // crosses midnight: the whole day
        from = std::min(from, e.startWall - startDay);
        to = std::max(to, e.finishWall - startDay);
    }
    from = from / hour * hour;
    to = std::min(kMsecsPerDay, (to + hour - 1) / hour * hour);
    // Happens when the working hours are empty or reversed, for example 8:00–8:00. One hour is
    // then printed, 8:00–9:00, capped at the day's end.
    if (to <= from)
        to = std::min(kMsecsPerDay, from + hour);
    return {from, to};
}

// A light palette whatever the screen uses: paper is white.
QPalette printPalette() {
    // The palette is derived from a light grey button colour, with base, text and button text
    // forced to paper colours.
    QPalette p(QColor(236, 236, 236));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    return p;
}

// The control's font in pixels at the logical resolution, so that it measures and prints alike.
QFont printFont(const QFont& screen) {
    QFont f = screen;
    // A font sized in pixels reports no point size and is kept as it is. A 9 pt font becomes 12
    // px.
    if (screen.pointSizeF() > 0)
        f.setPixelSize(std::max(1, qRound(screen.pointSizeF() * kLogicalDpi / 72.0)));
    return f;
}

// Where a printed page's parts go, in logical pixels from the paper's top left corner.
struct PageGeometry {
    QFont font;
    QFont titleFont;
    QRectF header;
    QRectF footer;
    QRect body;
};

PageGeometry pageGeometry(const QPageLayout& page, const QFont& screenFont, double headerMm,
                          double footerMm) {
    PageGeometry g;
    // Points to logical pixels: the 595 pt width of A4 becomes about 794 px.
    const QSizeF paper = page.fullRect(QPageLayout::Point).size() * (kLogicalDpi / 72.0);
    const QMarginsF margins = page.margins(QPageLayout::Point) * (kLogicalDpi / 72.0);
    g.font = printFont(screenFont);
    g.titleFont = g.font;
    g.titleFont.setBold(true);
    // The title is a quarter larger in integer pixels: 12 px gives 15 px.
    g.titleFont.setPixelSize(g.font.pixelSize() + g.font.pixelSize() / 4);
    const int titleLine = QFontMetrics(g.titleFont).height();
    const int footLine = QFontMetrics(g.font).height();
    const int gap = footLine / 2;

    const double left = margins.left();
    const double width = paper.width() - margins.left() - margins.right();
    // The header's top is headerMm below the paper's top edge, not below the margin, and it is one
    // title line high.
    g.header = QRectF(left, toLogical(headerMm), width, titleLine);
    // The footer's bottom edge sits footerMm above the paper's bottom edge.
    g.footer = QRectF(left, paper.height() - toLogical(footerMm) - footLine, width, footLine);
    // The body begins at whichever is lower: the top margin, or the header plus half a footer
    // line. Its bottom is found the same way, from the footer.
    const double bodyTop = std::max(margins.top(), g.header.bottom() + gap);
    const double bodyBottom = std::min(paper.height() - margins.bottom(), g.footer.top() - gap);
    // The size is clamped to at least 1×1, so an overlapping header and footer still give the
    // layout a non-empty body.
    g.body = QRect(QPoint(qRound(left), qRound(bodyTop)),
                   QSize(std::max(1, int(width)), std::max(1, int(bodyBottom - bodyTop))));
    return g;
}

// The resources that have columns in the views, in their order.
QList<int> shownResourceIds(const SchedulerStorage* storage) {
    // Without storage the list is empty, so pages() treats the view as having fewer than two
    // resources.
    QList<int> ids;
    if (storage == nullptr)
        return ids;
    for (int i = 0; i < storage->resourceCount(); ++i) {
        if (storage->resource(i).visible)
            ids << storage->resource(i).id.toInt();
    }
    return ids;
}

// How many resources' columns a page holds at the narrowest readable column width; at least one.
int resourcesPerPage(const SchedulerReportPage& page, const SchedulerMetrics& metrics, int width) {
    // A month page has at most seven day columns across and no time ruler. For example, a 7-day
    // week with a 50 px ruler, 40 px minimum columns and a 1000 px body holds 950 / 280 = 3
    // resources.
    const bool month = page.view == SchedulerViewType::Month;
    const int dayColumns =
        month ? int(std::min<qsizetype>(7, page.days.size())) : int(page.days.size());
    const int room = width - (month ? 0 : metrics.rulerWidth);
    return std::max(1, room / std::max(1, dayColumns * metrics.minColumnWidth));
}

// Leaves the resources of a page and their events; empty `ids` leaves everything.
void keepResources(SchedulerViewContent& content, const QList<int>& ids) {
    if (ids.isEmpty())
        return;
    // Events are rebuilt together with shown and looks, so the three lists stay index-aligned.
    // When ids is non-empty, events without a resource are dropped.
    std::erase_if(content.resources,
                  [&ids](const SchedulerLayoutResource& r) { return !ids.contains(r.id); });
    SchedulerViewContent kept;
    for (size_t i = 0; i < content.events.size(); ++i) {
        const SchedulerLayoutEvent& e = content.events[i];
        if (!e.hasResource || !ids.contains(e.resourceId))
            continue;
        kept.shown.append(content.shown[qsizetype(i)]);
        kept.events.push_back(e);
        kept.looks.push_back(std::move(content.looks[i]));
    }
    content.shown = std::move(kept.shown);
    content.events = std::move(kept.events);
    content.looks = std::move(kept.looks);
}

// Lays out one page's view in `size`; the time views show the printed hours stretched over the
// height, in the control's time scale or a coarser one where that would not fit.
SchedulerViewLayout layoutPage(const SchedulerControl& control, const SchedulerReportPage& page,
                               const SchedulerViewContent& content, std::pair<qint64, qint64> hours,
                               const QFont& font, QSize size) {
    SchedulerViewLayout::Input in;
    in.viewType = page.view;
    in.groupBy = control.groupBy();
    in.days = page.days;
    in.resources = content.resources;
    in.events = content.events;
    in.size = size;
    in.metrics = schedulerMetricsFor(font, control.timeScale());
    // The width the page passes in is the whole room the columns get.
    in.metrics.minColumnWidth = 0;  // paper does not scroll: the columns share the width
    SchedulerViewLayout layout;
    // A month view has no time area to fit, so one build is enough.
    if (page.view == SchedulerViewType::Month) {
        layout.build(std::move(in));
        return layout;
    }
    // This first build, from a copy, only finds where the time area starts below the headers and
    // the all-day area.
    layout.build(in);
    const int timeTop = layout.timeArea().top();
    const int available = std::max(1, size.height() - timeTop);
    const auto [from, to] = hours;
    int minutes = kSlotChoices[std::size(kSlotChoices) - 1];
    for (int choice : kSlotChoices) {
        // Slots finer than the control's own scale are never used.
        if (choice < control.timeScale())
            continue;
        const qint64 slots = (to - from) / (choice * kMsecsPerMinute);
        // For 7:00–18:00 at scale 15 with 20 px slots and 700 px available, 15 minutes needs 44 ×
        // 20 = 880 px and does not fit. 20 minutes needs 33 × 20 = 660 px, so it is chosen.
        if (slots * in.metrics.slotHeight <= available) {
            minutes = choice;
            break;
        }
    }
    const qint64 slotMsecs = minutes * kMsecsPerMinute;
    // Continuing that example: the first slot is 420 / 20 = 21, and the slot count rounds the end
    // up to 54 − 21 = 33, at least one.
    const qint64 firstSlot = from / slotMsecs;
    const int slots = int(std::max<qint64>(1, (to + slotMsecs - 1) / slotMsecs - firstSlot));
    in.metrics.slotMinutes = minutes;
    // Slots stretch to fill the height and never shrink: 700 / 33 = 21 px.
    in.metrics.slotHeight = std::max(in.metrics.slotHeight, available / slots);
    // The height is cut to whole slots (timeTop + 33 × 21), so no partial slot shows below the
    // last hour.
    in.size.setHeight(std::min(size.height(), timeTop + slots * in.metrics.slotHeight));
    // Scrolls by 21 × 21 = 441 px, so the first printed slot sits at the top of the time area.
    in.scrollY = int(firstSlot) * in.metrics.slotHeight;
    layout.build(std::move(in));
    return layout;
}

}  // namespace

// Day gives a page per day, WorkWeek one page for all the days, and Week a page per calendar week.
// Month gives one month page only when the days equal the month selection of their middle day, and
// weekly pages otherwise. Empty days give no pages. An empty resources list means every resource.
QList<SchedulerReportPage> schedulerReportPages(const QList<QDate>& days, SchedulerViewType view,
                                                Qt::DayOfWeek firstDayOfWeek,
                                                const QList<Qt::DayOfWeek>& workDays) {
    QList<SchedulerReportPage> pages;
    if (days.isEmpty())
        return pages;
    switch (view) {
        case SchedulerViewType::Day:
            for (const QDate& d : days)
                pages.append({{d}, SchedulerViewType::Day, {}});
            break;
        case SchedulerViewType::WorkWeek:
            pages.append({days, SchedulerViewType::WorkWeek, {}});
            break;
        case SchedulerViewType::Week:
            for (const QList<QDate>& week : splitIntoWeeks(days, firstDayOfWeek))
                pages.append({week, SchedulerViewType::Week, {}});
            break;
        case SchedulerViewType::Month: {
            const QDate middle = days[days.size() / 2];
            if (selectionForDate(middle, SchedulerViewType::Month, firstDayOfWeek, workDays).days ==
                days) {
                pages.append({days, SchedulerViewType::Month, {}});
                break;
            }
            for (const QList<QDate>& week : splitIntoWeeks(days, firstDayOfWeek))
                pages.append({week, SchedulerViewType::Week, {}});
            break;
        }
    }
    return pages;
}

// The default is A4 portrait with 12.7 mm margins all round.
SchedulerReportLink::SchedulerReportLink(QObject* parent)
    : QObject(parent),
      pageLayout_(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                  QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter) {}

void SchedulerReportLink::setComponent(SchedulerControl* control) {
    control_ = control;
}

// An invalid layout is ignored and the previous one kept.
void SchedulerReportLink::setPageLayout(const QPageLayout& layout) {
    if (layout.isValid())
        pageLayout_ = layout;
}

// A negative distance is clamped to zero; the footer setter does the same.
void SchedulerReportLink::setHeaderMillimetres(double mm) {
    headerMm_ = std::max(0.0, mm);
}

void SchedulerReportLink::setFooterMillimetres(double mm) {
    footerMm_ = std::max(0.0, mm);
}

// A landscape layout is used as it is. A portrait one is turned only if landscape needs strictly
// fewer pages; on a tie it stays portrait. Each candidate runs the full page split.
QPageLayout SchedulerReportLink::printedPageLayout() const {
    if (pageLayout_.orientation() == QPageLayout::Landscape)
        return pageLayout_;
    QPageLayout turned = pageLayout_;
    turned.setOrientation(QPageLayout::Landscape);
    return pages(turned).size() < pages(pageLayout_).size() ? turned : pageLayout_;
}

QList<SchedulerReportPage> SchedulerReportLink::pages() const {
    return pages(printedPageLayout());
}

QList<SchedulerReportPage> SchedulerReportLink::pages(const QPageLayout& page) const {
    // Without a control nothing prints. With fewer than two shown resources every dated page keeps
    // all of them.
    if (control_ == nullptr)
        return {};
    const QList<SchedulerReportPage> dated =
        schedulerReportPages(control_->selectedDays(), control_->viewType(),
                             control_->firstDayOfWeek(), control_->workDays());
    const QList<int> ids = shownResourceIds(control_->storage());
    if (ids.size() < 2)
        return dated;
    // Metrics come from the print font, so the column widths match what render will lay out.
    const PageGeometry g = pageGeometry(page, control_->viewArea()->font(), headerMm_, footerMm_);
    const SchedulerMetrics metrics = schedulerMetricsFor(g.font, control_->timeScale());
    const int resourceCount = int(ids.size());
    QList<SchedulerReportPage> result;
    for (const SchedulerReportPage& p : dated) {
        const int perPage = resourcesPerPage(p, metrics, g.body.width());
        if (perPage >= resourceCount) {
            result.append(p);
            continue;
        }
        // Shared out evenly over the pages they need, rather than a full page and a remnant.
        const int count = (resourceCount + perPage - 1) / perPage;
        for (int i = 0, from = 0; i < count; ++i) {
            const int n = resourceCount / count + (i < resourceCount % count ? 1 : 0);
            SchedulerReportPage part = p;
            part.resources = ids.mid(from, n);
            from += n;
            result.append(part);
        }
    }
    return result;
}

QString SchedulerReportLink::pageTitle(const SchedulerReportPage& page) const {
    // A month title is the month name and year of the middle day. A single day gives its long
    // date, and a range gives its first and last long dates joined by a dash.
    const QLocale locale = control_ ? control_->locale() : QLocale();
    if (page.days.isEmpty())
        return {};
    const QDate first = page.days.front();
    const QDate last = page.days.back();
    if (page.view == SchedulerViewType::Month) {
        const QDate middle = page.days[page.days.size() / 2];
        return locale.standaloneMonthName(middle.month()) + u' ' + QString::number(middle.year());
    }
    if (first == last)
        return locale.toString(first, QLocale::LongFormat);
    return locale.toString(first, QLocale::LongFormat) + QStringLiteral(" \u2013 ") +
           locale.toString(last, QLocale::LongFormat);
}

// Full-page mode puts the painter's origin at the paper's corner, which is where PageGeometry
// measures from.
void SchedulerReportLink::preparePrinter(QPrinter& printer) const {
    printer.setPageLayout(printedPageLayout());
    printer.setFullPage(true);
}

int SchedulerReportLink::print(QPrinter& printer) const {
    preparePrinter(printer);
    return render(printer);
}

// Returns the number of pages drawn, or 0 without a control or pages. It throws AgendixError when
// the printer cannot start or cannot open a new page.
int SchedulerReportLink::render(QPrinter& printer) const {
    if (control_ == nullptr)
        return 0;
    // The header and footer sit in the margins, measured from the paper's edge. The mode stays
    // on: the preview places the pages it recorded by it once this has returned.
    printer.setFullPage(true);
    const QPageLayout page = printer.pageLayout();
    // Pages follow the printer's current layout, which a dialog may have changed.
    const QList<SchedulerReportPage> pageList = pages(page);
    if (pageList.isEmpty())
        return 0;

    QPainter painter;
    if (!painter.begin(&printer))
        throw AgendixError(tr("The printer could not be started: %1")
                               .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                                       : printer.outputFileName()));
    // A 1200 dpi printer gives a scale of 12.5.
    const double scale = printer.resolution() / kLogicalDpi;
    const PageGeometry g = pageGeometry(page, control_->viewArea()->font(), headerMm_, footerMm_);

    SchedulerPaintOptions options;
    options.palette = printPalette();
    options.font = g.font;
    options.locale = control_->locale();
    options.workStart = control_->workStart();
    options.workFinish = control_->workFinish();
    options.workDays = control_->workDays();
    options.wrapCaptions = true;
    const QDate printed = control_->currentDateTime().date();
    const QString printedText = options.locale.toString(printed, QLocale::ShortFormat);

    for (qsizetype i = 0; i < pageList.size(); ++i) {
        const SchedulerReportPage& p = pageList[i];
        // newPage is called only between pages, never before the first one.
        if (i > 0 && !printer.newPage())
            throw AgendixError(tr("The printer could not start a new page."));
        // The transform is reset before scaling again, so scales do not compound from page to
        // page.
        painter.resetTransform();
        painter.scale(scale, scale);

        painter.setPen(Qt::black);
        painter.setFont(g.titleFont);
        painter.drawText(g.header, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         pageTitle(p));
        painter.setFont(g.font);
        painter.drawText(g.footer, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         tr("Page %1 of %2").arg(i + 1).arg(pageList.size()));
        painter.drawText(g.footer, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         printedText);

        // Collected over the page's first to last day, which relies on the days being in order.
        SchedulerViewContent content =
            SchedulerViewContent::collect(control_->storage(), p.days.front(), p.days.back());
        // The pages of one range share its hours, whichever resources each holds.
        const auto hours = printedHours(*control_, content.events);
        keepResources(content, p.resources);
        const SchedulerViewLayout layout =
            layoutPage(*control_, p, content, hours, g.font, g.body.size());
        // The looks stay parallel to the layout's events because keepResources filtered them
        // together.
        options.looks = std::move(content.looks);
        painter.save();
        painter.translate(g.body.topLeft());
        // The layout's height can be less than the body's, and nothing is painted below it.
        painter.setClipRect(QRect(QPoint(0, 0), layout.input().size));
        paintSchedulerView(painter, layout, options);
        painter.restore();
        // The frame is drawn after restore, in paper coordinates, in the palette's mid colour.
        painter.setPen(options.palette.color(QPalette::Mid));
        painter.drawRect(QRect(g.body.topLeft(), layout.input().size));
    }
    painter.end();
    return int(pageList.size());
}

// A high-resolution printer, so the scale from logical pixels is large and print stays sharp.
ComponentPrinter::ComponentPrinter(QObject* parent)
    : QObject(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

ComponentPrinter::~ComponentPrinter() = default;

void ComponentPrinter::setDialogRunner(DialogRunner runner) {
    runner_ = std::move(runner);
}

int ComponentPrinter::run(QDialog& dialog) const {
    // A runner replaces the modal exec, for example so that tests need no user.
    return runner_ ? runner_(dialog) : dialog.exec();
}

bool ComponentPrinter::preparePrinter() {
    if (link_ == nullptr)
        return false;
    link_->preparePrinter(*printer_);
    return true;
}

// Returns false without a link or when the dialog is not accepted; only an accepted page is
// stored.
bool ComponentPrinter::pageSetup(QWidget* parent) {
    if (link_ == nullptr)
        return false;
    // The dialog edits the link's own page, not the one a print would turn.
    printer_->setFullPage(false);
    printer_->setPageLayout(link_->pageLayout());
    QPageSetupDialog dialog(printer_.get(), parent);
    if (run(dialog) != QDialog::Accepted)
        return false;
    QPageLayout chosen = printer_->pageLayout();
    // The layout is stored in standard mode, whatever mode the printer reports.
    chosen.setMode(QPageLayout::StandardMode);
    link_->setPageLayout(chosen);
    return true;
}

void ComponentPrinter::preview(QWidget* parent) {
    if (!preparePrinter())
        return;
    QPrintPreviewDialog dialog(printer_.get(), parent);
    // paintRequested may fire several times, and each time the whole report is rendered again.
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        // The preview draws from inside Qt: a failure is shown, never thrown through it.
        ui::reportErrors([this, printer] {
            if (link_)
                link_->render(*printer);
        });
    });
    run(dialog);
}

bool ComponentPrinter::print(QWidget* parent) {
    if (!preparePrinter())
        return false;
    QPrintDialog dialog(printer_.get(), parent);
    if (run(dialog) != QDialog::Accepted)
        return false;
    // Unlike the preview, a failure here is thrown on to the caller.
    link_->render(*printer_);
    return true;
}

}  // namespace scheduler
