/*
 * Shows one pattern as a 64 by 64 thumbnail and reports what the user does with it. setPattern
 * takes in copies of the curves, redraws the thumbnail and then emits patternUpdated; the preview,
 * the mirrored copy and the clipboard all work from that one stored list. The item does not delete
 * itself or deselect its neighbours: it emits signals and leaves both to whoever listens.
 */
#include "app/PatternItem.h"

#include "curves/CurveData.h"
#include "model/vEnvironment.h"
#include "project/vProjectHandler.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// An empty list gives a null rectangle. The cast needs every entry to be a curve, which setPattern
// ensures for the stored list.
QRectF boundsOf(const QVector<vxGraphics> &curves)
{
    QRectF bounds;
    for (const vxGraphics &curve : curves)
        bounds |= curve.as<CurveData>()->boundingRect();
    return bounds;
}

} // namespace

const QString PatternItem::SelectedStyle =
    QStringLiteral("QFrame {  border: 2px solid #A4CDFC;  border-radius: 3px;}");

PatternItem::PatternItem(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PatternItem"));
    preview = new QLabel(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setFixedSize(64, 64);
    preview->setAlignment(Qt::AlignCenter);
    copyButton = new QToolButton(this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    copyButton->setText(tr("Copy"));
    copyButton->setToolTip(tr("Copy the pattern as Illustrator artwork"));
    removeButton = new QToolButton(this);
    removeButton->setObjectName(QStringLiteral("removeButton"));
    removeButton->setText(tr("Remove"));
    removeButton->setToolTip(tr("Remove the pattern"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(copyButton);
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(preview);
    layout->addLayout(buttons);
    // The slots are matched by object name, so both buttons must exist and be named copyButton and
    // removeButton before this call.
    QMetaObject::connectSlotsByName(this);
    showPreview();
}

void PatternItem::setPattern(const QVector<vxGraphics> &list)
{
    curves.clear();
    for (const vxGraphics &curve : list)
        if (isCurve(curve))
            curves << copyCurve(curve);
    showPreview();
    emit patternUpdated(this);
}

void PatternItem::setSelected(bool on)
{
    selected = on;
    setStyleSheet(on ? SelectedStyle : QString());
}

QVector<vxGraphics> PatternItem::mirroredCurves() const
{
    // A pattern between y = 10 and y = 30 gets the offset 40: y = 10 goes to 30, 15 to 25 and 30
    // to 10, so the bounds stay where they were.
    const QRectF bounds = boundsOf(curves);
    // y -> top + bottom - y: the pattern turns over within the band it occupies.
    const QTransform flip(1, 0, 0, -1, 0, bounds.top() + bounds.bottom());
    QVector<vxGraphics> out;
    out.reserve(curves.size());
    for (const vxGraphics &curve : curves) {
        const vxGraphics copy = copyCurve(curve);
        copy.as<CurveData>()->setTransform(flip);
        out << copy;
    }
    return out;
}

void PatternItem::on_removeButton_clicked()
{
    if (QMessageBox::question(this, tr("Remove pattern"), tr("Remove pattern ?"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        emit patternRemove(this);
}

void PatternItem::on_copyButton_clicked()
{
    QClipboard *clipboard = QApplication::clipboard();
    if (!clipboard || curves.isEmpty())
        return;
    const QVector<vxGraphics> flipped = mirroredCurves();
    // The unique_ptr frees the data if no artwork could be made, and the clipboard then keeps its
    // content; on success release() hands ownership to the clipboard.
    auto mime = std::make_unique<QMimeData>();
    if (vProjectHandler::aicbMimeData(*mime, QList<vxGraphics>(flipped.begin(), flipped.end()),
                                      vEnvironment::instance()->glWidget()))
        clipboard->setMimeData(mime.release(), QClipboard::Clipboard);
}

void PatternItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Selected before the signal goes out, so a listener already sees isSelected() as true.
        setSelected(true);
        emit patternSelected(this);
    }
    QFrame::mousePressEvent(event);
}

void PatternItem::showPreview()
{
    const QSize size = preview->size();
    QPixmap picture(size);
    picture.fill(Qt::white);
    const QRectF bounds = boundsOf(curves);
    // A pattern without width or height stays a white square, as the scale below divides by both.
    if (!curves.isEmpty() && bounds.width() > 0 && bounds.height() > 0) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF inner = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(4, 4, -4, -4);
        // The smaller ratio makes the whole pattern fit. The inner area is 56 by 56, so bounds of
        // 112 by 28 give min(0.5, 2) = 0.5 and a drawing of 56 by 14.
        const double scale =
            std::min(inner.width() / bounds.width(), inner.height() / bounds.height());
        // Painter transforms apply to a point in reverse order: the pattern's centre moves to the
        // origin, is scaled there, then lands in the middle of the thumbnail.
        painter.translate(inner.center());
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
        // Width 0 is a cosmetic pen: the line stays one pixel wide whatever the scale.
        painter.setPen(QPen(Qt::black, 0));
        for (const vxGraphics &curve : curves)
            painter.drawPath(curve.as<CurveData>()->path());
    }
    preview->setPixmap(picture);
}
