#pragma once

#include "curves/CurveData.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjStreamReader.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesTemplateData.h"

#include <QBuffer>
#include <QByteArray>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <cmath>
#include <cstring>
#include <limits>

// Shared by the tests of the kinds drawn from a formula: reading the generated curves back in
// template-rect coordinates, a square form, and the bytes of older stream records.
namespace formulakinds {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The source curves end in the unit square; these are their nodes laid back onto `rect`.
// `onCurveOnly` drops the Bezier control points that clipping may add.
inline QVector<QVector<QPointF>> curvesInRect(const StrokesTemplateData &t, const QRectF &rect,
                                              bool onCurveOnly = true)
{
    QVector<QVector<QPointF>> curves;
    const auto *group = t.sourceCurves().as<GraphicsGroupData>();
    if (!group)
        return curves;
    for (const vxGraphics &c : group->childList()) {
        QVector<QPointF> points;
        for (const CurveNode &n : c.as<CurveData>()->nodes) {
            if (onCurveOnly && !n.onCurve())
                continue;
            points.append(QPointF(rect.left() + n.x * rect.width(),
                                  rect.top() + n.y * rect.height()));
        }
        curves.append(points);
    }
    return curves;
}

// The nodes of a curve handed on as consecutive strokes that share their end nodes, joined.
inline QVector<QPointF> joinedStrokes(const StrokesTemplateData &t, const QRectF &rect)
{
    QVector<QPointF> joined;
    for (const auto &stroke : curvesInRect(t, rect, false)) {
        if (!joined.isEmpty() && !stroke.isEmpty())
            joined += stroke.mid(1);
        else
            joined += stroke;
    }
    return joined;
}

inline int sourceCurveCount(const StrokesTemplateData &t)
{
    const auto *group = t.sourceCurves().as<GraphicsGroupData>();
    return group ? group->childCount() : 0;
}

inline qint64 sourceNodeCount(const StrokesTemplateData &t)
{
    qint64 count = 0;
    const auto *group = t.sourceCurves().as<GraphicsGroupData>();
    for (const vxGraphics &c : group->childList())
        count += c.as<CurveData>()->nodes.size();
    return count;
}

// A form whose corners span the rect, as a mesh's rows and columns do.
struct RectForm
{
    explicit RectForm(const QRectF &rect)
    {
        auto edge = [](QPointF from, QPointF to) {
            return CurveData::fromLine(QLineF(from, to), Qt::black, Qt::transparent);
        };
        form.rowEdges = {edge(rect.topLeft(), rect.topRight()),
                         edge(rect.bottomLeft(), rect.bottomRight())};
        form.columnEdges = {edge(rect.topLeft(), rect.bottomLeft()),
                            edge(rect.topRight(), rect.bottomRight())};
        form.rows = form.columns = 1;
    }
    FormCalculator form;
};

// Little-endian stream bytes: doubles in ten-byte slots.
struct StreamBytes
{
    QByteArray bytes;
    void byte(quint8 v) { bytes.append(char(v)); }
    void int32(qint32 v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((quint32(v) >> (8 * i)) & 0xff));
    }
    void real(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            bytes.append(char((bits >> (8 * i)) & 0xff));
        bytes.append(2, '\0');
    }

    // The group part and the base template record as the early versions wrote them: no
    // children, no source curves, no optional block.
    void baseTemplateRecord()
    {
        int32(0);
        bytes.append(2, '\0'); // enbl_dotted, enbl_width
        int32(0);              // color_mode
        int32(0);              // channel_mask
        bytes.append(1, '\0'); // channel_invert
        int32(1);              // channel_mode
        int32(0x123456);       // color
        int32(0);              // uplimit
        bytes.append(3, '\0'); // the three inversions
        real(1.5);             // multiplier
        bytes.append(3, '\0'); // static_stroke, null_in_cut, tails
        for (int i = 0; i < 5; ++i)
            real(0.5); // base width and the four dash lengths
        int32(0);      // white_down_limit
        for (int i = 0; i < 5; ++i)
            real(0.0);         // a skipped double and the template rect
        bytes.append(3, '\0'); // no optional block, two skipped flags
    }

    // The linear family's record.
    void linearRecord(double angle, double interval, double middle, double dispersion)
    {
        real(angle);
        real(interval);
        bytes.append(3, '\1');
        for (int i = 0; i < 6; ++i)
            int32(-7);
        real(middle);
        real(dispersion);
        real(123.0);
    }
};

// Reads `bytes` into the object as one record of an older stream; `atEnd` tells whether the read
// took the record whole.
inline bool readInto(const vxGraphics &object, QByteArray bytes, bool *atEnd = nullptr)
{
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    ObjStreamReader reader(&buffer);
    const bool read = object.as<GraphicsBaseData>()->readStream(reader);
    if (atEnd)
        *atEnd = buffer.atEnd();
    return read;
}

} // namespace formulakinds
