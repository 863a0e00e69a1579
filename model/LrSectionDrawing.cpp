// Drawing, painting and preview icons of section layers.

#include "model/LrSectionData.h"

#include "model/MaxLevelsCounter.h"
#include "model/PictData.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// The floor of 1 matters because the loops in draw() and paint() run from 0 up to this number: a
// count of 0 would draw nothing.
int LrSectionData::fusionPasses()
{
    return std::max(1, MaxLevelsCounter::count(*this));
}

// Changes the shared context for the time of the call and puts it back, since whatever is drawn
// next uses the same one. With a shaded mask an opacity of 0.8 becomes 0.4 for the content and is
// 0.8 again for the overlay.
void LrSectionData::draw(DrawContext &context)
{
    const bool shaded = hasCurves() && (selected || context.highlight);
    const double opacity = context.opacity;
    if (shaded)
        context.opacity = opacity / 2;

    if (!fusion_of_templates) {
        const int level = context.level;
        // Level -1 means no pass over levels is running. Set here, it hides an enclosing section's
        // pass from this content, so a section with fusion further down starts passes of its own.
        context.level = -1;
        LrWorkingData::draw(context);
        context.level = level;
    } else if (context.level >= 0) {
        // An enclosing section with fusion is passing over its levels already.
        LrWorkingData::draw(context);
    } else {
        const int passes = fusionPasses();
        for (int level = 0; level < passes; ++level) {
            // With three passes the whole content is drawn at levels 0, 1 and 2 in turn, later
            // levels over earlier ones.
            context.level = level;
            LrWorkingData::draw(context);
        }
        context.level = -1;
    }

    context.opacity = opacity;
    if (context.maskOverlay && shaded && context.painter)
        drawMaskOverlay(*context.painter, context);
}

void LrSectionData::drawMaskOverlay(QPainter &painter, const DrawContext &context)
{
    QPainterPath path;
    QRectF area;
    for (const vxGraphics &curve : qAsConst(maskCurves)) {
        if (!curve)
            continue;
        // Curves are no children of the group, so they are brought up to date here, before their
        // outline and bounds are read.
        updateObject(curve);
        postUpdateObject(curve);
        const auto *base = curve.as<GraphicsBaseData>();
        path.addPath(base->transform().map(base->outlinePath()));
        area |= base->transform().mapRect(base->boundingRect());
    }
    const vxGraphics picture = sourcePict(true);
    // The rectangle has to enclose the curves as well as the picture. A point in the rectangle is
    // crossed once and shaded, inside a curve twice and clear; in a part of a curve outside the
    // rectangle it would be reversed.
    area |= picture ? picture.as<GraphicsBaseData>()->boundingRect() : boundingRect();
    // Odd-even: the area outside the curves is shaded, inside them it stays clear.
    path.addRect(area);

    painter.save();
    painter.setOpacity(context.opacity);
    painter.setRenderHint(QPainter::Antialiasing); // Qt 5.15 ignores the high-quality hint
    QColor shade = context.overlayColor;
    shade.setAlpha(32);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawPath(path);
    QPen outline(context.overlayColor, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen stays one pixel wide at any zoom.
    outline.setCosmetic(true);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void LrSectionData::paint(QPainter &painter, const PaintContext &context)
{
    if (!fusion_of_templates || context.previewMode || context.level >= 0) {
        LrWorkingData::paint(painter, context);
        return;
    }
    // The caller's context is const, so the passes get one of their own. Fields not copied here
    // keep their defaults; a new field that the content depends on has to be added to this list.
    PaintContext levelContext;
    levelContext.fitStrokeOutlines = context.fitStrokeOutlines;
    levelContext.makeMissingIcon = context.makeMissingIcon;
    levelContext.scale = context.scale;
    // An export painting through the levels still must not be cancelled.
    levelContext.ignoreCancel = context.ignoreCancel;
    const int passes = fusionPasses();
    for (int level = 0; level < passes; ++level) {
        levelContext.level = level;
        LrWorkingData::paint(painter, levelContext);
    }
}

bool LrSectionData::previewIcon(vxGraphics &icon, const PaintContext &context)
{
    const QRectF bounds = boundingRect();
    // Written as a negation so that a NaN size is refused too.
    if (!(bounds.width() > 0 && bounds.height() > 0))
        return false;
    const QSize size = previewIconSize(bounds, context.previewSize);
    QTransform toIcon;
    if (size.isEmpty() ||
        !QTransform::quadToQuad(rectCorners(bounds), rectCorners(QRectF(QPointF(), size)), toIcon))
        return false;
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    image.fill(context.fillColor);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool drawn = false;
    for (const vxGraphics &child : qAsConst(children)) {
        if (!child)
            continue;
        auto *base = child.as<GraphicsBaseData>();
        vxGraphics childIcon;
        if (!base->previewIcon(childIcon, context) || !childIcon)
            continue;
        // The child's box goes to section coordinates and then to the icon. With bounds of 200 ×
        // 100 at the origin and an icon of 64 × 32, a child at (100, 50) sized 50 × 50 lands at
        // (32, 16) sized 16 × 16. A rotated child fills its upright bounding box.
        const QRectF target = toIcon.mapRect(base->transform().mapRect(base->boundingRect()));
        painter.drawImage(target, PictData::image(childIcon));
        drawn = true;
    }
    // The painter must let go of the image before it is handed on. `icon` is set only when at
    // least one child gave an icon.
    painter.end();
    if (!drawn)
        return false;
    icon = BigPictData::create(image, 1.0, 1.0);
    return true;
}
