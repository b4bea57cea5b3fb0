// The shared label colours over real databases: the scheduler's list rebuilt from the table or
// the table filled from the list, and the captions dialog writing only what the user changed.
#include "tests/security/securityfixture.h"

#include "platform/db/dataset.h"
#include "platform/scheduler/eventlabels.h"
#include "platform/ui/promptservice.h"
#include "schedule/dlgeditlabels.h"
#include "schedule/labelcolors.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using scheduler::EventLabel;
using scheduler::EventLabels;
using securitytest::SecurityFixture;

namespace {

db::Provider backend() {
    return testsupport::selectedBackends().constFirst();
}

// Colours as stored (red in the low byte): red, green, blue, yellow.
constexpr int kRed = 0x0000ff;
constexpr int kGreen = 0x00ff00;
constexpr int kBlue = 0xff0000;
constexpr int kYellow = 0x00ffff;

// The centre of the pixels of a colour in an image, or (-1, -1) when there are none.
QPoint centreOf(const QImage& image, QColor color) {
    qint64 x = 0;
    qint64 y = 0;
    qint64 n = 0;
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i)
            if ((image.pixel(i, j) & 0xffffff) == (color.rgb() & 0xffffff)) {
                x += i;
                y += j;
                ++n;
            }
    return n == 0 ? QPoint(-1, -1) : QPoint(int(x / n), int(y / n));
}

}  // namespace

class TestLabelColors : public QObject {
    Q_OBJECT

    std::unique_ptr<SecurityFixture> fx;
    std::unique_ptr<ui::PromptService::ScopedHandler> prompts;
    QStringList shown;

    void addLabel(int color, const QString& caption) {
        fx->seed->execute(
            u"INSERT INTO %1 (%2, %3) VALUES (:c, :l)"_s.arg(
                fx->quoted(u"LabelColor"_s), fx->column(u"Color"_s), fx->column(u"Label"_s)),
            {{u":c"_s, color}, {u":l"_s, caption}});
    }
    void setStoredCaption(int color, const QString& caption) {
        fx->seed->execute(
            u"UPDATE %1 SET %2 = :l WHERE %3 = :c"_s.arg(
                fx->quoted(u"LabelColor"_s), fx->column(u"Label"_s), fx->column(u"Color"_s)),
            {{u":c"_s, color}, {u":l"_s, caption}});
    }
    // The stored labels in table order.
    QList<EventLabel> stored() {
        QSqlQuery q(fx->seed->database());
        q.exec(u"SELECT %1, %2 FROM %3 ORDER BY %4"_s.arg(
            fx->column(u"Color"_s), fx->column(u"Label"_s), fx->quoted(u"VW_LabelColor"_s),
            fx->column(u"LabelColorId"_s)));
        QList<EventLabel> rows;
        while (q.next())
            rows.append({q.value(0).toInt(), q.value(1).toString()});
        return rows;
    }
    // The labels dataset of the data module, read after the rows above were written.
    db::DataSet& labels() {
        TfrmDM& dm = fx->dataModule();
        dm.ReopenDataSet(dm.adsLabelColors);
        return *dm.adsLabelColors;
    }
    void fourLabels() {
        addLabel(kRed, u"Urgent"_s);
        addLabel(kGreen, u"Calm"_s);
        addLabel(kBlue, u"Travel"_s);
        addLabel(kYellow, u"Call"_s);
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<SecurityFixture>(backend());
        shown.clear();
        prompts = std::make_unique<ui::PromptService::ScopedHandler>([this](const ui::Prompt& p) {
            shown << p.text;
            return ui::PromptButton::Ok;
        });
    }
    void cleanup() {
        prompts.reset();
        fx.reset();
    }

    void emptyTableTakesTheList() {
        EventLabels list;
        const QList<EventLabel> defaults = EventLabels::defaultLabels();
        QCOMPARE(defaults.size(), 11);
        labelcolors::ApplyLabelColors(labels(), list);
        QCOMPARE(stored(), defaults.mid(1));
        QCOMPARE(list.labels(), defaults);
    }

    void listFollowsTheTable() {
        addLabel(kBlue, u"Travel"_s);
        addLabel(kRed, u"Urgent"_s);
        addLabel(kGreen, u"Calm"_s);
        EventLabels list;
        labelcolors::ApplyLabelColors(labels(), list);
        const QList<EventLabel> expected{EventLabels::defaultLabels().first(),
                                         {kBlue, u"Travel"_s},
                                         {kRed, u"Urgent"_s},
                                         {kGreen, u"Calm"_s}};
        QCOMPARE(list.labels(), expected);
        QCOMPARE(stored().size(), 3);
    }

