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

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

using scheduler::ComponentPrinter;
using scheduler::SchedulerControl;
using scheduler::SchedulerReportLink;
using scheduler::SchedulerReportPage;
using scheduler::SchedulerStorage;
using scheduler::SchedulerViewType;
using schedulertest::at;

Q_DECLARE_METATYPE(SchedulerViewType)

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kA4WidthPt = 210.0 * kPointsPerMm;
constexpr double kA4HeightPt = 297.0 * kPointsPerMm;

QVariantMap roomEvent(const QString& caption, const QDateTime& start, const QDateTime& finish) {
    return schedulertest::eventRow(caption, start, finish, 1);
}

QList<QDate> daysFrom(QDate first, int count) {
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days << first.addDays(i);
    return days;
}

QString simplified(const QString& text) {
    return text.simplified();
}

// The pages a word is printed on.
QList<int> pagesOf(const QList<testsupport::PdfWord>& words, const QString& text) {
    QList<int> pages;
    for (const testsupport::PdfWord& w : words) {
        if (w.text == text && !pages.contains(w.page))
            pages << w.page;
    }
    return pages;
}

// Where a radio button's round mark is drawn: the place a person clicks.
QPoint indicatorCentre(const QRadioButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    return button.style()
        ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &button)
        .center();
}

}  // namespace

class TestSchedulerReportLink : public QObject {
    Q_OBJECT

    std::unique_ptr<schedulertest::StorageDatabase> db;
    std::unique_ptr<SchedulerStorage> storage;
    std::unique_ptr<SchedulerControl> control;
    std::unique_ptr<QTemporaryDir> dir;

    QString pdfPath(const QString& name) const {
        return dir->filePath(name + QStringLiteral(".pdf"));
    }

    // Prints the link to a PDF file through a fresh printer; returns the file.
    QString printToPdf(SchedulerReportLink& link, const QString& name) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath(name));
        link.print(printer);
        return printer.outputFileName();
    }

