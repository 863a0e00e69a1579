#pragma once

#include "model/ObjStreamReader.h"
#include "tests/templates/FormulaKindsFixture.h"

#include <QBuffer>
#include <QPointF>
#include <QVector>

#include <cstring>

// Groups of curves as an older stream holds them inside a template's record, for the kinds whose
// record carries such a group (the halftone's cell shapes, the free template's drawn curves).
namespace streamcurves {

// A class number the reader has no name for reads as a plain group.
constexpr qint32 GroupClass = 40;
// Named by the class table of an earlier file (nameCurveClasses below).
constexpr qint32 LineClass = 41;
constexpr qint32 NodeClass = 42;

// One curve as an older stream holds it: a curve record of corner nodes.
struct StreamCurve
{
    QVector<QPointF> corners;
    bool closed;
    qint32 pen; // 0xRRGGBB
};

inline void float32(formulakinds::StreamBytes &s, float v)
{
    quint32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    s.int32(qint32(bits));
}

// A file holding no objects, only the class table that names the curve and node classes: the
// readers made after it know those class numbers, as they do after reading an older project.
inline QByteArray classTable()
{
    formulakinds::StreamBytes s;
    s.bytes = QByteArray("ACSTREAM");
    s.int32(0);
    s.int32(0); // where the table starts, set below
    QByteArray header(88, '\0');
    const QByteArray version("VS104002");
    header[25] = char(version.size());
    header.replace(26, version.size(), version);
    s.bytes.append(header);
    const qint32 offset = s.bytes.size();
    std::memcpy(s.bytes.data() + 12, &offset, 4);
    const std::pair<QByteArray, qint32> table[] = {{"TLine", LineClass}, {"TNodeXY", NodeClass}};
    s.int32(2);
    for (const auto &entry : table) {
        s.byte(quint8(entry.first.size()));
        s.bytes.append(entry.first);
        s.int32(entry.second);
    }
    return s.bytes;
}

// Reads the class table; true when it was read.
inline bool nameCurveClasses()
{
    QByteArray bytes = classTable();
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    ObjStreamReader reader(&buffer);
    return reader.readHeader();
}

// A new group object holding the curves.
inline void groupOfCurves(formulakinds::StreamBytes &s, const QVector<StreamCurve> &curves)
{
    s.int32(GroupClass);
    s.int32(-1); // a new object
    s.int32(curves.size());
    for (const StreamCurve &curve : curves) {
        s.int32(LineClass);
        s.int32(-1);
        for (int i = 0; i < 6; ++i)
            s.real(i == 5 ? 0.25 : 0.0); // the last is the line width
        s.int32(curve.pen);
        s.byte(0);  // no width function
        s.int32(0); // none follows
        s.byte(curve.closed ? 1 : 0);
        s.int32(curve.corners.size());
        for (const QPointF &p : curve.corners) {
            s.int32(NodeClass);
            s.int32(-2); // a node record read in place
            s.byte(0);
            float32(s, float(p.x()));
            float32(s, float(p.y()));
        }
    }
}

} // namespace streamcurves
