#include "schedulerreportlink.h"

#include "dayselection.h"
#include "schedulercontrol.h"
#include "schedulerpainter.h"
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
#include <QScopeGuard>

#include <algorithm>

namespace scheduler {

namespace {

// Page geometry is worked out in screen pixels, so that the view's metrics read the same as on
// screen; the painter scales them to the printer's resolution.
constexpr double kLogicalDpi = 96.0;
constexpr double kMmPerInch = 25.4;
constexpr int kSlotChoices[] = {5, 6, 10, 15, 20, 30, 60};

double toLogical(double mm) {
    return mm * kLogicalDpi / kMmPerInch;
}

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
    constexpr qint64 hour = 60 * kMsecsPerMinute;
    qint64 from = control.workStart().msecsSinceStartOfDay();
    qint64 to = control.workFinish().msecsSinceStartOfDay();
    for (const SchedulerLayoutEvent& e : events) {
        if (e.allDay || e.startWall == kNoWallTime || e.finishWall == kNoWallTime ||
            e.finishWall - e.startWall >= kMsecsPerDay)
            continue;
        const qint64 startDay = e.startWall - e.startWall % kMsecsPerDay;
        if (e.finishWall > startDay + kMsecsPerDay)
            return {0, kMsecsPerDay};  // crosses midnight: the whole day
        from = std::min(from, e.startWall - startDay);
        to = std::max(to, e.finishWall - startDay);
    }
    from = from / hour * hour;
    to = std::min(kMsecsPerDay, (to + hour - 1) / hour * hour);
    if (to <= from)
        to = std::min(kMsecsPerDay, from + hour);
    return {from, to};
}

// A light palette whatever the screen uses: paper is white.
QPalette printPalette() {
    QPalette p(QColor(236, 236, 236));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    return p;
}

// The control's font in pixels at the logical resolution, so that it measures and prints alike.
QFont printFont(const QFont& screen) {
    QFont f = screen;
    if (screen.pointSizeF() > 0)
        f.setPixelSize(std::max(1, qRound(screen.pointSizeF() * kLogicalDpi / 72.0)));
    return f;
}

// Lays out one page's view in `size`; the time views show the printed hours stretched over the
// height, in the control's time scale or a coarser one where that would not fit.
SchedulerViewLayout layoutPage(const SchedulerControl& control, const SchedulerReportPage& page,
                               const SchedulerViewContent& content, const QFont& font, QSize size) {
    SchedulerViewLayout::Input in;
    in.viewType = page.view;
    in.groupBy = control.groupBy();
    in.days = page.days;
    in.resources = content.resources;
    in.events = content.events;
    in.size = size;
    in.metrics = schedulerMetricsFor(font, control.timeScale());
    in.metrics.minColumnWidth = 0;  // paper does not scroll: the columns share the width
    SchedulerViewLayout layout;
    if (page.view == SchedulerViewType::Month) {
        layout.build(std::move(in));
        return layout;
    }
    layout.build(in);
    const int timeTop = layout.timeArea().top();
    const int available = std::max(1, size.height() - timeTop);
    const auto [from, to] = printedHours(control, content.events);
    int minutes = kSlotChoices[std::size(kSlotChoices) - 1];
    for (int choice : kSlotChoices) {
        if (choice < control.timeScale())
            continue;
        const qint64 slots = (to - from) / (choice * kMsecsPerMinute);
        if (slots * in.metrics.slotHeight <= available) {
            minutes = choice;
            break;
        }
    }
    const qint64 slotMsecs = minutes * kMsecsPerMinute;
    const qint64 firstSlot = from / slotMsecs;
    const int slots = int(std::max<qint64>(1, (to + slotMsecs - 1) / slotMsecs - firstSlot));
    in.metrics.slotMinutes = minutes;
    in.metrics.slotHeight = std::max(in.metrics.slotHeight, available / slots);
    in.size.setHeight(std::min(size.height(), timeTop + slots * in.metrics.slotHeight));
    in.scrollY = int(firstSlot) * in.metrics.slotHeight;
    layout.build(std::move(in));
    return layout;
}

}  // namespace

QList<SchedulerReportPage> schedulerReportPages(const QList<QDate>& days, SchedulerViewType view,
                                                Qt::DayOfWeek firstDayOfWeek,
                                                const QList<Qt::DayOfWeek>& workDays) {
    QList<SchedulerReportPage> pages;
    if (days.isEmpty())
        return pages;
    switch (view) {
        case SchedulerViewType::Day:
            for (const QDate& d : days)
                pages.append({{d}, SchedulerViewType::Day});
            break;
        case SchedulerViewType::WorkWeek:
            pages.append({days, SchedulerViewType::WorkWeek});
            break;
        case SchedulerViewType::Week:
            for (const QList<QDate>& week : splitIntoWeeks(days, firstDayOfWeek))
                pages.append({week, SchedulerViewType::Week});
            break;
        case SchedulerViewType::Month: {
            const QDate middle = days[days.size() / 2];
            if (selectionForDate(middle, SchedulerViewType::Month, firstDayOfWeek, workDays).days ==
                days) {
                pages.append({days, SchedulerViewType::Month});
                break;
            }
            for (const QList<QDate>& week : splitIntoWeeks(days, firstDayOfWeek))
                pages.append({week, SchedulerViewType::Week});
            break;
        }
    }
    return pages;
}

SchedulerReportLink::SchedulerReportLink(QObject* parent)
    : QObject(parent),
      pageLayout_(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                  QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter) {}

