// Printing the scheduler's shown view: which pages a view makes, and real PDF files printed from
// a control over real SQLite datasets, read back with poppler's tools.
#include "fixedzone.h"
#include "storagefixture.h"
#include "widgettestsetup.h"

#include "platform/db/errors.h"
#include "platform/scheduler/dayselection.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerreportlink.h"
#include "platform/scheduler/schedulerstorage.h"
#include "tests/support/modaldialog.h"
#include "tests/support/pdfprobe.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <climits>

using scheduler::ComponentPrinter;
using scheduler::SchedulerControl;
using scheduler::SchedulerReportLink;
using scheduler::SchedulerReportPage;
using scheduler::SchedulerStorage;
using scheduler::SchedulerViewType;
using schedulertest::at;

// Registers the view type with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// it in the data tables of pagesOfView.
Q_DECLARE_METATYPE(SchedulerViewType)

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// 210 mm is about 595.28 points and 297 mm is about 841.89 points. The tests allow 1.5 points
// either way when they compare these with page sizes read from a file.
constexpr double kA4WidthPt = 210.0 * kPointsPerMm;
constexpr double kA4HeightPt = 297.0 * kPointsPerMm;

// Label colours in the stored form (blue in the high byte): a light one that takes dark text,
// and a blue that nothing else on the page is drawn in.
constexpr int kYellowLabel = 0x00DCFF;
constexpr int kBlueLabel = 0xFF0000;
// Resolution at which PDF pages are rasterised for pixel checks. inkedAtBothEnds scales point
// boxes by this value over 72, so both must use the same value.
constexpr int kRasterDpi = 150;

// A plain event row on resource 1, the Room inserted in init, with no label colour.
QVariantMap roomEvent(const QString& caption, const QDateTime& start, const QDateTime& finish) {
    return schedulertest::eventRow(caption, start, finish, 1);
}

// Like roomEvent, but on any resource and with a stored label colour added as the LabelColor
// field, so the test controls the event's fill and the colour of its caption.
QVariantMap labelledEvent(const QString& caption, const QDateTime& start, const QDateTime& finish,
                          int resource, int label) {
    QVariantMap row = schedulertest::eventRow(caption, start, finish, resource);
    row.insert(QStringLiteral("LabelColor"), label);
    return row;
}

// Uses Qt's grey value, from 0 for black to 255 for white. Only pixels below 100 count as ink, so
// white paper and fills lighter than that are not ink.
bool isInk(QRgb pixel) {
    return qGray(pixel) < 100;
}

// Whether a printed word shows ink at both ends of its box: a caption cut off at the edge of
// its event leaves the rest of its box blank, whatever the file still carries.
bool inkedAtBothEnds(const QImage& page, const QRectF& box) {
    // Word boxes are in points and the page image is at kRasterDpi. At 150 dpi one point is about
    // 2.08 pixels, so a word 60 points wide becomes a box about 125 pixels wide.
    const double scale = kRasterDpi / 72.0;
    // toAlignedRect rounds outward to whole pixels. The intersection with the image keeps the scan
    // inside the image, and a box lying wholly off the page becomes empty, which gives false.
    const QRect r =
        QRectF(box.topLeft() * scale, box.bottomRight() * scale).toAlignedRect() & page.rect();
    if (r.isEmpty())
        return false;
    // Each end strip is a quarter of the box width and at least one pixel wide; a box 125 pixels
    // wide gives strips of 31 pixels at each end.
    const int quarter = std::max(1, r.width() / 4);
    const auto inked = [&page, &r](int from, int to) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = from; x <= to; ++x) {
                if (isInk(page.pixel(x, y)))
                    return true;
            }
        }
        return false;
    };
    // Ink is needed at both ends. A caption clipped at the right edge of its event leaves the
    // right strip blank, even though the PDF still lists the word with its full box.
    return inked(r.left(), r.left() + quarter) && inked(r.right() - quarter, r.right());
}

