/*
 * Edits a series' recurrence in a dialog with four stacked pages, one per kind, a range group, and
 * a preview of the description and first occurrences. Values go from the RecurrenceInfo through
 * RecurrenceChoice::fromInfo into the widgets by showChoice, and back by choice, which reads every
 * page whatever kind is checked. Every control change runs updatePreview, which asks problem()
 * before toInfo(); accept repeats that check and keeps the result. The showing_ flag silences the
 * preview and the row reactions while showChoice fills the widgets. removed_ tells a removal from
 * an edit, since both close by accept.
 */
#include "recurrencedialog.h"

#include "occurrencecalculator.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"
#include "recurrencedescription.h"
#include "schedulertime.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <initializer_list>

namespace scheduler {

namespace {

// Number of occurrences the preview lists; the list's minimum height fits one row more.
constexpr int kPreviewCount = 5;

// Every spin box starts at 1; the occurrence count lowers its own minimum afterwards.
QSpinBox* spinBox(int maximum, const QString& name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(1, maximum);
    return box;
}

QComboBox* comboBox(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

QRadioButton* radioButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(name);
    return button;
}

QDateEdit* dateEdit(const QString& name, QWidget* parent) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    // No calendar popup: with one, Qt 6.4 takes a click into the date's text for the step-down
    // arrow and moves the date back a day.
    edit->setDateRange(QDate(kMinYear, 1, 1), QDate(kMaxYear, 12, 31));
    // The short format of some locales has two-digit years, which cannot reach every year.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // A format such as "dd.MM.yy" becomes "dd.MM.yyyy"; one that already has four-digit years is
    // kept.
    if (!format.contains(QLatin1StringView("yyyy")))
        format.replace(QLatin1StringView("yy"), QLatin1StringView("yyyy"));
    edit->setDisplayFormat(format);
    return edit;
}

// A row of widgets and texts from left to right, ending in a stretch.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QHBoxLayout;
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return layout;
}

// findData gives -1 for a value that no item carries, and the clamp selects the first item instead
// of leaving the box empty.
void selectData(QComboBox* box, int value) {
    box->setCurrentIndex(std::max(0, box->findData(value)));
}

// The days of the week in the order of the locale, as Qt numbers them (Monday = 1).
std::array<int, 7> daysInLocaleOrder() {
    std::array<int, 7> days{};
    const int first = QLocale().firstDayOfWeek();
    for (int i = 0; i < 7; ++i)
        days[size_t(i)] = (first - 1 + i) % 7 + 1;
    return days;
}

}  // namespace

