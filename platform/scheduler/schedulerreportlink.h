#pragma once

#include "schedulerviewlayout.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPageLayout>
#include <QPointer>

#include <functional>
#include <memory>

class QDialog;
class QPrinter;
class QWidget;

namespace scheduler {

class SchedulerControl;

// One printed page: the days it shows, the view that lays them out and the resources whose
// columns it holds.
struct SchedulerReportPage {
    QList<QDate> days;
    SchedulerViewType view = SchedulerViewType::Day;
    QList<int> resources;  // IDs; empty: every shown resource
    bool operator==(const SchedulerReportPage&) const = default;
};

// The pages of a shown view: a page per day of the day view, the work week on one page, a page
// per week of the week view, and the month on one page; weeks picked together in the navigator
// (shown as rows of the month view but not a month) get a week page each.
QList<SchedulerReportPage> schedulerReportPages(const QList<QDate>& days, SchedulerViewType view,
                                                Qt::DayOfWeek firstDayOfWeek,
                                                const QList<Qt::DayOfWeek>& workDays);

// Prints the scheduler control's current view with the control's own layout and painter, laid
// out to the page, with the date range above and the page number and print date below. Columns
// keep a readable width on paper: where the shown resources' columns would be narrower, the page
// is turned to landscape when that needs fewer pages, and the resources are spread over pages.
// The header and footer sit in the margins, so the printer is left in full-page mode, which is
// also what the print preview must place its pages by.
class SchedulerReportLink : public QObject {
    Q_OBJECT
public:
    explicit SchedulerReportLink(QObject* parent = nullptr);

    void setComponent(SchedulerControl* control);
    SchedulerControl* component() const { return control_; }

    // Paper, orientation and margins: A4 portrait, 12.7 mm margins unless changed.
    QPageLayout pageLayout() const { return pageLayout_; }
    void setPageLayout(const QPageLayout& layout);
    // Distance of the header from the top edge and of the footer from the bottom edge, in
    // millimetres (5.08 each unless changed). The body never runs into either.
    double headerMillimetres() const { return headerMm_; }
    void setHeaderMillimetres(double mm);
    double footerMillimetres() const { return footerMm_; }
    void setFooterMillimetres(double mm);

    // The page the shown view is printed on: the link's page, turned to landscape when the
    // columns on it would be too narrow and landscape needs fewer pages.
    QPageLayout printedPageLayout() const;
    // The pages the shown view makes on the printed page, or on `page`.
    QList<SchedulerReportPage> pages() const;
    QList<SchedulerReportPage> pages(const QPageLayout& page) const;
    // Caption above a page: its day, its range or its month.
    QString pageTitle(const SchedulerReportPage& page) const;

    // Sets the printer's page to the printed page and prints every page; returns the page
    // count. Throws when the printer cannot be written to.
    int print(QPrinter& printer) const;
    // Prints onto the printer's page as it is (the preview may have turned it).
    int render(QPrinter& printer) const;

    // The link's page as a printer is given it: the printed page in full-page mode.
    void preparePrinter(QPrinter& printer) const;

private:
    QPointer<SchedulerControl> control_;
    QPageLayout pageLayout_;
    double headerMm_ = 5.08;
    double footerMm_ = 5.08;
};

// The printer of the program: its page setup, print preview and print commands over the current
// report link. The dialogs run through a replaceable runner, so they can be answered without a
// person.
class ComponentPrinter : public QObject {
    Q_OBJECT
public:
    explicit ComponentPrinter(QObject* parent = nullptr);
    ~ComponentPrinter() override;

    void setCurrentLink(SchedulerReportLink* link) { link_ = link; }
    SchedulerReportLink* currentLink() const { return link_; }
    // The printer the dialogs edit and print to.
    QPrinter& printer() const { return *printer_; }

    // Runs a dialog modally and returns its result; exec() unless replaced.
    using DialogRunner = std::function<int(QDialog& dialog)>;
    void setDialogRunner(DialogRunner runner);

    // The page-setup dialog of the current link; true when accepted (the link takes the page).
    bool pageSetup(QWidget* parent);
    // The print preview, maximised and modal.
    void preview(QWidget* parent);
    // The print dialog, then the print; true when printed.
    bool print(QWidget* parent);

private:
    int run(QDialog& dialog) const;
    // Gives the printer the link's page; false without a link.
    bool preparePrinter();

    QPointer<SchedulerReportLink> link_;
    std::unique_ptr<QPrinter> printer_;
    DialogRunner runner_;
};

}  // namespace scheduler
