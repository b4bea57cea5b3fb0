#include "listviewfiller.h"

#include "common/variants.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>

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
    Fill();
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
    if (!dataSet_->isActive())
        return unreadable;
    const QSize box = listView_->iconSize();
    const db::Field& id = dataSet_->fieldByName(QStringLiteral("ID"));
    const db::Field& name = dataSet_->fieldByName(QStringLiteral("Name"));
    const db::Field* image = dataSet_->findField(QStringLiteral("Image"));
    const int count = dataSet_->recordCount();
    for (int row = 0; row < count; ++row) {
        auto* item = new QListWidgetItem(listView_);  // owned by the list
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