RecurrenceDialog::RecurrenceDialog(const RecurrenceInfo& info, qint64 eventStartWall,
                                   qint64 eventFinishWall, QWidget* parent)
    : QDialog(parent), original_(info) {
    setObjectName(QStringLiteral("recurrenceDialog"));
    setWindowTitle(QStringLiteral("Event Recurrence"));
    const bool recurs = original_.isValid();
    // The event's start comes from the caller when it is not negative, else from the existing
    // series' start, else today at midnight. The finish is never earlier than that start.
    if (eventStartWall >= 0)
        eventStartWall_ = eventStartWall;
    else if (recurs)
        eventStartWall_ = wallMsecs(original_.start);
    else
        eventStartWall_ = wallMsecs(QDate::currentDate(), QTime(0, 0));
    eventFinishWall_ = std::max(eventFinishWall, eventStartWall_);

    auto* pattern = new QGroupBox(QStringLiteral("Recurrence pattern"), this);
    kindGroup_ = new QButtonGroup(this);
    auto* kindColumn = new QVBoxLayout;
    const std::array<QString, 4> kindTexts = {QStringLiteral("&Daily"), QStringLiteral("&Weekly"),
                                              QStringLiteral("&Monthly"),
                                              QStringLiteral("&Yearly")};
    const std::array<QString, 4> kindNames = {
        QStringLiteral("radDaily"), QStringLiteral("radWeekly"), QStringLiteral("radMonthly"),
        QStringLiteral("radYearly")};
    // Button ids and page indexes equal the position here. choice casts the checked id to
    // TcxRecurrence and showChoice indexes kinds_ by the kind, so this order and the pages' order
    // must follow the enum's.
    for (size_t i = 0; i < kinds_.size(); ++i) {
        kinds_[i] = radioButton(kindTexts[i], kindNames[i], pattern);
        kindGroup_->addButton(kinds_[i], int(i));
        kindColumn->addWidget(kinds_[i]);
    }
    kindColumn->addStretch();
    auto* line = new QFrame(pattern);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    pages_ = new QStackedWidget(pattern);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->addWidget(buildDailyPage());
    pages_->addWidget(buildWeeklyPage());
    pages_->addWidget(buildMonthlyPage());
    pages_->addWidget(buildYearlyPage());
    auto* patternLayout = new QHBoxLayout(pattern);
    patternLayout->addLayout(kindColumn);
    patternLayout->addWidget(line);
    patternLayout->addWidget(pages_, 1);

    QWidget* range = buildRange();

    auto* previewBox = new QGroupBox(QStringLiteral("First occurrences"), this);
    description_ = new QLabel(previewBox);
    description_->setObjectName(QStringLiteral("lblDescription"));
    description_->setWordWrap(true);
    preview_ = new QListWidget(previewBox);
    preview_->setObjectName(QStringLiteral("lstPreview"));
    // The list takes no focus and no selection; it only displays dates.
    preview_->setFocusPolicy(Qt::NoFocus);
    preview_->setSelectionMode(QAbstractItemView::NoSelection);
    preview_->setMinimumHeight(preview_->fontMetrics().height() * (kPreviewCount + 1));
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(description_);
    previewLayout->addWidget(preview_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    // The remove button closes through removeRecurrence, not through accepted, and is enabled only
    // when the information already describes a series.
    remove_ =
        buttons->addButton(QStringLiteral("&Remove recurrence"), QDialogButtonBox::DestructiveRole);
    remove_->setObjectName(QStringLiteral("btnRemove"));
    remove_->setEnabled(recurs);
    connect(buttons, &QDialogButtonBox::accepted, this, &RecurrenceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RecurrenceDialog::reject);
    connect(remove_, &QPushButton::clicked, this, &RecurrenceDialog::removeRecurrence);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pattern);
    layout->addWidget(range);
    layout->addWidget(previewBox, 1);
    layout->addWidget(buttons);

    // Switching kinds toggles two buttons; only the newly checked one turns the page.
    connect(kindGroup_, &QButtonGroup::idToggled, pages_, [this](int id, bool checked) {
        if (checked)
            pages_->setCurrentIndex(id);
    });
    // Every control takes part in the rule, so every change redraws the preview. (Looked up
    // now, before a date edit has made its calendar popup.)
    for (QSpinBox* box : findChildren<QSpinBox*>())
        connect(box, &QSpinBox::valueChanged, this, &RecurrenceDialog::updatePreview);
    for (QComboBox* box : findChildren<QComboBox*>())
        connect(box, &QComboBox::currentIndexChanged, this, &RecurrenceDialog::updatePreview);
    // Takes in the kind, row, end and weekday buttons; the button box's push buttons are not
    // checkable.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, &RecurrenceDialog::updatePreview);
    }
    for (QDateEdit* edit : {start_, until_})
        connect(edit, &QDateEdit::dateChanged, this, &RecurrenceDialog::updatePreview);

    // Runs last, after every connection exists, so the dialog opens with one preview of the series
    // it was given.
    showChoice(RecurrenceChoice::fromInfo(original_, eventStartWall_));
}

QWidget* RecurrenceDialog::buildDailyPage() {
    auto* page = new QWidget(pages_);
    dailyEvery_ = radioButton(QStringLiteral("E&very"), QStringLiteral("radDailyEvery"), page);
    dailyDays_ = spinBox(kMaxDailyPeriodicity, QStringLiteral("spnDailyDays"), page);
    dailyWeekday_ =
        radioButton(QStringLiteral("Every wee&kday"), QStringLiteral("radDailyWeekday"), page);
    // Changing the day count checks the "Every" row and leaves "Every weekday".
    selectsRow(dailyDays_, dailyEvery_);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(row({dailyEvery_, dailyDays_, new QLabel(QStringLiteral("day(s)"), page)}));
    layout->addLayout(row({dailyWeekday_}));
    layout->addStretch();
    return page;
}

