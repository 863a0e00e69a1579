#pragma once

#include "curves/CurveNode.h"
#include "strokes/CurvePiece.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokeVertexArrays.h"

#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <QVector>

#include <mutex>
#include <vector>

// One edge of a form generator's result: its nodes and which of them are grid nodes.
struct FormCurveData
{
    CurveNodeList nodes;
    QVector<int> gridNodes; // indexes into nodes, in any order
};

// What a form generator hands to a free mesh.
struct FormApplyData
{
    bool closed = false; // ring form: closed rows, the last column is the first one again
    int flags = 0;       // added to the mesh's form flags
    int rows = 0;
    int columns = 0;
    QPointF center;
    QList<FormCurveData> rowCurves;
    QList<FormCurveData> columnCurves;
};

// Form-only helpers that work on any FormCalculator (the mesh's own form and the render's copy).
namespace MeshForm {
// A new curve running once along the boundary: first row, last column, last row reversed, first
// column reversed. Corner nodes appear twice and the last node repeats the first.
vxGraphics outline(const FormCalculator &form);
// Every row and column edge, each curve object once.
QVector<vxGraphics> distinctEdges(const FormCalculator &form);
// Drops the cell cache and sets the corners; answers the bounding rectangle of the outline.
QRectF refreshBounds(FormCalculator &form);
// Node index of the crossing of column j and row i in row edge i (-1 when unknown).
int rowNode(const FormCalculator &form, int column, int row);
// Node index of the crossing of column j and row i in column edge j (-1 when unknown).
int columnNode(const FormCalculator &form, int column, int row);
} // namespace MeshForm

struct MeshRenderPreparation;

// The visible parts of a mesh's gather cells after the overlaps are cut: in grid parameters for
// the render, in mesh coordinates for the canvas outlines. Made whole and handed over whole.
struct GatherLists
{
    QVector<QPolygonF> frontPolygons;
    QVector<QPolygonF> backPolygons;
    QVector<QPolygonF> frontOutlines;
    QVector<QPolygonF> backOutlines;
    int columns = 0;
    int rows = 0;
};


// A strokes group whose templates are laid on a four-sided form cut by a grid of row and column
// edge curves instead of a plain rectangle. The edges are curve objects whose parent is the mesh.
//
// Threads: the GUI thread edits the grid and runs the update phases; the render thread prepares
// its own copy of the form (prepareRender), writing only the mesh's transform (a pending one is
// baked into the geometry first) and the gathers state. Drawing and picking run on the GUI thread
// while it holds the document guard: the drawing takes the strokes' vertex arrays from the
// render thread's store (which locks) and leaves the strokes, lists and overlays of a group alone
// while the render thread's busy flag is raised on it; the gather outlines change hands whole,
// under their own lock. GL objects (buffers, lists) are made and deleted only inside draw; dropped
// elsewhere, they wait for the next draw in their own context.
class FreeMeshData : public StrokesGroupData, public FormCalculator
{
public:
    explicit FreeMeshData(const QRectF &rect = QRectF(0, 0, 100, 100));
    ~FreeMeshData() override;

    static vxGraphics create(const QRectF &rect);
    static vxGraphics create();
    // The mesh behind a handle when it is a free or curl mesh, else null.
    static FreeMeshData *fromHandle(const vxGraphics &object);

    static FormCalculator *formCalculator(const vxGraphics &mesh);
    // Copies of the edge lists (named apart from the form's own lists, which they would hide).
    static QVector<vxGraphics> rowEdgesOf(const vxGraphics &mesh);
    static QVector<vxGraphics> columnEdgesOf(const vxGraphics &mesh);
    static QPointF center(const vxGraphics &mesh);
    static void setCenter(const vxGraphics &mesh, const QPointF &point);
    static bool gathersEnabled(const vxGraphics &mesh);
    static int gatherMode(const vxGraphics &mesh);
    static int gatherQuality(const vxGraphics &mesh);
    static void resetForm(const vxGraphics &mesh, const QRectF &rect);