// Bounding box of the pixels matching `test` inside `area`; empty when none.
template <typename Test>
QRect pixelsWhere(const QImage& image, const QRect& area, Test test) {
    // Starting from the extreme int values lets the first matching pixel set all four bounds. If
    // left is still INT_MAX afterwards, nothing matched and the result is empty.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Reading the scan line as QRgb values needs an image with 32 bits per pixel. readSheet
        // converts its image to RGB32 before calling this.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!test(line[x]))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // QRect built from two corners includes both of them, so a single matching pixel gives a 1x1
    // rectangle, not an empty one.
    return left == INT_MAX ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Where things are on a sheet, as fractions of the paper: the paper found as the white around
// the print, the blue event, and the first and last rows with ink (title and footer).
struct Sheet {
    // The blue event's box as fractions of the paper's width and height. It stays empty when no
    // blue pixel is found.
    QRectF blue;
    // The top and bottom inked rows as fractions of the paper height. Both stay -1 when no paper
    // or no ink is found.
    double firstInk = -1;
    double lastInk = -1;
};

Sheet readSheet(const QImage& source) {
    // pixelsWhere reads raw 32-bit scan lines, so both the preview render and the PDF raster are
    // converted to RGB32 first, whatever format they arrive in.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // The paper is the bounding box of the pure white pixels. previewImage fills its background
    // grey, so on screen this picks out the page the preview draws; on a PDF raster it is the
    // whole page.
    const QRect paper = pixelsWhere(image, image.rect(), [](QRgb p) {
        return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255;
    });
    Sheet sheet;
    if (paper.isEmpty())
        return sheet;
    // Turns a pixel rectangle into fractions of the paper, so a 1400-pixel preview and a 100 dpi
    // raster can be compared. A box starting 700 pixels into a 1400-pixel-wide paper begins at 0.5
    // in both images.
    const auto fraction = [&paper](const QRect& r) {
        return QRectF((r.left() - paper.left()) / double(paper.width()),
                      (r.top() - paper.top()) / double(paper.height()),
                      r.width() / double(paper.width()), r.height() / double(paper.height()));
    };
    // Matches only strongly blue pixels: red and green under 60 and blue over 200. The kBlueLabel
    // fill is meant to match this, while black text and grey lines do not.
    const QRect blue = pixelsWhere(
        image, paper, [](QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) > 200; });
    if (!blue.isEmpty())
        sheet.blue = fraction(blue);
    // Ink is searched only inside the paper, so the grey background of the preview never counts as
    // ink.
    const QRect ink = pixelsWhere(image, paper, isInk);
    if (!ink.isEmpty()) {
        sheet.firstInk = (ink.top() - paper.top()) / double(paper.height());
        sheet.lastInk = (ink.bottom() - paper.top()) / double(paper.height());
    }
    return sheet;
}

// The pages of the print preview as it draws them, rendered large enough to read.
QImage previewImage(QDialog& dialog) {
    // The preview widget is a child of the print preview dialog. If it or its graphics view is not
    // found, an empty image is returned, and previewMatchesPrint then fails on isNull.
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    if (preview == nullptr)
        return {};
    // Switches the preview to one page at a time, on the first page, before its scene is rendered
    // below.
    preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    preview->setCurrentPage(1);
    auto* view = preview->findChild<QGraphicsView*>();
    if (view == nullptr || view->scene() == nullptr)
        return {};
    QGraphicsScene& scene = *view->scene();
    // The source is the bounding box of every item in the scene. Rendering the scene directly
    // ignores the widget's zoom and scroll position.
    const QRectF source = scene.itemsBoundingRect();
    // The width is fixed at 1400 pixels and the height keeps the source's aspect ratio, so a 600
    // by 850 source becomes 1400 by about 1983 pixels.
    const int width = 1400;
    QImage image(width, qRound(width * source.height() / source.width()), QImage::Format_RGB32);
    // The grey background lets readSheet tell the preview's white paper from what lies around it.
    image.fill(Qt::gray);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    scene.render(&painter, QRectF(image.rect()), source);
    // The painter is ended before the image is returned, so all drawing into the image has
    // finished.
    painter.end();
    return image;
}

// Returns count consecutive days starting at first; daysFrom(3 March 2025, 7) gives Monday 3 to
// Sunday 9 March.
QList<QDate> daysFrom(QDate first, int count) {
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days << first.addDays(i);
    return days;
}

// Collapses line breaks and runs of spaces in the text taken from a PDF, so phrases such as "Page
// 1 of 3" can be matched as one string.
QString simplified(const QString& text) {
    return text.simplified();
}

// The pages a word is printed on.
QList<int> pagesOf(const QList<testsupport::PdfWord>& words, const QString& text) {
    // Each page is listed once, in the order first met, and a word not in the file gives an empty
    // list. Callers compare with a one-page list, so a word found on two pages fails.
    QList<int> pages;
    for (const testsupport::PdfWord& w : words) {
        if (w.text == text && !pages.contains(w.page))
            pages << w.page;
    }
    return pages;
}

// Where a radio button's round mark is drawn: the place a person clicks.
QPoint indicatorCentre(const QRadioButton& button) {
    // initFrom copies the button's state, direction and palette into the option, which the style
    // needs to place the indicator.
    QStyleOptionButton option;
    option.initFrom(&button);
    // The rectangle is in the button's own coordinates, which is the form QTest::mouseClick takes
    // for the click position.
    return button.style()
        ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &button)
        .center();
}

}  // namespace

// QtTest runs initTestCase once, then for each test slot and each data row it runs init, the slot
// and then cleanup. The members below are rebuilt by init for every row and dropped by cleanup.
class TestSchedulerReportLink : public QObject {
    Q_OBJECT

    std::unique_ptr<schedulertest::StorageDatabase> db;
    // The control is given only the raw pointer to this storage, so openControl and cleanup always
    // reset the control before the storage.
    std::unique_ptr<SchedulerStorage> storage;
    std::unique_ptr<SchedulerControl> control;
    // A fresh temporary directory for each row's PDF files. Resetting it in cleanup removes the
    // directory and its files.
    std::unique_ptr<QTemporaryDir> dir;