    // Only the changed caption is written, trimmed; a caption another workstation changed
    // meanwhile is not overwritten when the user did not touch it.
    void changedCaptionsOnly() {
        fourLabels();
        db::DataSet& ds = labels();
        setStoredCaption(kGreen, u"Changed elsewhere"_s);
        QCOMPARE(labelcolors::SaveCaptions(ds, u"Label"_s, u"Color"_s, {{kBlue, u"  Journey  "_s}}),
                 0);
        QVERIFY(shown.isEmpty());
        const QList<EventLabel> expected{{kRed, u"Urgent"_s},
                                         {kGreen, u"Changed elsewhere"_s},
                                         {kBlue, u"Journey"_s},
                                         {kYellow, u"Call"_s}};
        QCOMPARE(stored(), expected);
    }

    // A caption changed meanwhile by another workstation keeps that change; the others are
    // written, the user is told once and the dataset holds the current rows again.
    void conflictIsReported() {
        fourLabels();
        db::DataSet& ds = labels();
        setStoredCaption(kRed, u"Theirs"_s);
        QCOMPARE(labelcolors::SaveCaptions(
                     ds, u"Label"_s, u"Color"_s,
                     {{kRed, u"Mine"_s}, {kYellow, u"Phone"_s}, {kGreen, u"Quiet"_s}}),
                 1);
        QCOMPARE(shown, QStringList{u"Some labels have been changed by another user. These "
                                    u"labels could not be saved."_s});
        const QList<EventLabel> expected{
            {kRed, u"Theirs"_s}, {kGreen, u"Quiet"_s}, {kBlue, u"Travel"_s}, {kYellow, u"Phone"_s}};
        QCOMPARE(stored(), expected);
        QVERIFY(ds.locate(u"Color"_s, kRed));
        QCOMPARE(ds.fieldByName(u"Label"_s).asString(), u"Theirs"_s);
        QCOMPARE(ds.state(), db::DataSetState::Browse);
    }

    // A label removed elsewhere comes back with its colour and the new caption.
    void removedLabelComesBackWithItsColor() {
        fourLabels();
        db::DataSet& ds = labels();
        fx->seed->execute(u"DELETE FROM %1 WHERE %2 = :c"_s.arg(fx->quoted(u"LabelColor"_s),
                                                                fx->column(u"Color"_s)),
                          {{u":c"_s, kBlue}});
        ds.close();
        ds.open();
        QCOMPARE(labelcolors::SaveCaptions(ds, u"Label"_s, u"Color"_s, {{kBlue, u"Trip"_s}}), 0);
        QCOMPARE(stored().last(), (EventLabel{kBlue, u"Trip"_s}));
    }

    void dialog_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    // The dialog as the user sees it: one row per label, typed into where the row is shown.
    void dialog() {
        QFETCH(bool, ok);
        fourLabels();
        TdlgEditLabels dialog(nullptr, u"Label"_s, u"Color"_s, &labels());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(300, 4 * 28 + 42 + 14));
        QCOMPARE(dialog.windowTitle(), u"Edit Labels"_s);

        const QImage shot = dialog.grab().toImage();
        const QPoint blue = centreOf(shot, scheduler::colorFromValue(kBlue));
        QVERIFY(blue.x() >= 0);
        // The caption box is to the right of its swatch.
        const QPoint inEdit = blue + QPoint(100, 0);
        auto* edit = qobject_cast<QLineEdit*>(dialog.childAt(inEdit));
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->text(), u"Travel"_s);
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->mapFrom(&dialog, inEdit));
        edit->selectAll();
        QTest::keyClicks(edit, u"  Journey "_s);
        setStoredCaption(kGreen, u"Changed elsewhere"_s);

        QPushButton* button = ok ? dialog.btnOk : dialog.btnCancel;
        QCOMPARE(button->text(), ok ? u"&Ok"_s : u"&Cancel"_s);
        const QPoint at = button->mapTo(&dialog, button->rect().center());
        QWidget* pressed = dialog.childAt(at);
        QCOMPARE(pressed, button);
        QTest::mouseClick(pressed, Qt::LeftButton, {}, button->rect().center());
        QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        const QList<EventLabel> expected{{kRed, u"Urgent"_s},
                                         {kGreen, u"Changed elsewhere"_s},
                                         {kBlue, ok ? u"Journey"_s : u"Travel"_s},
                                         {kYellow, u"Call"_s}};
        QCOMPARE(stored(), expected);
        QVERIFY(shown.isEmpty());
    }

    void swatch() {
        const QImage image = TdlgEditLabels::MakeColorSwatch(kGreen, 0, 21, 21, 0).toImage();
        QCOMPARE(image.size(), QSize(21, 21));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(image.pixelColor(20, 20), QColor(Qt::black));
        QCOMPARE(image.pixelColor(10, 10), QColor(0, 255, 0));
        QCOMPARE(image.pixelColor(1, 1), QColor(0, 255, 0));
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestLabelColors)
#include "tst_labelcolors.moc"