    quint32 classId() const override { return 0x01004101u; }
    GraphicsData *newInstance() const override { return new FreeMeshData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;
    void dispose() override;
    bool readStream(ObjStreamReader &reader) override;
    QRectF boundingRect() const override;
    void setTransform(const QTransform &transform) override;
    void transformMask(const QTransform &transform) override;
    QList<vxGraphics> strokeMaskCurves() const override { return {}; }

    // The grid part of the XML form alone; the undo snapshots of grid edits use them.
    bool readGrid(const QDomElement &element, XmlIoContext *context);
    void writeGrid(QDomElement &element, QDomDocument &document, XmlIoContext *context);

    bool hasFormFlag(int mask) const { return (formFlags & mask) != 0; }
    QPointF centerPoint() const { return center_; }
    void setCenterPoint(const QPointF &point) { center_ = point; }

    // Form replacement and editing.
    // False (nothing changed) for a ring form with fewer than two column curves: its shared
    // first-and-last column would be missing.
    bool applyFormData(const FormApplyData &data);
    // False (form unchanged) when the side counts do not fit the curve.
    bool setForm(const vxGraphics &formCurve, int firstRowNodes, int firstColumnNodes,
                 int lastRowNodes, int lastColumnNodes);
    void resetForm(const QRectF &rect);
    vxGraphics outline() const { return MeshForm::outline(*this); }
    bool isRectangular() const;
    void insertRowEdgeAbove(int index);
    void insertRowEdgeUnder(int index);
    void insertColumnEdgeLeft(int index);
    void insertColumnEdgeRight(int index);
    void removeGridEdge(const vxGraphics &edge);
    vxGraphics makeMidRowEdge(int index, int neighbour) const;
    vxGraphics makeMidColumnEdge(int index, int neighbour) const;
    void adoptEdges();
    void dropDrawCaches();
    void followEdge(const vxGraphics &edge);
    void refreshBounds() { formBounds = MeshForm::refreshBounds(*this); }
    const QRectF &formRect() const { return formBounds; }

    // Render preparation: fills `out` (a copy of the context with the mesh's form copy, source
    // picture, transforms, wrinkles and gathers, and the grid lines). A pending transform of the
    // mesh is baked into its geometry first so that the user's move is not lost.
    void prepareRender(const StrokesRenderContext &context, MeshRenderPreparation &out);
    // Renders the templates on the mesh's form: the group render on a prepared copy of the
    // context, which the caller's context never sees.
    void render(StrokesRenderContext &context) override;
    // The straight lines of the unit square along which generated strokes are cut before the form
    // maps them, so that each part stays within one cell span.
    CurvePieceList gridLines() const;
    bool fromUnitSquareTransform(QTransform &out) const;
    // The projective map that takes the form's corners map(0, 0), map(1, 0), map(1, 1),
    // map(0, 1) to the unit square; identity for a form whose corners make no quad.
    QTransform toUnitSquareTransform() const;
    static QTransform toUnitSquareTransform(const vxGraphics &mesh);

    // Picking (GUI thread; the hit test refreshes the form's cached corners).
    //
    // A hit inside the form's outline: with kinds flag 2 a point over an opaque white pixel of
    // the raster mask map is no hit; with flag 4 only the drawn picture (preview icon) counts,
    // otherwise the area of the form, when some template is visible and unlocked.
    bool hitTest(const QPointF &point, HitRecord &record) override;
    bool descendsOnHitTest() const override { return true; }
    // Whether the preview icon has ink under the point.
    bool hitsImage(const QPointF &point) const;
    static bool hitsImage(const vxGraphics &mesh, const QPointF &point);
    // Grid coordinates of a point of the form, or (16777215, 16777215) when it lies outside.
    QPointF inverseMap(const QPointF &point) const;
    // The nearest curve within `distance`: a free-curve template's curve (searched in grid
    // coordinates, measured in mesh coordinates), then the vector-mask and wrinkle curves (with a
    // null template). On success distance, parameter and nearest point describe it.
    bool nearestTemplateCurve(const QPointF &point, double &distance, double &parameter,
                              QPointF &nearestPoint, vxGraphics &curve, vxGraphics &templ) const;
    static bool nearestTemplateCurve(const vxGraphics &mesh, const QPointF &point, double &distance,
                                     double &parameter, QPointF &nearestPoint, vxGraphics &curve,
                                     vxGraphics &templ);
    // The nearest row or column edge within `distance`; `edge` is cleared first.
    bool nearestGridEdge(const QPointF &point, double &distance, double &parameter,
                         QPointF &nearestPoint, vxGraphics &edge) const;
    static bool nearestGridEdge(const vxGraphics &mesh, const QPointF &point, double &distance,
                                double &parameter, QPointF &nearestPoint, vxGraphics &edge);

    // Canvas drawing: GUI thread, inside the canvas's paint with its GL context current (GLEW
    // initialised). The strokes come as vertex arrays from the render thread's store; the busy
    // flag keeps the drawing off a group the render thread is working on.
    void draw(DrawContext &context) override;
    // In a drawing made in parts, a slice of a template's strokes is a unit (a compound
    // template's list is one): a dense page is laid down over several frames.
    bool drawsInParts() const override { return true; }
    // The preview icon of the base, or none while no template has strokes.
    void makePreviewIcon() override;
    // GL objects for the templates rendered since the last call: a vertex buffer for plain
    // templates, a display list of tessellated outlines for compound ones.
    void prepareGLData();
    void drawTemplateStrokes(StrokesTemplateData &templ, DrawContext &context);
    // Makes the template's buffer and lays out its strips; their vertices go into it slice by
    // slice as they are first drawn, so that no frame copies a whole dense page at once.
    void buildVertexBuffer(StrokesTemplateData &templ);
    // Copies the template's strips up to `endStrip` into its bound buffer, where not done yet.
    void uploadStrips(quint32 templateId, int endStrip);
    void tessellateCompoundStrokes(StrokesTemplateData &templ);
    void drawGridEdges(DrawContext &context);
    // The mesh, one of its grid edges or one of its templates is selected.
    bool hasSelection() const;
    // Some template has at least one stroke.
    bool hasStrokes() const;

    // PostScript output of the templates' strokes (FreeMeshPostScript.cpp): every template, or
    // only the one at the context's level; the form, edges and pictures are never written.
    // Reads the strokes without writing them.
    void writeEps(QTextStream &stream, ExportContext &context) override;
    // Painter drawing of the templates' strokes in their colours (FreeMeshPainting.cpp), for
    // raster exports, icons and the preview thread. Reads the strokes without writing them, so
    // it may run on any thread that keeps the render thread out of the tree meanwhile.
    void paint(QPainter &painter, const PaintContext &context) override;

    // The outlines of the gathers as the canvas shows them. Whoever computes the gathers hands
    // them over whole; the drawing takes a copy of the finished lists. Any thread.
    void setGatherOutlines(const QVector<QPolygonF> &front, const QVector<QPolygonF> &back);
    void gatherOutlines(QVector<QPolygonF> &front, QVector<QPolygonF> &back) const;

    // Gathers (FreeMeshGathers.cpp). Switching them does not recompute them.
    void setGathersEnabled(bool enabled);
    static void setGathersEnabled(const vxGraphics &mesh, bool enabled);
    // Stores mode and quality, drops what was computed and, with gathers on, computes them
    // again (GUI thread; the render thread recomputes through prepareRender when they are
    // dirty).
    void updateGathers(int mode, int quality);
    static void updateGathers(const vxGraphics &mesh, int mode, int quality);
    // The finished gathers, whole (any thread).
    GatherLists gathers() const;
    void setGathers(const GatherLists &lists);

    int gatherColumns = 0;
    int gatherRows = 0;
    // 0x2 no row insert, 0x4 no column insert, 0x8 no row removal, 0x10 no column removal.
    int formFlags = 0;
    bool gathersDirty = false;
    bool z_mask_enbl = false;
    int z_mask_mode = 0;
    int z_mask_quality = 1;
    // GL vertex-buffer bookkeeping of the canvas drawing, keyed by template object number.
    QMap<quint32, quint32> vertexBuffers;
    QMap<quint32, QVector<int>> stripFirsts;
    QMap<quint32, QVector<int>> stripCounts;
    QMap<quint32, int> stripTotals;
    // The strips of a buffer not all copied into it yet, and how many are.
    struct PendingStrips
    {
        StrokeVertexArrayList arrays;
        int uploaded = 0;
    };
    QMap<quint32, PendingStrips> pendingStrips;
    // The vertices behind each compound template's list: its weight in a drawing in parts.
    QMap<quint32, qint64> listVertices;
    // Serial of the GL share group the vertex buffers were made in (0: none yet).
    quint64 vertexBufferGroup = 0;

protected:
    vxGraphics self() { return vxGraphics(static_cast<StrokesGroupData *>(this)); }

private:
    template <class Op> void forEachTemplate(Op op) const;
    void insertEdge(bool rowEdge, int index, int neighbour, int position);
    void invalidateTemplates(int level);
    // A pending transform of the object (a move the transform frame or translate left there) is
    // moved into the geometry.
    void bakePendingTransform();

    // Gives the vertex buffers back to their share group, which deletes them at its next draw.
    void releaseVertexBuffers();
    // Deletes one template's buffer at once (inside draw) and forgets its strips.
    void deleteVertexBuffer(quint32 templateId);

    QPointF center_;
    QRectF formBounds;
    mutable std::mutex gatherOutlinesMutex;
    QVector<QPolygonF> frontGatherOutlines;
    QVector<QPolygonF> backGatherOutlines;
    // Under gatherOutlinesMutex as well.
    QVector<QPolygonF> frontGatherPolygons;
    QVector<QPolygonF> backGatherPolygons;
    // The vertices of one upload, kept from slice to slice.
    std::vector<float> uploadScratch;
};

// The object or one of its ancestors is selected.
bool isSelectedInTree(const vxGraphics &object);
// The curves (grid coordinates) of a free-curve template that draws its own strokes along them;
// none for other kinds and for strokes clones, whose curves belong to their source.
QVector<vxGraphics> ownTemplateCurves(const StrokesTemplateData &templ);

// The result of a mesh's render preparation. The context's form points into this record, so it
// is neither copied nor moved.
struct MeshRenderPreparation
{
    MeshRenderPreparation() = default;
    MeshRenderPreparation(const MeshRenderPreparation &) = delete;
    MeshRenderPreparation &operator=(const MeshRenderPreparation &) = delete;

    StrokesRenderContext context;
    FormCalculator form;
    QRectF formBounds;
};

// The closed outline on the form of a rectangle of grid coordinates: its corners and the points
// at a third and two thirds of every side.
QPainterPath cellOutlinePath(const QRectF &rect, FormCalculator &form);
// Grid coordinates of a point by quartering `rect` while its outline holds the point, down to a
// ten-thousandth. The work is bounded (a folded form may hold the point in many quarters at
// once); false when nothing is found within it.
bool inverseMapSearch(FormCalculator &form, const QPointF &point, const QRectF &rect, QPointF &out);
bool inverseMapSearch(const vxGraphics &mesh, const QPointF &point, const QRectF &rect,
                      QPointF &out);

inline bool isMeshObject(const vxGraphics &object)
{
    return object && (object->classId() == 0x01004101u || object->classId() == 0x01000102u);
}
