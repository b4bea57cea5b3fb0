#pragma once

#include <QDialog>
#include <QPixmap>

class QFrame;
class QPushButton;
class QWidget;

namespace db {
class DataSet;
}

// "Edit Labels": one row per label with its colour and caption; OK writes the captions the user
// changed. Colours are fixed and labels are neither added nor removed here.
class TdlgEditLabels : public QDialog {
    Q_OBJECT
public:
    // Reads the labels from `dataSet` (opened if needed, not owned).
    TdlgEditLabels(QWidget* owner, const QString& textFieldName, const QString& keyFieldName,
                   db::DataSet* dataSet);

    // A bitmap of (right - left) by (bottom - top) pixels in the colour, framed in black.
    static QPixmap MakeColorSwatch(int color, int left, int bottom, int right, int top);

    // Row layout, in pixels.
    static constexpr int kRowHeight = 28;
    static constexpr int kBottomHeight = 42;

    QWidget* pnlTop;
    QFrame* pnlBottom;
    QFrame* Bevel1;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void btnOkClick();

    db::DataSet* labelsDataSet;
    QString keyFieldName;
    QString textFieldName;
};