QWidget* RecurrenceDialog::buildWeeklyPage() {
    auto* page = new QWidget(pages_);
    weeklyWeeks_ = spinBox(kMaxWeeklyPeriodicity, QStringLiteral("spnWeeklyWeeks"), page);
    auto* recur = new QLabel(QStringLiteral("Re&cur every"), page);
    recur->setBuddy(weeklyWeeks_);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(row({recur, weeklyWeeks_, new QLabel(QStringLiteral("week(s) on:"), page)}));
    auto* days = new QGridLayout;
    // Boxes are laid out in the locale's order, four to a row, but stored in weekDays_ at the Qt
    // day number minus one, so showChoice and choice need not know the order.
    const std::array<int, 7> order = daysInLocaleOrder();
    for (int i = 0; i < 7; ++i) {
        const int day = order[size_t(i)];
        auto* box = new QCheckBox(QLocale().dayName(day), page);
        // Object names use C-locale day names, as "chkMonday", so they stay the same in any
        // language.
        box->setObjectName(QStringLiteral("chk") + QLocale::c().dayName(day));
        weekDays_[size_t(day - 1)] = box;
        days->addWidget(box, i / 4, i % 4);
    }
    layout->addLayout(days);
    layout->addStretch();
    return page;
}

QWidget* RecurrenceDialog::buildMonthlyPage() {
    auto* page = new QWidget(pages_);
    monthlyDayRow_ = radioButton(QStringLiteral("D&ay"), QStringLiteral("radMonthlyDay"), page);
    monthlyDay_ = spinBox(31, QStringLiteral("spnMonthlyDay"), page);
    monthlyMonths_ = spinBox(kMaxMonthlyPeriodicity, QStringLiteral("spnMonthlyMonths"), page);
    monthlyDayTypeRow_ =
        radioButton(QStringLiteral("T&he"), QStringLiteral("radMonthlyDayType"), page);
    monthlyOrdinal_ = comboBox(QStringLiteral("cmbMonthlyOrdinal"), page);
    monthlyDayType_ = comboBox(QStringLiteral("cmbMonthlyDayType"), page);
    monthlyDayTypeMonths_ =
        spinBox(kMaxMonthlyPeriodicity, QStringLiteral("spnMonthlyDayTypeMonths"), page);
    // Each item's data is the value that choice reads back through currentData and that showChoice
    // finds through selectData.
    fillOrdinals(monthlyOrdinal_);
    fillDayTypes(monthlyDayType_);
    // Editing any control of a row checks that row's radio button.
    selectsRow(monthlyDay_, monthlyDayRow_);
    selectsRow(monthlyMonths_, monthlyDayRow_);
    selectsRow(monthlyOrdinal_, monthlyDayTypeRow_);
    selectsRow(monthlyDayType_, monthlyDayTypeRow_);
    selectsRow(monthlyDayTypeMonths_, monthlyDayTypeRow_);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(
        row({monthlyDayRow_, monthlyDay_, new QLabel(QStringLiteral("of every"), page),
             monthlyMonths_, new QLabel(QStringLiteral("month(s)"), page)}));
    layout->addLayout(row({monthlyDayTypeRow_, monthlyOrdinal_, monthlyDayType_,
                           new QLabel(QStringLiteral("of every"), page), monthlyDayTypeMonths_,
                           new QLabel(QStringLiteral("month(s)"), page)}));
    layout->addStretch();
    return page;
}