    // Builds the output path from the row's name inside the per-test directory; "week" becomes
    // week.pdf there.
    QString pdfPath(const QString& name) const {
        return dir->filePath(name + QStringLiteral(".pdf"));
    }

    // Prints the link to a PDF file through a fresh printer; returns the file.
    QString printToPdf(SchedulerReportLink& link, const QString& name) {
        // A high-resolution printer set to write PDF. link.print writes the file through it, and
        // the name returned is the one set here, which the PDF probes then read.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath(name));
        link.print(printer);
        return printer.outputFileName();
    }

private Q_SLOTS:
    // Runs once before every test. The expected titles, dates such as 05/03/2025 and times depend
    // on the zone and locale it sets.
    void initTestCase() { schedulertest::useFixedZoneAndLocale(); }

    // The storage and a control over the rows of the database, shown on Monday 3 March.
    void openControl() {
        // Tests that insert rows after init call this again. The old control goes first because it
        // points at the storage, then the storage, and the tables are closed before openStorage
        // opens storage over the database.
        control.reset();
        storage.reset();
        db->events->close();
        db->resources->close();
        storage = schedulertest::openStorage(*db);
        control = std::make_unique<SchedulerControl>();
        control->setStorage(storage.get());
        control->setFirstDayOfWeek(Qt::Monday);
        // Week view on Monday 3 March with Monday as the first day, so 3 to 9 March 2025 is shown;
        // tests that set no other view print this range.
        control->goToDate(QDate(2025, 3, 3), SchedulerViewType::Week);
        // Wednesday 5 March at 9:30. printedView expects 05/03/2025 on every print, which is the
        // date set here.
        control->setCurrentDateTime(at(2025, 3, 5, 9, 30));
        control->resize(1000, 700);
        control->show();
        QVERIFY(QTest::qWaitForWindowExposed(control.get()));
    }