private Q_SLOTS:
    void initTestCase() { schedulertest::useFixedZoneAndLocale(); }

    // One room with an event in each of three weeks of March 2025, a control on Monday 3 March.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        db = std::make_unique<schedulertest::StorageDatabase>(db::Provider::SQLite);
        db->insertResource(1, QStringLiteral("Room"), 0x00C0FF);
        db->insertEvent(
            roomEvent(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11, 30)));
        db->insertEvent(
            roomEvent(QStringLiteral("Review"), at(2025, 3, 12, 14), at(2025, 3, 12, 15)));
        db->insertEvent(roomEvent(QStringLiteral("Retrospective"), at(2025, 3, 20, 19),
                                  at(2025, 3, 20, 20, 30)));
        storage = schedulertest::openStorage(*db);
        control = std::make_unique<SchedulerControl>();
        control->setStorage(storage.get());
        control->setFirstDayOfWeek(Qt::Monday);
        control->goToDate(QDate(2025, 3, 3), SchedulerViewType::Week);
        control->setCurrentDateTime(at(2025, 3, 5, 9, 30));
        control->resize(1000, 700);
        control->show();
        QVERIFY(QTest::qWaitForWindowExposed(control.get()));
    }

    void cleanup() {
        control.reset();
        storage.reset();
        db.reset();
        dir.reset();
    }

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
        QTest::newRow("three weeks picked") << daysFrom(monday, 21) << SchedulerViewType::Month << 3
                                            << SchedulerViewType::Week << monday.addDays(14);
        // March 2025 runs from Saturday 1 to Monday 31: six week rows from 24 February.
        QTest::newRow("month") << daysFrom(QDate(2025, 2, 24), 42) << SchedulerViewType::Month << 1
                               << SchedulerViewType::Month << QDate(2025, 2, 24);
        // February 2021 is exactly four weeks from Monday 1.
        QTest::newRow("four-week month")
            << daysFrom(QDate(2021, 2, 1), 28) << SchedulerViewType::Month << 1
            << SchedulerViewType::Month << QDate(2021, 2, 1);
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
        const QList<SchedulerReportPage> result =
            scheduler::schedulerReportPages(days, view, Qt::Monday, {});
        QCOMPARE(result.size(), pages);
        QCOMPARE(result.last().view, pageView);
        QCOMPARE(result.last().days.front(), lastPageStart);
        // Together the pages print every shown day once, in order.
        QList<QDate> printed;
        for (const SchedulerReportPage& p : result)
            printed += p.days;
        QCOMPARE(printed, days);
    }

    void defaultPage() {
        SchedulerReportLink link;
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
        QTest::addColumn<QList<int>>("captionPages");

        QTest::newRow("week") << QStringLiteral("week") << 1
                              << QStringLiteral("Monday, 3 March 2025 \u2013 Sunday, 9 March 2025")
                              << QStringList{QStringLiteral("Planning")} << QList<int>{1};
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
        QVERIFY2(qAbs(info.pageSize.width() - kA4WidthPt) < 1.5 &&
                     qAbs(info.pageSize.height() - kA4HeightPt) < 1.5,
                 qPrintable(QStringLiteral("page %1 x %2 pt")
                                .arg(info.pageSize.width())
                                .arg(info.pageSize.height())));

        const QString text = simplified(testsupport::pdfText(file));
        QVERIFY2(text.contains(firstTitle), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Page 1 of %1").arg(pages)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %1").arg(pages)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("05/03/2025")), qPrintable(text));
        const QList<testsupport::PdfWord> words = testsupport::pdfWords(file);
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
        const double margin = 12.7 * kPointsPerMm;
        const double header = 5.08 * kPointsPerMm;
        double top = 1e9, bottom = 0;
        for (const testsupport::PdfWord& w : words) {
            top = std::min(top, w.box.top());
            bottom = std::max(bottom, w.box.bottom());
        }
        // The title is the topmost text: below the header distance, inside the top margin.
        QVERIFY2(top >= header - 1 && top < margin, qPrintable(QString::number(top)));
        QVERIFY2(bottom <= kA4HeightPt - header + 1 && bottom > kA4HeightPt - margin,
                 qPrintable(QString::number(bottom)));
        for (const testsupport::PdfWord& w : words) {
            if (w.text == QStringLiteral("Monday,") && w.box.top() < margin)
                QVERIFY(w.box.left() >= margin - 1);
            if (w.text == QStringLiteral("Page"))
                QVERIFY(w.box.top() > kA4HeightPt - margin);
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
        control->goToDate(QDate(2025, 3, 20), SchedulerViewType::Day);
        SchedulerReportLink link;
        link.setComponent(control.get());
        const QString file = printToPdf(link, QStringLiteral("evening"));
        const QList<testsupport::PdfWord> words = testsupport::pdfWords(file);
        QCOMPARE(pagesOf(words, QStringLiteral("Retrospective")), QList<int>{1});
        const QString text = simplified(testsupport::pdfText(file));
        QVERIFY2(text.contains(QStringLiteral("20:00")) || text.contains(QStringLiteral("8:00 pm")),
                 qPrintable(text));
    }

    // Times read as hours and minutes also where the locale's short form carries seconds.
    void rulerWithoutSeconds() {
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
        ComponentPrinter printer;
        printer.setCurrentLink(&link);
        QStringList dialogs;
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
        QVERIFY(printer.pageSetup(nullptr));
        QCOMPARE(link.pageLayout().orientation(), QPageLayout::Landscape);
        // Margins and paper stay as they were.
        QCOMPARE(link.pageLayout().pageSize().id(), QPageSize::A4);

        printer.printer().setOutputFormat(QPrinter::PdfFormat);
        printer.printer().setOutputFileName(pdfPath(QStringLiteral("landscape")));
        QVERIFY(printer.print(nullptr));
        QCOMPARE(dialogs,
                 (QStringList{QStringLiteral("QPageSetupDialog"), QStringLiteral("QPrintDialog")}));
        const testsupport::PdfInfo info =
            testsupport::pdfInfo(pdfPath(QStringLiteral("landscape")));
        QCOMPARE(info.pages, 1);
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
        printer.setDialogRunner([](QDialog& shown) {
            return testsupport::execAnswered(shown, [](QDialog& dialog) { dialog.reject(); });
        });
        const QPageLayout before = link.pageLayout();
        QVERIFY(!printer.pageSetup(nullptr));
        QVERIFY(link.pageLayout().isEquivalentTo(before));
        QVERIFY(!printer.print(nullptr));
        QVERIFY(!QFile::exists(pdfPath(QStringLiteral("cancelled"))));
    }

    void unwritableFile() {
        SchedulerReportLink link;
        link.setComponent(control.get());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir->filePath(QStringLiteral("missing/folder/x.pdf")));
        QVERIFY_THROWS_EXCEPTION(AgendixError, link.print(printer));
    }
};

QTEST_MAIN(TestSchedulerReportLink)
#include "tst_schedulerreportlink.moc"
