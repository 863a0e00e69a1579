#pragma once

#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

#include <mutex>

// Objects for the drawing and painting tests: they paint known content and record what the
// painting and drawing operations hand them.

// Paints filled rectangles in its own coordinates and keeps every paint context it got.
class PaintedRects : public GraphicsBaseData
{
public:
    struct Fill
    {
        QRectF rect;
        QColor color;
    };

    static vxGraphics create(const QVector<Fill> &fills)
    {
        auto *object = new PaintedRects;
        object->fills = fills;
        return vxGraphics(object);
    }
    static PaintedRects *of(const vxGraphics &object) { return object.as<PaintedRects>(); }

    QRectF boundingRect() const override
    {
        QRectF bounds;
        for (const Fill &fill : fills)
            bounds |= fill.rect;
        return bounds;
    }
    // Large exports paint in bands on several threads at once: the records are kept under a lock.
    void paint(QPainter &painter, const PaintContext &context) override
    {
        {
            const std::lock_guard<std::mutex> lock(recording);
            contexts.append(context);
            transforms.append(painter.transform());
        }
        for (const Fill &fill : qAsConst(fills))
            painter.fillRect(fill.rect, fill.color);
    }

    QVector<Fill> fills;
    QVector<PaintContext> contexts;
    QVector<QTransform> transforms;
    std::mutex recording;
};

// Stands for a strokes group (or free mesh: the family code is what counts): its children are its
// templates. It records the level and opacity of every draw and the level of every paint.
class RecordingStrokesGroup : public GraphicsGroupData
{
public:
    static vxGraphics create(int templates, quint32 code = ClassIds::StrokesGroup)
    {
        auto *group = new RecordingStrokesGroup;
        const vxGraphics handle(group);
        group->code = code;
        for (int i = 0; i < templates; ++i)
            group->appendChild(vxGraphics(new GraphicsBaseData));
        return handle;
    }
    static RecordingStrokesGroup *of(const vxGraphics &object)
    {
        return object.as<RecordingStrokesGroup>();
    }

    quint32 classId() const override { return code; }
    QRectF boundingRect() const override { return QRectF(0, 0, 10, 10); }
    void draw(DrawContext &context) override
    {
        drawLevels.append(context.level);
        drawOpacities.append(context.opacity);
    }
    // Under a lock, as PaintedRects: an export may paint it in bands on several threads.
    void paint(QPainter &, const PaintContext &context) override
    {
        const std::lock_guard<std::mutex> lock(recording);
        paintContexts.append(context);
    }

    QVector<int> paintLevels() const
    {
        QVector<int> levels;
        for (const PaintContext &context : paintContexts)
            levels.append(context.level);
        return levels;
    }

    quint32 code = ClassIds::StrokesGroup;
    std::mutex recording;
    QVector<int> drawLevels;
    QVector<double> drawOpacities;
    QVector<PaintContext> paintContexts;
};

// A closed mask outline with a known shape, standing for a mask curve. It counts the update
// phases it went through.
class OutlineShape : public GraphicsBaseData
{
public:
    static vxGraphics create(const QPainterPath &path)
    {
        auto *shape = new OutlineShape;
        shape->path = path;
        return vxGraphics(shape);
    }
    static OutlineShape *of(const vxGraphics &object) { return object.as<OutlineShape>(); }

    QRectF boundingRect() const override { return path.boundingRect(); }
    QPainterPath outlinePath() const override { return path; }
    bool update() override
    {
        ++updates;
        return GraphicsBaseData::update();
    }
    void postUpdate() override { ++postUpdates; }

    QPainterPath path;
    int updates = 0;
    int postUpdates = 0;
};