    // One room with an event in each of three weeks of March 2025, a control on Monday 3 March.
    void init() {
        // A new directory and database for every row, so files and rows from one row never reach
        // the next.
        dir = std::make_unique<QTemporaryDir>();
        db = std::make_unique<schedulertest::StorageDatabase>(db::Provider::SQLite);
        // Resource 1, named Room; roomEvent puts every default event on it.
        db->insertResource(1, QStringLiteral("Room"), 0x00C0FF);
        // One event in each of the weeks starting 3, 10 and 17 March: Planning on Monday 3, Review
        // on Wednesday 12 and Retrospective on Thursday 20 from 19:00.
        db->insertEvent(
            roomEvent(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11, 30)));
        db->insertEvent(
            roomEvent(QStringLiteral("Review"), at(2025, 3, 12, 14), at(2025, 3, 12, 15)));
        db->insertEvent(roomEvent(QStringLiteral("Retrospective"), at(2025, 3, 20, 19),
                                  at(2025, 3, 20, 20, 30)));
        openControl();
    }

    // Torn down in order of dependence: the control before the storage it points at, the storage
    // before its database, and the directory with its PDFs last.
    void cleanup() {
        control.reset();
        storage.reset();
        db.reset();
        dir.reset();
    }

    // Each row gives the shown days and view, the number of pages expected, and the view and first
    // day of the last page.
    void pagesOfView_data() {
        QTest::addColumn<QList<QDate>>("days");
        QTest::addColumn<SchedulerViewType>("view");
        QTest::addColumn<int>("pages");
        QTest::addColumn<SchedulerViewType>("pageView");
        QTest::addColumn<QDate>("lastPageStart");

        const QDate monday(2025, 3, 3);
        QTest::newRow("one day") << QList<QDate>{monday} << SchedulerViewType::Day << 1
                                 << SchedulerViewType::Day << monday;
        QTest::newRow("three single days")
            << QList<QDate>{monday, monday.addDays(2), monday.addDays(9)} << SchedulerViewType::Day
            << 3 << SchedulerViewType::Day << monday.addDays(9);
        QTest::newRow("work week") << daysFrom(monday, 5) << SchedulerViewType::WorkWeek << 1
                                   << SchedulerViewType::WorkWeek << monday;
        QTest::newRow("week") << daysFrom(monday, 7) << SchedulerViewType::Week << 1
                              << SchedulerViewType::Week << monday;
        // 21 days in month view are not a whole month, so they split into three week pages, and
        // the last starts Monday 17 March.
        QTest::newRow("three weeks picked") << daysFrom(monday, 21) << SchedulerViewType::Month << 3
                                            << SchedulerViewType::Week << monday.addDays(14);
        // March 2025 runs from Saturday 1 to Monday 31: six week rows from 24 February.
        QTest::newRow("month") << daysFrom(QDate(2025, 2, 24), 42) << SchedulerViewType::Month << 1
                               << SchedulerViewType::Month << QDate(2025, 2, 24);
        // February 2021 is exactly four weeks from Monday 1.
        QTest::newRow("four-week month")
            << daysFrom(QDate(2021, 2, 1), 28) << SchedulerViewType::Month << 1
            << SchedulerViewType::Month << QDate(2021, 2, 1);
        // 35 days from Monday 10 March make five full weeks but not a calendar month. They give
        // five week pages, and the last starts 10 March plus 28 days, Monday 7 April.
        QTest::newRow("five weeks, not a month")
            << daysFrom(QDate(2025, 3, 10), 35) << SchedulerViewType::Month << 5
            << SchedulerViewType::Week << QDate(2025, 4, 7);
    }

    void pagesOfView() {
        QFETCH(QList<QDate>, days);
        QFETCH(SchedulerViewType, view);
        QFETCH(int, pages);
        QFETCH(SchedulerViewType, pageView);
        QFETCH(QDate, lastPageStart);
        // The page split is checked on its own, without a control, with Monday as the first day.
        const QList<SchedulerReportPage> result =
            scheduler::schedulerReportPages(days, view, Qt::Monday, {});
        QCOMPARE(result.size(), pages);
        // Only the last page's view and first day are compared; the other pages are covered by the
        // concatenation check below.
        QCOMPARE(result.last().view, pageView);
        QCOMPARE(result.last().days.front(), lastPageStart);
        // Together the pages print every shown day once, in order.
        QList<QDate> printed;
        for (const SchedulerReportPage& p : result)
            printed += p.days;
        // Joining every page's days must give back the input list exactly, so no day is dropped,
        // repeated or reordered across pages.
        QCOMPARE(printed, days);
    }

    void defaultPage() {
        SchedulerReportLink link;
        // The designed page is A4 portrait, with 12.7 mm margins (36 points) and header and footer
        // distances of 5.08 mm (14.4 points).
        const QPageLayout page = link.pageLayout();
        QCOMPARE(page.pageSize().id(), QPageSize::A4);
        QCOMPARE(page.orientation(), QPageLayout::Portrait);
        const QMarginsF margins = page.margins(QPageLayout::Millimeter);
        QCOMPARE(margins, QMarginsF(12.7, 12.7, 12.7, 12.7));
        QCOMPARE(link.headerMillimetres(), 5.08);
        QCOMPARE(link.footerMillimetres(), 5.08);
    }

    // The shown view printed: the designed page, a page per shown range with its dates above
    // and its number and the print date below, and the events of each range on its page.
    void printedView_data() {
        QTest::addColumn<QString>("show");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<QStringList>("captions");  // in page order, one per page or all on 1
        // Gives, in the same order as captions, the one page each caption must be found on.
        QTest::addColumn<QList<int>>("captionPages");

        QTest::newRow("week") << QStringLiteral("week") << 1
                              << QStringLiteral("Monday, 3 March 2025 \u2013 Sunday, 9 March 2025")
                              << QStringList{QStringLiteral("Planning")} << QList<int>{1};
        // The selection starts on Tuesday 4 March, yet the first title begins on Monday 3 March
        // and three pages follow. So the selected days are printed as whole weeks, one week per
        // page.
        QTest::newRow("three weeks")
            << QStringLiteral("three weeks") << 3
            << QStringLiteral("Monday, 3 March 2025 \u2013 Sunday, 9 March 2025")
            << QStringList{QStringLiteral("Planning"), QStringLiteral("Review"),
                           QStringLiteral("Retrospective")}
            << QList<int>{1, 2, 3};
        QTest::newRow("month") << QStringLiteral("month") << 1 << QStringLiteral("March 2025")
                               << QStringList{QStringLiteral("Planning"), QStringLiteral("Review"),
                                              QStringLiteral("Retrospective")}
                               << QList<int>{1, 1, 1};
        // Two selected days give one page each. Only Planning, on 3 March, is checked, and it must
        // be on page 1.
        QTest::newRow("two days") << QStringLiteral("two days") << 2
                                  << QStringLiteral("Monday, 3 March 2025")
                                  << QStringList{QStringLiteral("Planning")} << QList<int>{1};
    }

    void printedView() {
        QFETCH(QString, show);
        QFETCH(int, pages);
        QFETCH(QString, firstTitle);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, captionPages);
        // Each row sets up its view on the control before the link is made. The week row keeps the
        // view set by openControl.
        if (show == QStringLiteral("three weeks"))
            control->selectDays(QDate(2025, 3, 4), QDate(2025, 3, 18), false);
        else if (show == QStringLiteral("month"))
            control->goToDate(QDate(2025, 3, 12), SchedulerViewType::Month);
        else if (show == QStringLiteral("two days"))
            control->selectDays(QDate(2025, 3, 3), QDate(2025, 3, 4), true);

        SchedulerReportLink link;
        link.setComponent(control.get());
        const QString file = printToPdf(link, show);
        const testsupport::PdfInfo info = testsupport::pdfInfo(file);
        QCOMPARE(info.pages, pages);
        // The printed page must be A4 portrait within 1.5 points, about half a millimetre; on
        // failure the message gives the size found.
        QVERIFY2(qAbs(info.pageSize.width() - kA4WidthPt) < 1.5 &&
                     qAbs(info.pageSize.height() - kA4HeightPt) < 1.5,
                 qPrintable(QStringLiteral("page %1 x %2 pt")
                                .arg(info.pageSize.width())
                                .arg(info.pageSize.height())));

        const QString text = simplified(testsupport::pdfText(file));
        QVERIFY2(text.contains(firstTitle), qPrintable(text));
        // Checks both the first and the last page number. For a one-page print both are the same
        // string, "Page 1 of 1".
        QVERIFY2(text.contains(QStringLiteral("Page 1 of %1").arg(pages)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %1").arg(pages)), qPrintable(text));
        // The print date in the footer, day first, matching the current date-time set in
        // openControl.
        QVERIFY2(text.contains(QStringLiteral("05/03/2025")), qPrintable(text));
        const QList<testsupport::PdfWord> words = testsupport::pdfWords(file);
        // Each caption must be found on exactly the page listed. The list comparison fails if the
        // caption is missing or also appears on another page.
        for (qsizetype i = 0; i < captions.size(); ++i)
            QCOMPARE(pagesOf(words, captions[i]), QList<int>{captionPages[i]});
    }

    // The header and footer sit in the margins at their distances from the edge; the view
    // fills the space inside the margins.
    void headerFooterAndMargins() {
        SchedulerReportLink link;
        link.setComponent(control.get());
        const QString file = printToPdf(link, QStringLiteral("margins"));
        const QList<testsupport::PdfWord> words = testsupport::pdfWords(file);
        QVERIFY(!words.isEmpty());
        // 12.7 mm is 36 points and 5.08 mm is 14.4 points.
        const double margin = 12.7 * kPointsPerMm;
        const double header = 5.08 * kPointsPerMm;
        // Both start at extremes so the first word sets them; words was checked to be non-empty
        // above.
        double top = 1e9, bottom = 0;
        for (const testsupport::PdfWord& w : words) {
            top = std::min(top, w.box.top());
            bottom = std::max(bottom, w.box.bottom());
        }
        // The title is the topmost text: below the header distance, inside the top margin.
        QVERIFY2(top >= header - 1 && top < margin, qPrintable(QString::number(top)));
        // The lowest word must end between 805.89 and 828.49 points. That is below the bottom
        // margin, and at most one point past the footer distance from the bottom edge.
        QVERIFY2(bottom <= kA4HeightPt - header + 1 && bottom > kA4HeightPt - margin,
                 qPrintable(QString::number(bottom)));
        for (const testsupport::PdfWord& w : words) {
            // A day name above the top margin belongs to the title, and it must start at the left
            // margin, within a point.
            if (w.text == QStringLiteral("Monday,") && w.box.top() < margin)
                QVERIFY(w.box.left() >= margin - 1);
            // Every "Page" word belongs to the footer, so it must lie below the bottom margin.
            if (w.text == QStringLiteral("Page"))
                QVERIFY(w.box.top() > kA4HeightPt - margin);
            // The event caption must lie inside the margins on all four sides.
            if (w.text == QStringLiteral("Planning")) {
                QVERIFY(w.box.top() >= margin);
                QVERIFY(w.box.bottom() <= kA4HeightPt - margin);
                QVERIFY(w.box.left() >= margin && w.box.right() <= kA4WidthPt - margin);
            }
        }
        QVERIFY(pagesOf(words, QStringLiteral("Planning")) == QList<int>{1});
    }

    // An evening event outside the working hours widens the printed hours, so it is on paper.
    void eventOutsideWorkingHours() {
        // Thursday 20 March is shown alone; it is the day of Retrospective, from 19:00 to 20:30.
        control->goToDate(QDate(2025, 3, 20), SchedulerViewType::Day);
        SchedulerReportLink link;
        link.setComponent(control.get());
        const QString file = printToPdf(link, QStringLiteral("evening"));
        const QList<testsupport::PdfWord> words = testsupport::pdfWords(file);
        QCOMPARE(pagesOf(words, QStringLiteral("Retrospective")), QList<int>{1});
        const QString text = simplified(testsupport::pdfText(file));
        // The ruler label for 20:00 is accepted in either 24-hour or 12-hour form, as the locale
        // decides.
        QVERIFY2(text.contains(QStringLiteral("20:00")) || text.contains(QStringLiteral("8:00 pm")),
                 qPrintable(text));
    }

    // Times read as hours and minutes also where the locale's short form carries seconds.
    void rulerWithoutSeconds() {
        // The C locale's short time format carries seconds. The ruler must still print 10:00 and
        // never a form ending in :00:00.
        control->setLocale(QLocale::c());
        control->goToDate(QDate(2025, 3, 3), SchedulerViewType::Day);
        SchedulerReportLink link;
        link.setComponent(control.get());
        const QString text =
            simplified(testsupport::pdfText(printToPdf(link, QStringLiteral("c"))));
        QVERIFY2(text.contains(QStringLiteral("10:00")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral(":00:00")), qPrintable(text));
    }

    // Page setup turned to landscape: the next print, through the print dialog, uses it.
    void pageSetupUsedByNextPrint() {
        SchedulerReportLink link;
        link.setComponent(control.get());
        // ComponentPrinter runs its page setup, print and preview dialogs through the runner set
        // below, so the test answers each dialog itself.
        ComponentPrinter printer;
        printer.setCurrentLink(&link);
        QStringList dialogs;
        // The runner records each dialog's class name and rejects any dialog that never appears on
        // screen. In the page setup dialog it clicks, at its round mark, the visible radio button
        // whose text reads Landscape once the & mnemonic marker is removed.
        printer.setDialogRunner([&dialogs](QDialog& shown) {
            return testsupport::execAnswered(shown, [&dialogs](QDialog& dialog) {
                dialogs << QString::fromLatin1(dialog.metaObject()->className());
                if (!QTest::qWaitForWindowExposed(&dialog)) {
                    dialog.reject();
                    return;
                }
                if (qobject_cast<QPageSetupDialog*>(&dialog) != nullptr) {
                    for (QRadioButton* b : dialog.findChildren<QRadioButton*>()) {
                        if (b->text().remove(u'&') == QStringLiteral("Landscape") && b->isVisible())
                            QTest::mouseClick(b, Qt::LeftButton, {}, indicatorCentre(*b));
                    }
                }
                dialog.accept();
            });
        });
        // An accepted page setup returns true and leaves the link's layout in landscape.
        QVERIFY(printer.pageSetup(nullptr));
        QCOMPARE(link.pageLayout().orientation(), QPageLayout::Landscape);
        // Margins and paper stay as they were.
        QCOMPARE(link.pageLayout().pageSize().id(), QPageSize::A4);

        // PDF output set on the printer's own QPrinter, so accepting the print dialog writes the
        // file read below.
        printer.printer().setOutputFormat(QPrinter::PdfFormat);
        printer.printer().setOutputFileName(pdfPath(QStringLiteral("landscape")));
        QVERIFY(printer.print(nullptr));
        // Exactly two dialogs must run, page setup and then print; any further dialog makes this
        // fail.
        QCOMPARE(dialogs,
                 (QStringList{QStringLiteral("QPageSetupDialog"), QStringLiteral("QPrintDialog")}));
        const testsupport::PdfInfo info =
            testsupport::pdfInfo(pdfPath(QStringLiteral("landscape")));
        QCOMPARE(info.pages, 1);
        // Width and height must be swapped relative to A4 portrait, about 841.89 by 595.28 points.
        QVERIFY2(qAbs(info.pageSize.width() - kA4HeightPt) < 1.5 &&
                     qAbs(info.pageSize.height() - kA4WidthPt) < 1.5,
                 qPrintable(QStringLiteral("page %1 x %2 pt")
                                .arg(info.pageSize.width())
                                .arg(info.pageSize.height())));
    }

    // A cancelled dialog changes and prints nothing.
    void cancelledDialogs() {
        SchedulerReportLink link;
        link.setComponent(control.get());
        ComponentPrinter printer;
        printer.setCurrentLink(&link);
        printer.printer().setOutputFormat(QPrinter::PdfFormat);
        printer.printer().setOutputFileName(pdfPath(QStringLiteral("cancelled")));
        // Every dialog shown is rejected.
        printer.setDialogRunner([](QDialog& shown) {
            return testsupport::execAnswered(shown, [](QDialog& dialog) { dialog.reject(); });
        });
        const QPageLayout before = link.pageLayout();
        // A rejected page setup returns false and leaves a layout equivalent to the one before.
        QVERIFY(!printer.pageSetup(nullptr));
        QVERIFY(link.pageLayout().isEquivalentTo(before));
        // A rejected print returns false, and no file appears at the output name.
        QVERIFY(!printer.print(nullptr));
        QVERIFY(!QFile::exists(pdfPath(QStringLiteral("cancelled"))));
    }

    // A shown view with several resources on the designed A4 portrait page: every caption is
    // printed whole on the page that holds its resource's columns. The page turns to landscape
    // where that is enough; otherwise the resources are spread over pages.
    void readableOnPaper_data() {
        QTest::addColumn<QString>("show");
        QTest::addColumn<int>("resources");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QPageLayout::Orientation>("orientation");

        // Three resources in a week cannot fit one page, so they spread over three portrait pages.
        // Two resources over a work week fit one landscape page.
        QTest::newRow("week, three resources")
            << QStringLiteral("week") << 3 << 3 << QPageLayout::Portrait;
        QTest::newRow("week by date, three resources")
            << QStringLiteral("week by date") << 3 << 3 << QPageLayout::Portrait;
        QTest::newRow("work week, two resources")
            << QStringLiteral("work week") << 2 << 1 << QPageLayout::Landscape;
        QTest::newRow("day, three resources")
            << QStringLiteral("day") << 3 << 1 << QPageLayout::Portrait;
        QTest::newRow("month, three resources")
            << QStringLiteral("month") << 3 << 3 << QPageLayout::Portrait;
    }

    void readableOnPaper() {
        QFETCH(QString, show);
        QFETCH(int, resources);
        QFETCH(int, pages);
        QFETCH(QPageLayout::Orientation, orientation);
        const QStringList names{QStringLiteral("Room"), QStringLiteral("Hall"),
                                QStringLiteral("Studio")};
        const QStringList captions{QStringLiteral("Audit"), QStringLiteral("Lunch"),
                                   QStringLiteral("Repairs")};
        // Resource 1, Room, exists from init; when the row asks for them, resources 2 and 3 add
        // Hall and Studio.
        for (int r = 2; r <= resources; ++r)
            db->insertResource(r, names[r - 1], 0x00C0FF);
        // One event from 13:00 to 15:00 on Monday 3 March per resource, captioned Audit, Lunch or
        // Repairs, with the light label so its text prints as dark ink.
        for (int r = 1; r <= resources; ++r) {
            db->insertEvent(labelledEvent(captions[r - 1], at(2025, 3, 3, 13), at(2025, 3, 3, 15),
                                          r, kYellowLabel));
        }
        // Reopened so that the control reads the resources and events just inserted.
        openControl();
        if (show == QStringLiteral("week by date"))
            control->setGroupBy(scheduler::SchedulerGroupBy::Date);
        if (show == QStringLiteral("work week"))
            control->goToDate(QDate(2025, 3, 3), SchedulerViewType::WorkWeek);
        else if (show == QStringLiteral("day"))
            control->goToDate(QDate(2025, 3, 3), SchedulerViewType::Day);
        else if (show == QStringLiteral("month"))
            control->goToDate(QDate(2025, 3, 3), SchedulerViewType::Month);

        SchedulerReportLink link;
        link.setComponent(control.get());
        // The link starts from the designed portrait layout. Any landscape page seen below is read
        // from the printed file.
        QCOMPARE(link.pageLayout().orientation(), QPageLayout::Portrait);
        const QString file = printToPdf(link, QStringLiteral("readable"));
        const testsupport::PdfInfo info = testsupport::pdfInfo(file);
        QCOMPARE(info.pages, pages);
        // The orientation is read from the file's page size; only the two-resource work week row
        // expects landscape.
        const bool landscape = info.pageSize.width() > info.pageSize.height();
        QCOMPARE(landscape, orientation == QPageLayout::Landscape);
        const QString text = simplified(testsupport::pdfText(file));
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %1").arg(pages)), qPrintable(text));

        const QList<testsupport::PdfWord> words = testsupport::pdfWords(file);
        QList<QImage> images;
        // Page images are indexed from 0, so page n is images[n - 1].
        for (int page = 1; page <= info.pages; ++page)
            images << testsupport::pdfPageImage(file, page, kRasterDpi);
        // For each resource, its caption must be printed on exactly one page, its name must appear
        // on that page too, and every copy of the caption must show ink at both ends of its box.
        for (int r = 0; r < resources; ++r) {
            const QList<int> captionPages = pagesOf(words, captions[r]);
            const QList<int> namePages = pagesOf(words, names[r]);
            QVERIFY2(captionPages.size() == 1,
                     qPrintable(captions[r] + QStringLiteral(" is not printed whole: ") + text));
            QVERIFY2(namePages.contains(captionPages.front()), qPrintable(names[r]));
            for (const testsupport::PdfWord& w : words) {
                if (w.text == captions[r]) {
                    QVERIFY(!images[w.page - 1].isNull());
                    QVERIFY2(inkedAtBothEnds(images[w.page - 1], w.box),
                             qPrintable(captions[r] + QStringLiteral(" is cut off")));
                }
            }
        }
    }

    // A caption longer than its event is wide goes on over the next lines of the event.
    void captionWrapsInsideEvent() {
        // Five words, more than fit across one day column.
        const QString caption = QStringLiteral("Budget review with the team");
        // A three-hour event on Tuesday 4 March, inside the week shown by default.
        db->insertEvent(
            labelledEvent(caption, at(2025, 3, 4, 13), at(2025, 3, 4, 16), 1, kYellowLabel));
        openControl();
        SchedulerReportLink link;
        link.setComponent(control.get());
        const QString file = printToPdf(link, QStringLiteral("wrapped"));
        QCOMPARE(testsupport::pdfInfo(file).pages, 1);
        const QImage page = testsupport::pdfPageImage(file, 1, kRasterDpi);
        QVERIFY(!page.isNull());
        const QList<testsupport::PdfWord> words = testsupport::pdfWords(file);
        // One day column of the week: the width inside both 36-point margins divided by seven
        // days, (595.28 - 72) / 7, about 74.75 points.
        const double column = (kA4WidthPt - 2 * 12.7 * kPointsPerMm) / 7;
        QList<double> lines;
        double left = -1;
        // Each word is looked up by its first occurrence in the file. The first word's left edge
        // marks where the event column starts.
        for (const QString& word : caption.split(u' ')) {
            const auto it = std::find_if(words.cbegin(), words.cend(),
                                         [&word](const auto& w) { return w.text == word; });
            QStringList printed;
            // The full list of printed words only feeds the failure message.
            for (const testsupport::PdfWord& w : words)
                printed << w.text;
            QVERIFY2(it != words.cend(), qPrintable(word + u' ' + printed.join(u' ')));
            if (left < 0)
                left = it->box.left();
            // Within the event's column and visible there.
            QVERIFY2(it->box.left() >= left - 1 && it->box.right() <= left + column,
                     qPrintable(word));
            QVERIFY2(inkedAtBothEnds(page, it->box), qPrintable(word));
            // Each distinct word top counts as one line, so two or more tops mean the caption went
            // on over another line.
            if (!lines.contains(it->box.top()))
                lines << it->box.top();
        }
        QVERIFY2(lines.size() >= 2, "the caption is not wrapped");
    }

    // The preview shows the pages as they are printed: the same place for the events of the
    // last column, the title and the footer, none of them washed out as margin.
    void previewMatchesPrint() {
        // Sunday 9 March is the last column of the Monday-first week. This event is filled in the
        // blue that readSheet looks for.
        db->insertEvent(labelledEvent(QStringLiteral("Inventory"), at(2025, 3, 9, 9),
                                      at(2025, 3, 9, 12), 1, kBlueLabel));
        openControl();
        SchedulerReportLink link;
        link.setComponent(control.get());
        ComponentPrinter printer;
        printer.setCurrentLink(&link);
        const QString file = pdfPath(QStringLiteral("previewed"));
        printer.printer().setOutputFormat(QPrinter::PdfFormat);
        printer.printer().setOutputFileName(file);
        QImage previewed;
        // The image is captured only from the preview dialog, once it is exposed. Every dialog,
        // the print dialog included, is then accepted.
        printer.setDialogRunner([&previewed](QDialog& shown) {
            return testsupport::execAnswered(shown, [&previewed](QDialog& dialog) {
                if (qobject_cast<QPrintPreviewDialog*>(&dialog) != nullptr &&
                    QTest::qWaitForWindowExposed(&dialog))
                    previewed = previewImage(dialog);
                dialog.accept();
            });
        });
        // The return value of preview is not checked; the captured image is checked instead.
        printer.preview(nullptr);
        QVERIFY(!previewed.isNull());
        QVERIFY(printer.print(nullptr));
        // The printed page is rasterised at 100 dpi, a different size from the preview image,
        // which is why readSheet works in fractions of the paper.
        const QImage printed = testsupport::pdfPageImage(file, 1, 100);
        QVERIFY(!printed.isNull());

        const Sheet onScreen = readSheet(previewed);
        const Sheet onPaper = readSheet(printed);
        QVERIFY(!onPaper.blue.isEmpty());
        QVERIFY2(!onScreen.blue.isEmpty(), "the last column is not in the preview");
        // One percent of the paper. On the 100 dpi A4 raster that is about 8 pixels across and 12
        // pixels down.
        const double tolerance = 0.01;
        const auto near = [tolerance](double a, double b) { return qAbs(a - b) < tolerance; };
        const auto describe = [](const Sheet& s) {
            return QStringLiteral("blue %1,%2 %3x%4 ink %5..%6")
                .arg(s.blue.left())
                .arg(s.blue.top())
                .arg(s.blue.width())
                .arg(s.blue.height())
                .arg(s.firstInk)
                .arg(s.lastInk);
        };
        const QString both = describe(onScreen) + QStringLiteral(" / ") + describe(onPaper);
        // All four edges of the blue event must agree between the preview and the PDF.
        QVERIFY2(near(onScreen.blue.left(), onPaper.blue.left()) &&
                     near(onScreen.blue.right(), onPaper.blue.right()) &&
                     near(onScreen.blue.top(), onPaper.blue.top()) &&
                     near(onScreen.blue.bottom(), onPaper.blue.bottom()),
                 qPrintable(both));
        // The first and last inked rows, the title and the footer, must agree as well.
        QVERIFY2(near(onScreen.firstInk, onPaper.firstInk), qPrintable(both));
        QVERIFY2(near(onScreen.lastInk, onPaper.lastInk), qPrintable(both));
    }

    void unwritableFile() {
        SchedulerReportLink link;
        link.setComponent(control.get());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The path lies in folders that do not exist inside the temporary directory, so the file
        // cannot be created. print must then throw the error type from errors.h.
        printer.setOutputFileName(dir->filePath(QStringLiteral("missing/folder/x.pdf")));
        QVERIFY_THROWS_EXCEPTION(AgendixError, link.print(printer));
    }
};

// QTEST_MAIN creates the application the widgets need and runs every private slot in turn. The
// included moc file supplies the meta-object for this class, which is declared in a .cpp file.
QTEST_MAIN(TestSchedulerReportLink)
#include "tst_schedulerreportlink.moc"