QWidget* RecurrenceDialog::buildYearlyPage() {
    auto* page = new QWidget(pages_);
    yearlyDayRow_ = radioButton(QStringLiteral("E&very"), QStringLiteral("radYearlyDay"), page);
    yearlyMonth_ = comboBox(QStringLiteral("cmbYearlyMonth"), page);
    yearlyDay_ = spinBox(31, QStringLiteral("spnYearlyDay"), page);
    yearlyDayTypeRow_ =
        radioButton(QStringLiteral("T&he"), QStringLiteral("radYearlyDayType"), page);
    yearlyOrdinal_ = comboBox(QStringLiteral("cmbYearlyOrdinal"), page);
    yearlyDayType_ = comboBox(QStringLiteral("cmbYearlyDayType"), page);
    yearlyDayTypeMonth_ = comboBox(QStringLiteral("cmbYearlyDayTypeMonth"), page);
    yearlyYears_ = spinBox(kMaxYearPeriodicity, QStringLiteral("spnYearlyYears"), page);
    // Both month boxes carry 1 to 12 as data, so the day row and the day-type row each keep their
    // own month.
    fillMonths(yearlyMonth_);
    fillOrdinals(yearlyOrdinal_);
    fillDayTypes(yearlyDayType_);
    fillMonths(yearlyDayTypeMonth_);
    selectsRow(yearlyMonth_, yearlyDayRow_);
    selectsRow(yearlyDay_, yearlyDayRow_);
    selectsRow(yearlyOrdinal_, yearlyDayTypeRow_);
    selectsRow(yearlyDayType_, yearlyDayTypeRow_);
    selectsRow(yearlyDayTypeMonth_, yearlyDayTypeRow_);
    auto* recur = new QLabel(QStringLiteral("Re&cur every"), page);
    recur->setBuddy(yearlyYears_);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(row({yearlyDayRow_, yearlyMonth_, yearlyDay_}));
    layout->addLayout(row({yearlyDayTypeRow_, yearlyOrdinal_, yearlyDayType_,
                           new QLabel(QStringLiteral("of"), page), yearlyDayTypeMonth_}));
    layout->addLayout(row({recur, yearlyYears_, new QLabel(QStringLiteral("year(s)"), page)}));
    layout->addStretch();
    return page;
}

QWidget* RecurrenceDialog::buildRange() {
    auto* range = new QGroupBox(QStringLiteral("Range of recurrence"), this);
    start_ = dateEdit(QStringLiteral("deStart"), range);
    auto* startLabel = new QLabel(QStringLiteral("&Start:"), range);
    startLabel->setBuddy(start_);
    noEnd_ = radioButton(QStringLiteral("&No end date"), QStringLiteral("radNoEnd"), range);
    endAfter_ = radioButton(QStringLiteral("End a&fter:"), QStringLiteral("radEndAfter"), range);
    count_ = spinBox(kMaxCount, QStringLiteral("spnEndAfter"), range);
    // A count of 0 is taken and refused with the others, not replaced by the previous count.
    count_->setMinimum(0);
    endBy_ = radioButton(QStringLiteral("End &by:"), QStringLiteral("radEndBy"), range);
    until_ = dateEdit(QStringLiteral("deEndBy"), range);
    selectsRow(count_, endAfter_);
    selectsRow(until_, endBy_);
    auto* layout = new QGridLayout(range);
    layout->addWidget(startLabel, 0, 0);
    layout->addWidget(start_, 0, 1);
    // A fixed 12-pixel gap between the start column and the end choices.
    layout->setColumnMinimumWidth(2, 12);
    layout->addLayout(row({noEnd_}), 0, 3);
    layout->addLayout(row({endAfter_, count_, new QLabel(QStringLiteral("occurrences"), range)}), 1,
                      3);
    layout->addLayout(row({endBy_, until_}), 2, 3);
    layout->setColumnStretch(3, 1);
    return range;
}

void RecurrenceDialog::fillDayTypes(QComboBox* box) const {
    // The list has no cxdtDay item, and selectData falls back to the first item, "day", for a
    // value it lacks.
    box->addItem(QStringLiteral("day"), int(TcxDayType::cxdtEveryDay));
    box->addItem(QStringLiteral("weekday"), int(TcxDayType::cxdtWeekDay));
    box->addItem(QStringLiteral("weekend day"), int(TcxDayType::cxdtWeekEndDay));
    for (const int day : daysInLocaleOrder())
        box->addItem(QLocale().dayName(day), int(TcxDayType::cxdtSunday) + day % 7);
}

