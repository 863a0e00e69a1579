#pragma once

#include "model/GraphicsBaseData.h"
#include "strokes/StrokesTemplateData.h"

#include <QPointF>
#include <QRectF>

#include <vector>

class ObjStreamReader;

// A Hilbert-type curve built by four-way subdivision of a quadrilateral: each quad is replaced
// by four half-size quads centred on its corners, and the leaves, in chain order, give the
// curve four corners each. It lives for one generation of the Peano template and never enters
// a document (it has no type code of its own).
class PeanoData : public GraphicsBaseData
{
public:
    struct Quad
    {
        QPointF corners[4];
        int depth = 0;
        int children[4] = {-1, -1, -1, -1};
        int next = -1; // the next leaf of the chain
    };

    PeanoData();
    ~PeanoData() override;

    // A PeanoData over the rect subdivided `depth` times (at least once).
    static vxGraphics create(const QRectF &rect, int depth);
    static PeanoData *fromHandle(const vxGraphics &object);

    GraphicsData *newInstance() const override;
    QRectF boundingRect() const override;
    void draw(DrawContext &context) override;

    // A new open curve through the corners of every leaf, in chain order, as spline nodes.
    vxGraphics toCurve() const;
    int leafCount() const;
    int firstLeaf() const { return first; }
    const std::vector<Quad> &quads() const { return quadList; }

private:
    // Subdivides the quad at `index` to depth d; answers the first and last leaf of its chain.
    std::pair<int, int> subdivide(int index, int d);

    std::vector<Quad> quadList; // the root first; inner quads own their children by index
    int first = -1;
    mutable QRectF bounds;
    mutable bool boundsKnown = false;
};

// The Peano template: one space-filling stroke over the template rect, with an optional motif
// repeated along it (only older streams set the motif).
//
// Threads: as the linear kind; the PeanoData of a generation belongs to the render thread.
class PeanoStrokesTemplateData : public StrokesTemplateData
{
public:
    static constexpr quint32 Code = 0x01001108u;
    static constexpr quint32 DepthId = 0x11000039u;

    // The depths the panel offers. A lower depth leaves nothing to subdivide, a higher one asks
    // for four times the nodes per step (depth 10 is 262144 nodes).
    static constexpr int MinDepth = 3;
    static constexpr int MaxDepth = 10;
    static constexpr int DefaultDepth = 6;
    // The canvas draws Peano strokes with this many times the vertices per segment.
    static constexpr int SamplingFactor = 8;
    // Nodes the motif may give the stroke; a denser motif is laid on every few more nodes.
    static constexpr qint64 MaxMotifNodes = 2000000;

    PeanoStrokesTemplateData();
    ~PeanoStrokesTemplateData() override;

    static vxGraphics create();
    static PeanoStrokesTemplateData *of(const vxGraphics &object);
    // A depth in the range the generator draws; NaN gives the default.
    static int clampDepth(double depth);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new PeanoStrokesTemplateData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    void setDoubleProperty(quint32 id, double value) override;
    bool readStream(ObjStreamReader &reader) override;
    QList<int> propertyIds() const override;
    void generate(StrokesRenderContext &context) override;

    // Fills the source curves with the curve over `rect`, then maps it into the unit square.
    void generateCurve(const QRectF &rect);

    int peanoDepth = DefaultDepth;
    double storedValue = 0.0; // read from older streams and kept
    double motifHeight = 1.0;
    vxGraphics motifCurve;
    int motifStep = 16;
    bool motifEnabled = false;
};
