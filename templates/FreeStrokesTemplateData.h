#pragma once

#include "strokes/StrokesTemplateData.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVector>

#include <vector>

class FormCalculator;
class ObjStreamReader;

// Where the generators of the free kind measure: the form of the free mesh when there is one,
// else the unit square laid onto the template rect.
struct UnitSquareMap
{
    FormCalculator *form = nullptr;
    QTransform plain;

    QPointF map(const QPointF &p) const;
    // Ten chords per segment, each end mapped; 0 for a curve without segments.
    double curveLength(const vxGraphics &curve) const;
};

// The template whose strokes come from curves the user drew (its template curves, unit-square
// coordinates of the form). type_conv chooses how they become strokes: 0 the curves themselves,
// 1 strokes morphed between them, 2 hatching flowing between neighbouring curves, 3/4/5 contour
// lines around them with a square, hexagonal or round distance.
//
// Threads: generation runs on the render thread while the GUI thread may edit the template
// curves through the operations below; they only raise the dirty flags, so the next render
// serves an edit made during a pass.
class FreeStrokesTemplateData : public StrokesTemplateData
{
public:
    static constexpr quint32 Code = 0x0100110au;

    static constexpr quint32 IntervalId = 0x11000001u;
    static constexpr quint32 VertDispId = 0x11000003u;
    static constexpr quint32 SmoothnessId = 0x1100000fu;
    static constexpr quint32 AveraningId = 0x11000018u;
    static constexpr quint32 ParityId = 0x1100001bu;
    static constexpr quint32 TypeConvId = 0x11000053u;
    static constexpr quint32 ExpandCurvesId = 0x11000054u;
    static constexpr quint32 ShearId = 0x11000105u;

    static constexpr double PointsPerMm = 2.83;
    static constexpr double DefaultInterval = 2.83;

    // Bounds that keep curves from files and pasted artwork from asking for unbounded work.
    static constexpr int MaxGuideNodes = 40000;      // nodes of one resampled morph guide
    static constexpr int MaxGuideSamples = 200000;   // samples measuring one template curve
    static constexpr int MaxMorphStrokes = 20000;    // strokes between all guides of a morph
    static constexpr double MaxMorphPoints = 3e5;    // strokes × steps of a morph
    static constexpr int MaxRungs = 20000;           // rungs of one flow pair
    static constexpr int MaxFractionsPerRung = 2000; // lines crossing one rung
    static constexpr int MaxWindow = 1000;           // smoothing windows
    static constexpr qint64 MaxContourSamples = 2000000; // points drawn into the contour raster

    FreeStrokesTemplateData();
    ~FreeStrokesTemplateData() override;

    static FreeStrokesTemplateData *of(const vxGraphics &object);
    static bool isFreeCurveTemplate(const vxGraphics &object);

    GraphicsData *newInstance() const override;
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    int intProperty(quint32 id, int defaultValue) const override;
    void setIntProperty(quint32 id, int value) override;
    bool boolProperty(quint32 id, bool defaultValue) const override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    void setDoubleProperty(quint32 id, double value) override;
    void setBoolProperty(quint32 id, bool value) override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    void dispose() override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;
    bool readStream(ObjStreamReader &reader) override;
    QList<int> propertyIds() const override;
    quint64 parameterSignature() const override;
    void generate(StrokesRenderContext &context) override;
    QList<vxGraphics> strokeMaskCurves() const override;
    vxGraphics templateCurves() const override { return template_curves; }

    // Template curves.
    void addTemplateCurve(const vxGraphics &curve);
    void addTemplateCurves(const QVector<vxGraphics> &list);
    void insertTemplateCurve(int index, const vxGraphics &curve);
    void removeTemplateCurve(const vxGraphics &curve);
    void clearTemplateCurves();
    void setTemplateCurves(const QVector<vxGraphics> &list);
    void setTemplateCurvesGroup(const vxGraphics &group);
    QVector<vxGraphics> templateCurveList() const;

    int typeConv() const { return type_conv; }
    void setTypeConv(int value);
    double averaning() const { return double(averaning_); }
    static void setAveraning(const vxGraphics &object, double value);

    // Reorders curves into a chain in place, by the start points of its two ends.
    static void orderCurvesChain(QVector<vxGraphics> &list);
    // Adds a guide outside the outermost curves on each side.
    static void expandCurves(QVector<vxGraphics> &list);

    // The generators; each fills the source curves with unit-square curves.
    void buildStrokesFromCurves(bool keep);
    void buildMorphStrokes(const QRectF &rect, const UnitSquareMap &form);
    void buildFlowStrokes(const QRectF &rect, const UnitSquareMap &form);
    void buildContourStrokes(const QRectF &rect, const UnitSquareMap &form,
                             const QTransform &toUnitSquare);

    // Fields (in the order of the older files).
    int averaning_ = 0;
    double interval = DefaultInterval; // points
    double vert_disp = 0.0;            // percent of the interval
    bool is_imported = false;
    int type_conv = 0;
    int parity = 0;
    bool is_expand_curves = false;
    double shear = 0.0;
    int smoothness = 5;

protected:
    // The template curves with two or more finite nodes, in template order.
    QVector<vxGraphics> usableCurves() const;
    // Drops null entries and curves under two nodes; true when anything went.
    bool dropDegenerateCurves();
    void parentCurves();
    // The interval the generators use: a stored spacing that is no spacing reads as the default.
    double workingInterval() const;

    vxGraphics template_curves;
};

// The only free kind a document holds; the base answers no code of its own.
class FreeCurveStrokesTemplateData : public FreeStrokesTemplateData
{
public:
    static vxGraphics create();
    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new FreeCurveStrokesTemplateData; }
    bool readStream(ObjStreamReader &reader) override;
};

// Smooths 2-D values in place with a moving window (shrinking at the end of the list).
void movingAverage(QVector<QPointF> &values, int window);
// The same, keeping the window's values in `scratch`: a caller that smooths row after row
// allocates only while its longest row grows.
void movingAverage(QVector<QPointF> &values, int window, std::vector<QPointF> &scratch);

// A copy of any document object made through its XML, with every write option off (so a free
// template copied this way has no template curves).
vxGraphics cloneViaXml(const vxGraphics &object);
