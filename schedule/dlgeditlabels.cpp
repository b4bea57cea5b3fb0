/*
 * Builds the label dialog from the rows of a label dataset: one colour swatch and one line edit
 * per row, with the dialog's height derived from the row count. Each edit carries its label's
 * colour in a dynamic property. btnOkClick reads that colour back and hands the modified captions
 * to labelcolors::SaveCaptions.
 */
#include "dlgeditlabels.h"

#include "labelcolors.h"

#include "common/datasetguards.h"
#include "common/variants.h"
#include "platform/db/dataset.h"
#include "platform/scheduler/eventlabels.h"
#include "platform/ui/errorreport.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int kClientWidth = 300;
const char* const kTag = "tag";
}  // namespace

TdlgEditLabels::TdlgEditLabels(QWidget* owner, const QString& textFieldName,
                               const QString& keyFieldName, db::DataSet* dataSet)
    : QDialog(owner),
      pnlTop(new QWidget(this)),
      pnlBottom(new QFrame(this)),
      Bevel1(new QFrame(pnlBottom)),
      btnOk(new QPushButton(QStringLiteral("&Ok"), pnlBottom)),
      btnCancel(new QPushButton(QStringLiteral("&Cancel"), pnlBottom)),
      labelsDataSet(dataSet),
      keyFieldName(keyFieldName),
      textFieldName(textFieldName) {
    setObjectName(QStringLiteral("dlgEditLabels"));
    setWindowTitle(QStringLiteral("Edit Labels"));
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // accept() follows btnOkClick() inside the reportErrors lambda, so a save that throws leaves
    // the dialog open.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        ui::reportErrors([this] {
            btnOkClick();
            accept();
        });
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    int count = 0;
    {
        RaiiDisableControls controls(labelsDataSet);
        if (!labelsDataSet->isActive())
            labelsDataSet->open();
        // count advances with each row and serves as the row index for position and object name.
        for (labelsDataSet->first(); !labelsDataSet->eof(); labelsDataSet->next(), ++count) {
            const int color = VariantToInt(labelsDataSet->fieldByName(keyFieldName).value());
            // Rows start at y = 14 and are 28 pixels apart: the third row (count 2) sits at y =
            // 70.
            const int top = 14 + kRowHeight * count;
            auto* swatch = new QLabel(pnlTop);
            swatch->setGeometry(13, top, 21, 21);
            // Arguments are in (left, bottom, right, top) order, giving a 21 by 21 bitmap.
            swatch->setPixmap(MakeColorSwatch(color, 0, 21, 21, 0));
            auto* edit =
                new QLineEdit(labelsDataSet->fieldByName(textFieldName).asString(), pnlTop);
            edit->setObjectName(QStringLiteral("edit%1").arg(count));
            edit->setGeometry(47, top, 240, 21);
            edit->setMaxLength(100);
            // The colour is the key SaveCaptions finds the row by.
            edit->setProperty(kTag, color);
        }
    }
    // Five labels give 5 * 28 + 42 + 14 = 196 pixels.
    const int height = count * kRowHeight + kBottomHeight + 14;
    setFixedSize(kClientWidth, height);
    pnlTop->setGeometry(0, 0, kClientWidth, height - kBottomHeight);
    pnlBottom->setGeometry(0, height - kBottomHeight, kClientWidth, kBottomHeight);
    Bevel1->setGeometry(0, 0, kClientWidth, 2);
    // Buttons are 75 wide, right-aligned with an 8 pixel margin and 6 pixels between them: Cancel
    // at x = 217, OK at x = 136.
    btnCancel->setGeometry(kClientWidth - 8 - 75, 9, 75, 25);
    btnOk->setGeometry(kClientWidth - 8 - 75 - 6 - 75, 9, 75, 25);
}

QPixmap TdlgEditLabels::MakeColorSwatch(int color, int left, int bottom, int right, int top) {
    QPixmap pixmap(right - left, bottom - top);
    const QColor fill = scheduler::colorFromValue(color);
    // An invalid colour from colorFromValue falls back to white.
    pixmap.fill(fill.isValid() ? fill : QColor(Qt::white));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // Width - 1 and height - 1 keep the one-pixel outline inside the bitmap.
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return pixmap;
}

void TdlgEditLabels::btnOkClick() {
    QList<labelcolors::CaptionEdit> edits;
    // Only the per-row edits are direct children of the top panel. isModified is set only by user
    // edits, so untouched captions are not written.
    for (const QLineEdit* edit : pnlTop->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        if (edit->isModified())
            edits.append({edit->property(kTag).toInt(), edit->text()});
    }
    labelcolors::SaveCaptions(*labelsDataSet, textFieldName, keyFieldName, edits);
}
