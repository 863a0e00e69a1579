/*
 * Builds a small page and renders it within the constructor, so a test can look at finished
 * strokes as soon as the object exists. The picture, the template's settings and the tree are all
 * in place before render is called. The page size is in points, and one factor scales both the
 * picture and the render.
 */
#pragma once

#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QImage>

inline constexpr double PageWidth = 595.0;
inline constexpr double PageHeight = 842.0;
inline constexpr double Dpi = 300.0;

// A section holding one plain strokes group whose own 300 dpi picture darkens from the right edge
// of the page to the left, with one horizontal linear template over the whole page.
struct RampPage
{
    RampPage()
    {
        const double factor = Dpi / 72.0;
        QImage image(int(PageWidth * factor), int(PageHeight * factor), QImage::Format_RGB32);
        for (int x = 0; x < image.width(); ++x) {
            // Dividing by width - 1 reaches both ends: at 2479 pixels, x = 0 gives 0 and x = 2478
            // gives 255.
            const int grey = x * 255 / (image.width() - 1);
            const QRgb rgb = qRgb(grey, grey, grey);
            for (int y = 0; y < image.height(); ++y)
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = rgb;
        }
        StrokesGroupData *g = StrokesGroupData::fromHandle(group);
        g->setSourcePicture(PictData::create(image, factor, factor));
        const vxGraphics linear = LinearStrokesTemplateData::create();
        auto *t = LinearStrokesTemplateData::of(linear);
        t->setTemplateRect(QRectF(0, 0, PageWidth, PageHeight));
        t->interval = 0.5 * LinearStrokesTemplateData::PointsPerMm;
        t->angle = 0.0;
        t->base_width = 0.05;
        t->multiplier = 0.45;
        g->appendChild(linear);
        section.as<GraphicsBaseData>()->appendChild(group);

        StrokesRenderContext context;
        context.pixelsPerPoint = factor;
        g->render(context);
    }
    ~RampPage() { section->dispose(); }

    // Both handles are created before the constructor's body runs, which relies on them.
    vxGraphics section = LrSectionData::create();
    vxGraphics group = StrokesGroupData::create();
};
