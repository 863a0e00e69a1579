#include "presets/WizardImagePreviewForm.h"

#include "model/GeometryFunctions.h"

#include "ui_WizardImagePreviewForm.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

WizardImagePreviewForm::WizardImagePreviewForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::WizardImagePreviewForm)
{
    ui->setupUi(this);
}

WizardImagePreviewForm::~WizardImagePreviewForm()
{
    delete ui;
}

void WizardImagePreviewForm::setImage(const QImage &image)
{
    shown = image;
    scaled = QImage();
    repaint();
}

const QImage &WizardImagePreviewForm::scaledFor(const QSize &logical)
{
    const qreal ratio = devicePixelRatioF();
    const QSize device = (QSizeF(logical) * ratio).toSize();
    if (scaled.size() == device && scaledFrom == shown.cacheKey())
        return scaled;
    // A picture many times the target is first thinned to twice its size, so that the smoothing
    // reads a few pixels per target pixel instead of every pixel of the picture.
    QImage reduced = shown;
    if (shown.width() > 4 * device.width() && shown.height() > 4 * device.height())
        reduced = shown.scaled(device * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled = reduced.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    scaledFrom = shown.cacheKey();
    return scaled;
}

QRect WizardImagePreviewForm::imageRect(const QSize &widget, const QSize &image)
{
    if (image.isEmpty())
        return QRect();
    const int margin = std::min(widget.width(), widget.height()) / 25;
    const QRect area = QRect(QPoint(0, 0), widget).adjusted(margin, margin, -margin, -margin);
    return fitRect(QRectF(QPointF(0, 0), QSizeF(image)), QRectF(area)).toRect();
}

void WizardImagePreviewForm::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    emit selectImage();
}

void WizardImagePreviewForm::paintEvent(QPaintEvent *)
{
    // An empty picture has no shape to fit; the wizard's drop hints cover that state.
    const QRect r = imageRect(size(), shown.size());
    if (r.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::gray, 1, Qt::SolidLine));
    painter.setBrush(QBrush(Qt::gray, Qt::SolidPattern));
    painter.setOpacity(0.2);
    // Roundness 1 in both directions, as a share of the rectangle's size.
    painter.drawRoundedRect(r.translated(4, 4), 1, 1, Qt::RelativeSize);
    painter.drawRoundedRect(r.translated(5, 5).adjusted(0, 0, -2, -2), 1, 1, Qt::RelativeSize);
    painter.drawRoundedRect(r.translated(6, 6).adjusted(0, 0, -4, -4), 1, 1, Qt::RelativeSize);
    painter.setOpacity(1.0);
    painter.drawImage(r.topLeft(), scaledFor(r.size()));
    painter.setPen(QPen(Qt::darkGray, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
}
