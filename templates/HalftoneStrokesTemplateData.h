#pragma once

#include "strokes/FormCalculator.h"
#include "strokes/StrokesTemplateData.h"

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QTransform>
#include <QVector>

#include <memory>
#include <mutex>
#include <vector>

class CurveData;
class ObjStreamReader;

// The cells a halftone template shows after a render: per stroke index the shape it places and
// where. Built whole by the render thread's passes and never changed afterwards, so any thread
// may read one it holds.
struct HalftoneCells
{
    struct Cell
    {
        double x = 0.0; // centre of the placed square
        double y = 0.0;
        double side = 0.0;
        float cosA = 1.0f; // turn of the shape
        float sinA = 0.0f;
        qint32 shape = -1; // index into shapes; -1: the cell stays empty
    };
    // Closed curves in the template's colour: copies of the user's shapes and the blends the
    // cells use. The user's own shapes are never handed out.
    QVector<vxGraphics> shapes;
    // Per shape, the centre and side of its bounding rectangle grown to a square.
    QVector<QPointF> shapeCentres;
    QVector<double> shapeSides;
    std::vector<Cell> cells;

    int count() const { return int(cells.size()); }
    // The shape of a cell and the transform that places it; null for an empty cell or an index
    // outside the list.
    vxGraphics placed(int index, QTransform &placement) const;
};

// The halftone template: a grid of cells over the form, each showing one of the user's closed
// cell shapes sized, chosen, blended, turned and raised by the brightness under the cell. It
// keeps no stroke curves; strokeAt answers a shared shape per cell and strokePlacement the
// transform that puts it in place.
//
// Threads: the GUI thread edits the parameters and the shape list (the setters only raise dirty
// flags). generate and the passes run on the render thread; they read a copy of the shape list
// and hand the finished cell table over under a lock. Canvas, painter and PostScript walks on any
// thread take the table they started with and keep it while they walk (cells()).
class HalftoneStrokesTemplateData : public StrokesTemplateData
{
public:
    static constexpr quint32 Code = 0x01001106u;

    static constexpr quint32 CellSizeId = 0x11000019u;
    static constexpr quint32 CellWidthId = 0x11000051u;
    static constexpr quint32 CellHeightId = 0x11000052u;
    static constexpr quint32 RotationId = 0x1100001au;
    static constexpr quint32 ParityPosId = 0x1100001bu;
    static constexpr quint32 TypeRotationId = 0x1100001cu;
    static constexpr quint32 TypeMorphingId = 0x1100001du;
    static constexpr quint32 HalftoneItemsId = 0x1100001eu;
    static constexpr quint32 CanMorphId = 0x100001u;

    // Cell sizes are millimetres; the grid converts them with the exact factor.
    static constexpr double CellPointsPerMm = 2.83465;
    // Cell squares and the relief raise use the rounded factor of the other template lengths.
    static constexpr double PointsPerMm = 2.83;
    // Cells of one template, all layouts counted (parity 3 counts its fine grid). A smaller cell
    // is widened to stay within it, as the linear kind widens its spacing.
    static constexpr qint64 MaxCells = 2000000;

    HalftoneStrokesTemplateData();
    ~HalftoneStrokesTemplateData() override;

    static vxGraphics create();
    static HalftoneStrokesTemplateData *of(const vxGraphics &object);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new HalftoneStrokesTemplateData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    bool readStream(ObjStreamReader &reader) override;
    int intProperty(quint32 id, int defaultValue) const override;
    void setIntProperty(quint32 id, int value) override;
    bool boolProperty(quint32 id, bool defaultValue) const override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    void setDoubleProperty(quint32 id, double value) override;
    QRectF boundingRect() const override { return QRectF(0, 0, 1, 1); }
    QList<int> propertyIds() const override;
    quint64 parameterSignature() const override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;
    void dispose() override;

    int strokesCount() const override;
    bool hasCustomStrokes() const override { return true; }
    vxGraphics strokeAt(int index) const override;
    vxGraphics strokeAt(int index, QTransform &placement) const override;
    QTransform strokePlacement(int index) const override;
    // The finished cells of the last render (never null). Walkers take it once and keep it.
    std::shared_ptr<const HalftoneCells> cells() const;

    // The kind's generation: the grid, no curves.
    void generateBase(StrokesRenderContext &context) override;
    void prepare(StrokesRenderContext &context) override;
    void applyThickness(StrokesRenderContext &context, const QVector<vxGraphics> &) override;
    void applyContinuity(StrokesRenderContext &context, const QVector<vxGraphics> &,
                         QVector<vxGraphics> &out) override;
    void applyColor(StrokesRenderContext &context, const QVector<vxGraphics> &) override;

    // Grid set-up from the context's form (the kind's generate).
    void setupGrid(StrokesRenderContext &context);
    // Raises both cell sizes to the mesh's area in mm² / 10000 under a free mesh.
    void enforceMinimumCellSize();
    bool canMorph() const;

    // The cell-shape list, as the panels edit it.
    static vxGraphics cellShapes(const vxGraphics &templ);
    static void insertCellShape(const vxGraphics &templ, int index, const vxGraphics &shape);
    static void removeCellShape(const vxGraphics &templ, int index);
    static vxGraphics groupChildAt(const vxGraphics &group, int index);

    // Which shape a brightness level n (0 … 255) takes among `count` shapes when they are not
    // blended; lists longer than 255 spread the levels evenly.
    static int shapeIndexForLevel(int n, int count);
    // The pair of shapes (d, d + 1) and the blend fraction f a level takes among `count` ≥ 2
    // shapes; level 255 shows the last shape whole.
    static void blendForLevel(int n, int count, int &d, double &f);
    // The blend of two closed curves at fraction f (0: a, 1: b), starting b at its node nearest
    // to a's first node.
    static vxGraphics blendShapes(const CurveData &a, const CurveData &b, double f);

    double base_x0 = 0.0;
    double base_y0 = 0.0;
    double base_x1 = 0.0;
    double base_y1 = 0.0;
    double cell_size = 1.0;
    double cell_height = 1.0;
    qint32 rotation_mul = 0;
    qint32 parity = 0;
    qint32 morphing_mode = 1;
    qint32 rotation_mode = 0;

    // Grid of the last set-up (render thread).
    int columns = 0;
    int rows = 0;
    double columnStep = 0.0;
    double rowStep = 0.0;
    QVector<QPoint> randomPoints;

private:
    struct Sampling;
    void setCellGroup(const vxGraphics &group);
    void placeRandomPoints(const StrokesRenderContext &context, const QRectF &formBounds);
    // The sampling state of the context and the cells it gives, handed over whole.
    void buildCells(StrokesRenderContext &context);
    void publish(std::shared_ptr<const HalftoneCells> table);
    bool setCellDimension(double &field, double value);

    vxGraphics shapeGroup;
    FormCalculator formCopy;
    bool cellsFresh = false; // built by an earlier pass of the running render

    mutable std::mutex cellsMutex;
    std::shared_ptr<const HalftoneCells> finished;
};