void RecurrenceDialog::fillOrdinals(QComboBox* box) const {
    const std::array<QString, kLastDayNumber> ordinals = {
        QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
        QStringLiteral("fourth"), QStringLiteral("last")};
    for (int i = 0; i < kLastDayNumber; ++i)
        box->addItem(ordinals[size_t(i)], i + 1);
}

void RecurrenceDialog::fillMonths(QComboBox* box) const {
    for (int month = 1; month <= 12; ++month)
        box->addItem(QLocale().standaloneMonthName(month), month);
}

// valueChanged also fires on setValue, so showing_ keeps showChoice from checking rows while it
// fills the boxes.
void RecurrenceDialog::selectsRow(QSpinBox* spin, QRadioButton* row) {
    connect(spin, &QSpinBox::valueChanged, row, [this, row] {
        if (!showing_)
            row->setChecked(true);
    });
}

void RecurrenceDialog::selectsRow(QComboBox* box, QRadioButton* row) {
    // activated fires only on a user's choice, never on setCurrentIndex, so this reaction needs no
    // showing_ check.
    connect(box, &QComboBox::activated, row, [row] { row->setChecked(true); });
}

void RecurrenceDialog::selectsRow(QDateEdit* edit, QRadioButton* row) {
    // dateChanged fires on setDate too, hence the same guard as for spin boxes.
    connect(edit, &QDateEdit::dateChanged, row, [this, row] {
        if (!showing_)
            row->setChecked(true);
    });
}

void RecurrenceDialog::showChoice(const RecurrenceChoice& c) {
    // While showing_ is set, updatePreview returns at once and the row reactions do nothing, so
    // filling the widgets yields one preview at the end instead of one per value.
    showing_ = true;
    dailyDays_->setValue(c.dailyDays);
    weeklyWeeks_->setValue(c.weeklyWeeks);
    for (int day = 1; day <= 7; ++day)
        weekDays_[size_t(day - 1)]->setChecked(c.weeklyDays.testFlag(weekDayOf(day)));
    monthlyDay_->setValue(c.monthly.day);
    monthlyMonths_->setValue(c.monthlyMonths);
    selectData(monthlyOrdinal_, c.monthly.ordinal);
    selectData(monthlyDayType_, int(c.monthly.dayType));
    monthlyDayTypeMonths_->setValue(c.monthlyDayTypeMonths);
    selectData(yearlyMonth_, c.yearlyMonth);
    yearlyDay_->setValue(c.yearly.day);
    selectData(yearlyOrdinal_, c.yearly.ordinal);
    selectData(yearlyDayType_, int(c.yearly.dayType));
    selectData(yearlyDayTypeMonth_, c.yearlyDayTypeMonth);
    yearlyYears_->setValue(c.yearlyYears);
    start_->setDate(c.start);
    count_->setValue(c.count);
    until_->setDate(c.until);

    (c.dailyEveryWeekday ? dailyWeekday_ : dailyEvery_)->setChecked(true);
    (c.monthly.byDayType ? monthlyDayTypeRow_ : monthlyDayRow_)->setChecked(true);
    (c.yearly.byDayType ? yearlyDayTypeRow_ : yearlyDayRow_)->setChecked(true);
    switch (c.end) {
        case RecurrenceChoice::End::Never:
            noEnd_->setChecked(true);
            break;
        case RecurrenceChoice::End::AfterCount:
            endAfter_->setChecked(true);
            break;
        case RecurrenceChoice::End::ByDate:
            endBy_->setChecked(true);
            break;
    }
    // The page follows through the idToggled connection, which showing_ does not silence.
    kinds_[size_t(c.kind)]->setChecked(true);
    showing_ = false;
    updatePreview();
}

