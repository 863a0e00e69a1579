#pragma once

#include "model/GraphicsBaseData.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QVector>

// A set of curves drawn as one shape with a pen, a brush and an opacity: the mask tools show the
// area they edit with it. The shape runs the update phases over its curves as a group does over
// its children, keeps the union of their bounds and caches the sum of their paths until one of
// them changes. Pen, brush and opacity are not stored in files; the curves are.
//
// Used on the GUI thread only (tools and canvas drawing).
class ShapeData : public GraphicsBaseData
{
public:
    ShapeData() = default;
    ~ShapeData() override;

    static vxGraphics create(const QVector<vxGraphics> &curves, const QPen &pen,
                             const QBrush &brush, double opacity);

    quint32 classId() const override { return 0x01002407u; }
    GraphicsData *newInstance() const override { return new ShapeData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    // Only curves are kept of the "curves" group; false without one.
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    QRectF boundingRect() const override { return bounds; }
    void draw(DrawContext &context) override;

    // All curve paths added together, in list order; built again after a curve changed.
    const QPainterPath &path() const;

    const QVector<vxGraphics> &curveList() const { return curves; }
    const QPen &pen() const { return shapePen; }
    const QBrush &brush() const { return shapeBrush; }
    double opacity() const { return shapeOpacity; }

private:
    QVector<vxGraphics> curves;
    QPen shapePen;
    QBrush shapeBrush = Qt::NoBrush;
    double shapeOpacity = 1.0;
    QRectF bounds = QRectF(0, 0, 0, 0);
    mutable QPainterPath cachedPath;
};
