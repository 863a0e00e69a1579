#pragma once

#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "model/PictData.h"
#include "strokes/PropertyIds.h"

#include <QLineF>

// A template kind for the tests of the passes that combine templates: its base curves are the
// given lines, numbered in order, exactly where they are given (no form), and continuity keeps
// every stroke whole.
class LinesTemplate : public TestTemplate
{
public:
    static vxGraphics create(const QVector<QLineF> &lines)
    {
        auto *t = new LinesTemplate;
        t->lines = lines;
        return vxGraphics(static_cast<StrokesTemplateData *>(t));
    }
    static LinesTemplate *of(const vxGraphics &object)
    {
        return static_cast<LinesTemplate *>(object.as<StrokesTemplateData>());
    }
    GraphicsData *newInstance() const override { return new LinesTemplate; }

    void generateBase(StrokesRenderContext &) override
    {
        auto *group = sourceCurves().as<GraphicsGroupData>();
        group->clear();
        for (int i = 0; i < lines.size(); ++i) {
            const vxGraphics curve =
                CurveData::fromLine(lines.at(i), Qt::black, QColor(0, 0, 0, 0));
            curve.as<CurveData>()->refresh();
            curve.as<CurveData>()->strokeIndex = i;
            group->append(curve);
        }
    }
    void applyContinuity(StrokesRenderContext &, const QVector<vxGraphics> &strokes,
                         QVector<vxGraphics> &out) override
    {
        for (const vxGraphics &stroke : strokes)
            CurveData::setIntervalSet(stroke, 0, makeInterval(0.0, 1.0));
        out = strokes;
    }
    double doubleProperty(quint32 id, double defaultValue) const override
    {
        return id == PropertyIds::Interval ? interval
                                           : TestTemplate::doubleProperty(id, defaultValue);
    }

    QVector<QLineF> lines;
    double interval = 2.83;
};

// `count` parallel lines from `from`, each `step` further on.
inline QVector<QLineF> parallelLines(const QLineF &from, const QPointF &step, int count)
{
    QVector<QLineF> lines;
    for (int i = 0; i < count; ++i)
        lines << from.translated(step * i);
    return lines;
}

// A picture of one grey over (0, 0)-(width, height) points, `perPoint` pixels per point.
inline vxGraphics greyPicture(int grey, double width, double height, double perPoint = 1.0)
{
    QImage image(int(width * perPoint), int(height * perPoint), QImage::Format_RGB32);
    image.fill(qRgb(grey, grey, grey));
    return PictData::create(image, perPoint, perPoint);
}
