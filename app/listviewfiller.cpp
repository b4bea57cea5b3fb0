#include "listviewfiller.h"

#include "common/variants.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>

#include <algorithm>

namespace {

// The picture at the list's icon size; a null pixmap when the data cannot be decoded.
QPixmap iconPicture(const QByteArray& data, QSize box) {
    QImage image;
    if (!image.loadFromData(data) || image.isNull())
        return {};
    if (image.size() == box)
        return QPixmap::fromImage(image);
    QPixmap scaled(box);
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(ListViewFiller::pictureRect(image.size(), box), image);
    return scaled;
}

}  // namespace

ListViewFiller::ListViewFiller(QListWidget* listView, db::DataSet* dataSet)
    : listView_(listView), dataSet_(dataSet) {
    // One size for all items taken from a sample item would clip pictures to the size of an
    // item without one; the fixed cells keep every item whole.
    listView_->setUniformItemSizes(false);
    iconSizeWatch_ = QObject::connect(listView_, &QAbstractItemView::iconSizeChanged, listView_,
                                      [this] { applyCellSize(); });
    Fill();
}

ListViewFiller::~ListViewFiller() {
    QObject::disconnect(iconSizeWatch_);
}

QSize ListViewFiller::validIconSize(QSize size) {
    const auto side = [](int value) {
        return value <= 0 ? kDefaultIconSide : std::clamp(value, kMinIconSide, kMaxIconSide);
    };
    return {side(size.width()), side(size.height())};
}

void ListViewFiller::applyCellSize() {
    const QSize icon = validIconSize(listView_->iconSize());
    if (icon != listView_->iconSize()) {
        listView_->setIconSize(icon);  // comes back here
        return;
    }
    const QSize cell = cellSize();
    constexpr int kGap = 4;
    listView_->setGridSize(cell + QSize(kGap, kGap));
    for (int row = 0; row < listView_->count(); ++row)
        listView_->item(row)->setSizeHint(cell);
}

QSize ListViewFiller::cellSize() const {
    const QSize icon = listView_->iconSize();
    const QFontMetrics metrics(listView_->font());
    // A name of about twelve characters on one line; longer ones wrap to a second line.
    constexpr int kMargin = 6;
    return {std::max(icon.width(), metrics.averageCharWidth() * 12) + 2 * kMargin,
            icon.height() + 2 * metrics.lineSpacing() + 2 * kMargin};
}

QRect ListViewFiller::pictureRect(QSize picture, QSize box) {
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    const qint64 W = box.width();
    const qint64 H = box.height();
    if (w <= 0 || h <= 0)
        return {};
    const qint64 m = std::min(w * H, h * W);
    const qint64 dw = m / h;
    const qint64 dh = m / w;
    // Right and bottom are exclusive edges, as the rectangle's corners are given.
    return QRect(QPoint(int((W - dw) / 2), int((H - dh) / 2)),
                 QPoint(int((W + dw) / 2) - 1, int((H + dh) / 2) - 1));
}

QStringList ListViewFiller::Fill() {
    QStringList unreadable;
    listView_->setUpdatesEnabled(false);
    const auto updates = qScopeGuard([this] { listView_->setUpdatesEnabled(true); });
    Clear();
    applyCellSize();
    if (!dataSet_->isActive())
        return unreadable;
    const QSize box = listView_->iconSize();
    const QSize cell = cellSize();
    const db::Field& id = dataSet_->fieldByName(QStringLiteral("ID"));
    const db::Field& name = dataSet_->fieldByName(QStringLiteral("Name"));
    const db::Field* image = dataSet_->findField(QStringLiteral("Image"));
    const int count = dataSet_->recordCount();
    for (int row = 0; row < count; ++row) {
        auto* item = new QListWidgetItem(listView_);  // owned by the list
        item->setSizeHint(cell);
        const QString caption = dataSet_->valueAt(row, name).toString();
        item->setText(caption);
        item->setData(kIdRole, VariantToInt(dataSet_->valueAt(row, id)));
        const QVariant data = image != nullptr ? dataSet_->valueAt(row, *image) : QVariant();
        if (data.isNull() || data.toByteArray().isEmpty())
            continue;
        const QPixmap picture = iconPicture(data.toByteArray(), box);
        if (picture.isNull())
            unreadable << caption;
        else
            item->setIcon(QIcon(picture));
    }
    return unreadable;
}

void ListViewFiller::Clear() {
    listView_->clear();
}