RecurrenceChoice RecurrenceDialog::choice() const {
    RecurrenceChoice c;
    // checkedId is -1 when no kind is checked, and the clamp reads that as the first kind.
    c.kind = TcxRecurrence(std::max(0, kindGroup_->checkedId()));
    c.dailyEveryWeekday = dailyWeekday_->isChecked();
    c.dailyDays = dailyDays_->value();
    c.weeklyWeeks = weeklyWeeks_->value();
    for (int day = 1; day <= 7; ++day) {
        if (weekDays_[size_t(day - 1)]->isChecked())
            c.weeklyDays |= weekDayOf(day);
    }
    c.monthly.byDayType = monthlyDayTypeRow_->isChecked();
    c.monthly.day = monthlyDay_->value();
    c.monthlyMonths = monthlyMonths_->value();
    c.monthly.ordinal = monthlyOrdinal_->currentData().toInt();
    c.monthly.dayType = TcxDayType(monthlyDayType_->currentData().toInt());
    c.monthlyDayTypeMonths = monthlyDayTypeMonths_->value();
    c.yearly.byDayType = yearlyDayTypeRow_->isChecked();
    c.yearlyMonth = yearlyMonth_->currentData().toInt();
    c.yearly.day = yearlyDay_->value();
    c.yearly.ordinal = yearlyOrdinal_->currentData().toInt();
    c.yearly.dayType = TcxDayType(yearlyDayType_->currentData().toInt());
    c.yearlyDayTypeMonth = yearlyDayTypeMonth_->currentData().toInt();
    c.yearlyYears = yearlyYears_->value();
    c.start = start_->date();
    // With no end button checked, the choice has no end.
    c.end = endBy_->isChecked()      ? RecurrenceChoice::End::ByDate
            : endAfter_->isChecked() ? RecurrenceChoice::End::AfterCount
                                     : RecurrenceChoice::End::Never;
    // count and until are read even when their end is not chosen, so switching the end loses
    // neither.
    c.count = count_->value();
    c.until = until_->date();
    return c;
}

void RecurrenceDialog::updatePreview() {
    if (showing_)
        return;
    ui::reportErrors([this] {
        // The list is cleared first, so a refused or failing choice leaves none of the earlier
        // choice's dates.
        preview_->clear();
        const RecurrenceChoice c = choice();
        const QString problem = c.problem(original_, eventStartWall_);
        // A problem replaces the description and leaves the list empty. toInfo is reached only for
        // choices without a problem, since it throws for those that describe no series.
        if (!problem.isEmpty()) {
            description_->setText(problem);
            return;
        }
        const RecurrenceInfo info = c.toInfo(original_, eventStartWall_);
        // Weekdays are listed from the locale's first day, matching the order of the check boxes.
        description_->setText(recurrenceDescription(info, QLocale().firstDayOfWeek()));
        const OccurrenceCalculator calculator(info, eventStartWall_, eventFinishWall_);
        const QLocale locale;
        // Times show only when the event does not start at midnight: a start at 9:30 leaves a
        // remainder of 34,200,000 ms, while a start at 0:00 leaves none.
        const bool timed = eventStartWall_ % kMsecsPerDay != 0;
        for (int index = 0; index < kPreviewCount; ++index) {
            const std::optional<Occurrence> occurrence = calculator.occurrence(index);
            // A series that ends sooner lists fewer than kPreviewCount dates.
            if (!occurrence)
                break;
            // Dates use the locale's long format, unlike the fixed English description above them.
            QString text = locale.toString(occurrence->start.date(), QLocale::LongFormat);
            if (timed)
                text += QStringLiteral(", ") +
                        locale.toString(occurrence->start.time(), QLocale::ShortFormat);
            auto* item = new QListWidgetItem(text, preview_);
            // Each item keeps its start as wall milliseconds under Qt::UserRole.
            item->setData(Qt::UserRole, wallMsecs(occurrence->start));
        }
    });
}

// Runs the same checks as the preview; a problem is shown as a warning, and the dialog stays open
// with the user's values.
void RecurrenceDialog::accept() {
    ui::reportErrors([this] {
        const RecurrenceChoice c = choice();
        const QString problem = c.problem(original_, eventStartWall_);
        if (!problem.isEmpty()) {
            ui::PromptService::warning(problem);
            return;
        }
        result_ = c.toInfo(original_, eventStartWall_);
        removed_ = false;
        QDialog::accept();
    });
}

// Closes by accept with an empty result; removed_ is what tells a removal apart from an edited
// rule.
void RecurrenceDialog::removeRecurrence() {
    removed_ = true;
    result_ = RecurrenceInfo{};
    QDialog::accept();
}

}  // namespace scheduler