void SchedulerReportLink::setComponent(SchedulerControl* control) {
    control_ = control;
}

void SchedulerReportLink::setPageLayout(const QPageLayout& layout) {
    if (layout.isValid())
        pageLayout_ = layout;
}

void SchedulerReportLink::setHeaderMillimetres(double mm) {
    headerMm_ = std::max(0.0, mm);
}

void SchedulerReportLink::setFooterMillimetres(double mm) {
    footerMm_ = std::max(0.0, mm);
}

QList<SchedulerReportPage> SchedulerReportLink::pages() const {
    if (control_ == nullptr)
        return {};
    return schedulerReportPages(control_->selectedDays(), control_->viewType(),
                                control_->firstDayOfWeek(), control_->workDays());
}

QString SchedulerReportLink::pageTitle(const SchedulerReportPage& page) const {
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

int SchedulerReportLink::print(QPrinter& printer) const {
    printer.setPageLayout(pageLayout_);
    return render(printer);
}

int SchedulerReportLink::render(QPrinter& printer) const {
    const QList<SchedulerReportPage> pageList = pages();
    if (control_ == nullptr || pageList.isEmpty())
        return 0;
    // The header and footer sit in the margins, measured from the paper's edge.
    const bool fullPage = printer.fullPage();
    printer.setFullPage(true);
    const auto restore = qScopeGuard([&printer, fullPage] { printer.setFullPage(fullPage); });

    QPainter painter;
    if (!painter.begin(&printer))
        throw AgendixError(tr("The printer could not be started: %1")
                               .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                                       : printer.outputFileName()));
    const QPageLayout page = printer.pageLayout();
    const double scale = printer.resolution() / kLogicalDpi;
    const QSizeF paper = page.fullRectPoints().size() * (kLogicalDpi / 72.0);
    const QMarginsF margins = page.marginsPoints() * (kLogicalDpi / 72.0);

    const QFont font = printFont(control_->viewArea()->font());
    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPixelSize(font.pixelSize() + font.pixelSize() / 4);
    const int titleLine = QFontMetrics(titleFont).height();
    const int footLine = QFontMetrics(font).height();
    const int gap = footLine / 2;

    const double left = margins.left();
    const double width = paper.width() - margins.left() - margins.right();
    const QRectF header(left, toLogical(headerMm_), width, titleLine);
    const QRectF footer(left, paper.height() - toLogical(footerMm_) - footLine, width, footLine);
    const double bodyTop = std::max(margins.top(), header.bottom() + gap);
    const double bodyBottom = std::min(paper.height() - margins.bottom(), footer.top() - gap);
    const QRect body(QPoint(qRound(left), qRound(bodyTop)),
                     QSize(std::max(1, int(width)), std::max(1, int(bodyBottom - bodyTop))));

    SchedulerPaintOptions options;
    options.palette = printPalette();
    options.font = font;
    options.locale = control_->locale();
    options.workStart = control_->workStart();
    options.workFinish = control_->workFinish();
    options.workDays = control_->workDays();
    const QDate printed = control_->currentDateTime().date();
    const QString printedText = options.locale.toString(printed, QLocale::ShortFormat);

    for (qsizetype i = 0; i < pageList.size(); ++i) {
        const SchedulerReportPage& p = pageList[i];
        if (i > 0 && !printer.newPage())
            throw AgendixError(tr("The printer could not start a new page."));
        painter.resetTransform();
        painter.scale(scale, scale);

        painter.setPen(Qt::black);
        painter.setFont(titleFont);
        painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         pageTitle(p));
        painter.setFont(font);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         tr("Page %1 of %2").arg(i + 1).arg(pageList.size()));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         printedText);

        SchedulerViewContent content =
            SchedulerViewContent::collect(control_->storage(), p.days.front(), p.days.back());
        const SchedulerViewLayout layout = layoutPage(*control_, p, content, font, body.size());
        options.looks = std::move(content.looks);
        painter.save();
        painter.translate(body.topLeft());
        painter.setClipRect(QRect(QPoint(0, 0), layout.input().size));
        paintSchedulerView(painter, layout, options);
        painter.restore();
        painter.setPen(options.palette.color(QPalette::Mid));
        painter.drawRect(QRect(body.topLeft(), layout.input().size));
    }
    painter.end();
    return int(pageList.size());
}

ComponentPrinter::ComponentPrinter(QObject* parent)
    : QObject(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

ComponentPrinter::~ComponentPrinter() = default;

void ComponentPrinter::setDialogRunner(DialogRunner runner) {
    runner_ = std::move(runner);
}

int ComponentPrinter::run(QDialog& dialog) const {
    return runner_ ? runner_(dialog) : dialog.exec();
}

bool ComponentPrinter::preparePrinter() {
    if (link_ == nullptr)
        return false;
    printer_->setPageLayout(link_->pageLayout());
    return true;
}

bool ComponentPrinter::pageSetup(QWidget* parent) {
    if (!preparePrinter())
        return false;
    QPageSetupDialog dialog(printer_.get(), parent);
    if (run(dialog) != QDialog::Accepted)
        return false;
    link_->setPageLayout(printer_->pageLayout());
    return true;
}

void ComponentPrinter::preview(QWidget* parent) {
    if (!preparePrinter())
        return;
    QPrintPreviewDialog dialog(printer_.get(), parent);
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
    link_->render(*printer_);
    return true;
}

}  // namespace scheduler
