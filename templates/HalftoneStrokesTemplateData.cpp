/*
 * Covers a form with a grid of small shapes whose size, turn and choice of shape follow the grey
 * of a source picture. generateBase works out the grid, and applyThickness or applyContinuity then
 * calls buildCells, which samples the picture, mask and relief for each grid point and fills a
 * table of cells. applyColor swaps in recoloured shapes without sampling again. The finished table
 * is shared state: it is replaced whole under a mutex and not changed after that, so the strokeAt
 * family can read it while a new one is being built. The properties and the file readers feed the
 * grid set-up, and changing a grid setting or a shape through its setter invalidates the base
 * level.
 */
#include "templates/HalftoneStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/StrokeOutline.h"
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjStreamReader.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/PictureSampler.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/FormulaKindSupport.h"
#include "templates/PictureTracing.h"

#include <QColor>
#include <QDomElement>
#include <QLineF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// A missing attribute, text that is no decimal number and a number beyond the int range all give
// 0.
qint32 readInt(const QDomElement &e, const QString &name)
{
    bool ok = false;
    const int value = e.attribute(name, QStringLiteral("0")).toInt(&ok, 10);
    return ok ? value : 0;
}

// The bounding rectangle of the ends of the form's first and last row curves.
QRectF cornerBounds(const FormCalculator &form)
{
    if (form.rowEdges.isEmpty() || !isCurve(form.rowEdges.first()) ||
        !isCurve(form.rowEdges.last()))
        return QRectF();
    const CurveData *first = form.rowEdges.first().as<CurveData>();
    const CurveData *last = form.rowEdges.last().as<CurveData>();
    if (first->nodes.isEmpty() || last->nodes.isEmpty())
        return QRectF();
    // Just the four end points count, so a row curve that bulges beyond its ends reaches outside
    // this rectangle.
    return QPolygonF({first->nodes.first().point(), first->nodes.last().point(),
                      last->nodes.first().point(), last->nodes.last().point()})
        .boundingRect();
}

CurveData *curveIn(const vxGraphics &object)
{
    return isCurve(object) ? object.as<CurveData>() : nullptr;
}

// Closes every shape of a group read from a file, in the colours the reader gives them.
void closeShapes(const vxGraphics &group, bool blacken)
{
    GraphicsGroupData *g = groupOf(group);
    if (!g)
        return;
    // Only direct children that are curves are touched; a group nested inside the list keeps its
    // shapes as they were.
    for (const vxGraphics &child : g->childList()) {
        if (CurveData *c = curveIn(child)) {
            c->setClosed(true);
            if (blacken) {
                c->setPenColor(Qt::black);
                c->setBrushColor(Qt::black);
            }
        }
    }
}

// The node of b nearest to p, Bezier control points skipped, the first winning ties.
int nearestNodeIndex(const CurveData &b, const QPointF &p)
{
    int best = 0;
    // Starting at infinity lets the first node that is no control point win at once, and the
    // strict comparison below keeps the earlier node on a tie. With no usable node the result
    // stays 0, so the caller has to rule out an empty curve first.
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < b.nodes.size(); ++i) {
        const CurveNode &node = b.nodes.at(i);
        if (node.kind() == NodeKind::BezierControl)
            continue;
        const double d = QLineF(node.point(), p).length();
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace

// Cells ------------------------------------------------------------------------------------------

vxGraphics HalftoneCells::placed(int index, QTransform &placement) const
{
    // An index out of range and a cell without a shape both give a null handle and an identity
    // placement. Cells that draw nothing keep their place in the table, so a walk over the full
    // count has to expect null handles in between.
    if (index < 0 || index >= count()) {
        placement = QTransform();
        return vxGraphics();
    }
    const Cell &c = cells[size_t(index)];
    if (c.shape < 0) {
        placement = QTransform();
        return vxGraphics();
    }
    // The shape's square, turned by the cell's angle about its centre, laid onto the cell's
    // square: a rotation and a uniform scale about the shape's centre, then the move.
    const double k = c.side / shapeSides.at(c.shape);
    const QPointF from = shapeCentres.at(c.shape);
    const double m11 = k * c.cosA;
    const double m12 = k * c.sinA;
    const double m21 = -k * c.sinA;
    const double m22 = k * c.cosA;
    // The last two terms are chosen so that the shape's centre lands exactly on the cell's centre.
    // A shape of side 20 centred at (10, 10), in a cell of side 5 at (100, 50) without a turn, has
    // k = 0.25 and moves by (97.5, 47.5), so its centre maps to (100, 50). The division for k
    // cannot meet a zero side, because addShape in buildCells refuses such shapes.
    placement.setMatrix(m11, m12, 0.0, m21, m22, 0.0, c.x - (m11 * from.x() + m21 * from.y()),
                        c.y - (m12 * from.x() + m22 * from.y()), 1.0);
    return shapes.at(c.shape);
}

// Sampling state of one render: what the passes read from the context, kept while the cells are
// placed.
struct HalftoneStrokesTemplateData::Sampling
{
    PictureSampler source;
    PictureSampler::ImageView view;
    QImage sourceImage;
    double minGrey = 0.0;
    double maxGrey = 255.0;
    // buildCells keeps this at 1 or more, since the grey level of a cell is found by dividing by
    // it.
    double greyRange = 255.0;

    bool maskActive = false;
    QImage maskImage;
    // The pass's image, read where it is painted on: not copied.
    const QImage *targetImage = nullptr;
    QRectF maskRect;
    QPointF maskOrigin;
    // The value for points the mask does not reach: 255 hides the cells there, 0 leaves them at
    // nearly full size. An inverted mask uses 0.
    int outsideMask = 255;

    bool relief = false;
    QImage reliefImage;
    QTransform reliefTransform;
    // The last valid pixel column and row. With no image they stay at -1, which makes the bounds
    // test in buildCells fail at every point, so no cell is raised.
    double reliefMaxX = -1.0;
    double reliefMaxY = -1.0;
    double reliefRise = 0.0;

    // Sizes in millimetres: m0 is the least size a cell gets before the mask shrinks it, k scales
    // the part that follows the grey.
    double m0 = 0.0;
    double k = 1.0;

    // The mask's value at a source pixel: the mask's own alpha or what the picture below already
    // covers, the larger; `inside` says whether the mask reaches the point at all.
    int maskValue(const QPointF &p, bool inside) const
    {
        if (!inside)
            return outsideMask;
        const int mx = int(std::floor(p.x() - maskOrigin.x()));
        const int my = int(std::floor(p.y() - maskOrigin.y()));
        const int maskAlpha = PictureSampler::alphaAt(maskImage, mx, my, outsideMask);
        const int targetAlpha = PictureSampler::alphaAt(targetImage, int(p.x()), int(p.y()), 255);
        // A high value means hidden. An opaque target pixel adds 0 and leaves the decision to the
        // mask, while a fully transparent one gives 255. Mask alpha 60 over target alpha 155 gives
        // max(60, 100) = 100.
        return std::max(maskAlpha, 255 - targetAlpha);
    }
    bool inMaskImage(const QPointF &p) const
    {
        // Tests against the pixel size of the mask image, which decides whether a cell is visible.
        // inMaskRect tests against the mapped rectangle instead and is used for the cell's size,
        // so the two can differ when the rectangle and the image are not equally large.
        const double x = p.x() - maskOrigin.x();
        const double y = p.y() - maskOrigin.y();
        return x >= 0.0 && y >= 0.0 && x < maskImage.width() && y < maskImage.height();
    }
    bool inMaskRect(const QPointF &p) const
    {
        return p.x() >= maskRect.left() && p.y() >= maskRect.top() && p.x() < maskRect.right() &&
               p.y() < maskRect.bottom();
    }
};

// Object -----------------------------------------------------------------------------------------

HalftoneStrokesTemplateData::HalftoneStrokesTemplateData()
{
    passMask = Invalidation::HalftonePasses;
    drawMode = 2;
    // The group and the table exist from the start because later code uses both without testing
    // for null.
    shapeGroup = GraphicsGroupData::create();
    finished = std::make_shared<const HalftoneCells>();
}

HalftoneStrokesTemplateData::~HalftoneStrokesTemplateData() = default;

vxGraphics HalftoneStrokesTemplateData::create()
{
    return handle(new HalftoneStrokesTemplateData);
}

HalftoneStrokesTemplateData *HalftoneStrokesTemplateData::of(const vxGraphics &object)
{
    return object && object->classId() == Code ? object.as<HalftoneStrokesTemplateData>() : nullptr;
}

// Visits the user's shape list. The coloured copies in the cell table are not visited, as they
// belong to the table and go with it.
void HalftoneStrokesTemplateData::forEachOwned(
    const std::function<void(const vxGraphics &)> &visit) const
{
    StrokesTemplateData::forEachOwned(visit);
    visit(shapeGroup);
}

void HalftoneStrokesTemplateData::dispose()
{
    // The cell shapes hold their group by their parent links: without this the group and its
    // shapes outlived every template that went.
    if (shapeGroup)
        shapeGroup->dispose();
    StrokesTemplateData::dispose();
}

// Keeps the rule that shapeGroup is always a group: anything else is replaced by a new empty one.
// The cells are emptied as well, so none built from the old shapes stay on show. Unlike
// insertCellShape, this does not invalidate a level.
void HalftoneStrokesTemplateData::setCellGroup(const vxGraphics &group)
{
    shapeGroup = groupOf(group) ? group : GraphicsGroupData::create();
    publish(std::make_shared<const HalftoneCells>());
}

// The lock covers just the copying of the pointer. The caller can then walk its table unlocked,
// since a published table is not altered. Two calls may return different tables, so code that
// needs matching entries should hold on to one result.
std::shared_ptr<const HalftoneCells> HalftoneStrokesTemplateData::cells() const
{
    std::lock_guard<std::mutex> lock(cellsMutex);
    return finished;
}

// Takes over a finished table. Whoever builds one must make no further change to it after this
// call, because readers on other threads may already be using it.
void HalftoneStrokesTemplateData::publish(std::shared_ptr<const HalftoneCells> table)
{
    std::shared_ptr<const HalftoneCells> old;
    {
        std::lock_guard<std::mutex> lock(cellsMutex);
        old = std::move(finished);
        finished = std::move(table);
    }
    // The old table is released outside the lock: a walker that still holds it keeps it alive.
}

int HalftoneStrokesTemplateData::strokesCount() const
{
    return cells()->count();
}

// Many cells share one shape object, so the handle returned here says nothing about where the cell
// lies. The overload with a placement, or strokePlacement, gives the position, size and turn that
// go with it.
vxGraphics HalftoneStrokesTemplateData::strokeAt(int index) const
{
    QTransform unused;
    return cells()->placed(index, unused);
}

vxGraphics HalftoneStrokesTemplateData::strokeAt(int index, QTransform &placement) const
{
    return cells()->placed(index, placement);
}

QTransform HalftoneStrokesTemplateData::strokePlacement(int index) const
{
    QTransform placement;
    cells()->placed(index, placement);
    return placement;
}

// Shape list ------------------------------------------------------------------------------------

vxGraphics HalftoneStrokesTemplateData::cellShapes(const vxGraphics &templ)
{
    const HalftoneStrokesTemplateData *t = of(templ);
    return t ? t->shapeGroup : vxGraphics();
}

vxGraphics HalftoneStrokesTemplateData::groupChildAt(const vxGraphics &group, int index)
{
    const GraphicsGroupData *g = groupOf(group);
    if (!g || index < 0 || index >= g->childCount())
        return vxGraphics();
    return g->childAt(index);
}

void HalftoneStrokesTemplateData::insertCellShape(const vxGraphics &templ, int index,
                                                  const vxGraphics &shape)
{
    HalftoneStrokesTemplateData *t = of(templ);
    if (!t || !shape)
        return;
    t->shapeGroup.as<GraphicsGroupData>()->insert(index, shape);
    // The cells in the published table were chosen for the old number of shapes, so they are
    // dropped at once instead of staying on show until the next build.
    t->publish(std::make_shared<const HalftoneCells>());
    t->invalidate(Invalidation::BaseLevel);
}

void HalftoneStrokesTemplateData::removeCellShape(const vxGraphics &templ, int index)
{
    HalftoneStrokesTemplateData *t = of(templ);
    if (!t)
        return;
    GraphicsGroupData *g = t->shapeGroup.as<GraphicsGroupData>();
    if (index < 0 || index >= g->childCount())
        return;
    g->removeAt(index);
    t->publish(std::make_shared<const HalftoneCells>());
    t->invalidate(Invalidation::BaseLevel);
}

// Shapes can be blended when each is a curve whose node kinds match those of the first. Fewer than
// two shapes count as morphable, so buildCells checks the number of shapes itself before it
// blends.
bool HalftoneStrokesTemplateData::canMorph() const
{
    const GraphicsGroupData *g = shapeGroup.as<GraphicsGroupData>();
    const QVector<vxGraphics> &list = g->childList();
    if (list.size() < 2)
        return true;
    const CurveData *first = curveIn(list.first());
    if (!first)
        return false;
    for (const vxGraphics &shape : list) {
        const CurveData *c = curveIn(shape);
        if (!c || !first->sameNodeKinds(*c))
            return false;
    }
    return true;
}

// Properties ------------------------------------------------------------------------------------

int HalftoneStrokesTemplateData::intProperty(quint32 id, int defaultValue) const
{
    switch (id) {
    case ParityPosId:
        return parity;
    case TypeRotationId:
        return rotation_mode;
    case TypeMorphingId:
        return morphing_mode;
    default:
        return StrokesTemplateData::intProperty(id, defaultValue);
    }
}

// Values are stored without a range check. A parity outside 0 to 3 leads to no cells at all, and a
// rotation mode outside 0 to 2 to unturned ones. Setting the value already held does not
// invalidate anything.
void HalftoneStrokesTemplateData::setIntProperty(quint32 id, int value)
{
    qint32 *field = nullptr;
    switch (id) {
    case ParityPosId:
        field = &parity;
        break;
    case TypeRotationId:
        field = &rotation_mode;
        break;
    case TypeMorphingId:
        field = &morphing_mode;
        break;
    default:
        StrokesTemplateData::setIntProperty(id, value);
        return;
    }
    if (*field == value)
        return;
    *field = value;
    invalidate(Invalidation::BaseLevel);
}

bool HalftoneStrokesTemplateData::boolProperty(quint32 id, bool defaultValue) const
{
    // Worked out from the current shape list on each call, not stored.
    if (id == CanMorphId)
        return canMorph();
    return StrokesTemplateData::boolProperty(id, defaultValue);
}

double HalftoneStrokesTemplateData::doubleProperty(quint32 id, double defaultValue) const
{
    switch (id) {
    // cell_size serves as the width too. Setting CellSizeId makes the cell square by writing both
    // sides, while CellWidthId and CellHeightId change one side each.
    case CellSizeId:
    case CellWidthId:
        return cell_size;
    case CellHeightId:
        return cell_height;
    case RotationId:
        return rotation_mul;
    default:
        return StrokesTemplateData::doubleProperty(id, defaultValue);
    }
}

bool HalftoneStrokesTemplateData::setCellDimension(double &field, double value)
{
    // Plain comparison: a NaN on either side counts as a change. The grid set-up copes with any
    // stored value.
    const bool changed = !(field == value);
    if (changed) {
        field = value;
        invalidate(Invalidation::BaseLevel);
    }
    // Runs even when the value did not change, since the mesh that sets the minimum may have grown
    // meanwhile. The stored side can therefore end up larger than the value asked for, and the
    // result still tells only whether that value differed from the old one.
    enforceMinimumCellSize();
    return changed;
}

void HalftoneStrokesTemplateData::setDoubleProperty(quint32 id, double value)
{
    switch (id) {
    case CellSizeId:
        setCellDimension(cell_size, value);
        setCellDimension(cell_height, value);
        return;
    case CellWidthId:
        setCellDimension(cell_size, value);
        return;
    case CellHeightId:
        setCellDimension(cell_height, value);
        return;
    case RotationId: {
        // Compares with the value before truncation: 45.7 is stored as 45, so setting 45.7 again
        // counts as a change and invalidates once more.
        if (double(rotation_mul) == value)
            return;
        // Truncation toward zero of a value outside the int range is undefined; such a value
        // turns nothing.
        const double t = std::trunc(value);
        // A NaN fails both comparisons and gives 0 too. Fractions are cut toward zero: 45.9
        // becomes 45 and -45.9 becomes -45.
        rotation_mul = (t > -2147483648.0 && t < 2147483648.0) ? qint32(t) : 0;
        invalidate(Invalidation::BaseLevel);
        return;
    }
    default:
        StrokesTemplateData::setDoubleProperty(id, value);
    }
}

QList<int> HalftoneStrokesTemplateData::propertyIds() const
{
    QList<int> ids = StrokesTemplateData::propertyIds();
    // A template that clones strokes does not offer these settings. The separate width and height
    // ids and CanMorphId are answered by the getters but not added to the list here.
    if (!is_clone_strokes)
        ids << int(RotationId) << int(CellSizeId) << int(ParityPosId) << int(TypeRotationId)
            << int(TypeMorphingId) << int(HalftoneItemsId);
    return ids;
}

quint64 HalftoneStrokesTemplateData::parameterSignature() const
{
    // The products wrap in 32 bits on purpose: signatures written by earlier versions match.
    const quint32 typePart = quint32(classId() * 100000u);
    // Each setting gets its own decimal weight. Cell size 1.5, rotation 45, parity 2, morphing 1
    // and rotation mode 2 add 15000 + 45000 + 200 + 10 + 2 = 60212 to the type part.
    const double sum = double(typePart) + cell_size * 1e4 +
                       double(qint32(quint32(rotation_mul) * 1000u)) +
                       double(qint32(quint32(parity) * 100u)) +
                       double(qint32(quint32(morphing_mode) * 10u)) + double(rotation_mode);
    constexpr double limit = 9.2e18;
    // Converting a double beyond the 64-bit range to an integer is undefined, so such a sum falls
    // back to the type part alone. The negated test sends a NaN the same way.
    if (!(sum > -limit && sum < limit))
        return typePart;
    return quint64(qint64(sum));
}

// Applies only to a template whose parent is a free mesh, and writes the raised size into the
// stored settings themselves, so it is also what the getters report and the files receive.
void HalftoneStrokesTemplateData::enforceMinimumCellSize()
{
    const vxGraphics &owner = parent();
    if (!owner || owner->classId() != ClassIds::FreeMesh)
        return;
    const GraphicsBaseData *mesh = owner.as<GraphicsBaseData>();
    const QRectF r = mesh->transform().mapRect(mesh->boundingRect());
    // The minimum grows with the area of the mesh in square millimetres. A mesh of 200 by 100 mm
    // gives 20000 / 10000 = 2, so neither side of a cell may fall below 2.
    const double x = (r.height() / PointsPerMm) * (r.width() / PointsPerMm) / 10000.0;
    if (!std::isfinite(x))
        return;
    // Written so that a NaN cell size is raised as well.
    if (!(cell_size >= x))
        cell_size = x;
    if (!(cell_height >= x))
        cell_height = x;
}

// Files -----------------------------------------------------------------------------------------

void HalftoneStrokesTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                           XmlIoContext *context)
{
    StrokesTemplateData::writeXml(element, document, context);
    QDomElement objects;
    // readXml rejects an element without this child, so it is written even when the shape list is
    // empty.
    writeGraphicsObject(shapeGroup, objects, QStringLiteral("Objects"), document, context);
    element.appendChild(objects);
    element.setAttribute(QStringLiteral("base_x0"), base_x0);
    element.setAttribute(QStringLiteral("base_y0"), base_y0);
    element.setAttribute(QStringLiteral("base_x1"), base_x1);
    element.setAttribute(QStringLiteral("base_y1"), base_y1);
    element.setAttribute(QStringLiteral("cell_size"), cell_size);
    element.setAttribute(QStringLiteral("cell_height"), cell_height);
    element.setAttribute(QStringLiteral("rotation_mul"), rotation_mul);
    element.setAttribute(QStringLiteral("parity"), parity);
    element.setAttribute(QStringLiteral("morphing_mode"), morphing_mode);
    element.setAttribute(QStringLiteral("rotation_mode"), rotation_mode);
}

bool HalftoneStrokesTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!StrokesTemplateData::readXml(element, context))
        return false;
    const QDomElement objects = element.firstChildElement(QStringLiteral("Objects"));
    if (objects.isNull())
        return false;
    // An "Objects" element that reads as no group leaves an empty list rather than no list.
    setCellGroup(readGraphicsObject(objects, context));
    // The black colour does not reach the drawn cells, because buildCells colours its own copies
    // with the stroke colour.
    closeShapes(shapeGroup, true);
    base_x0 = FormulaKinds::readDouble(element, QStringLiteral("base_x0"), 0.0);
    base_y0 = FormulaKinds::readDouble(element, QStringLiteral("base_y0"), 0.0);
    base_x1 = FormulaKinds::readDouble(element, QStringLiteral("base_x1"), 0.0);
    base_y1 = FormulaKinds::readDouble(element, QStringLiteral("base_y1"), 0.0);
    // Without a cell_height attribute the cells are square: a file that has just cell_size 3 gives
    // 3 by 3.
    cell_size = cell_height = FormulaKinds::readDouble(element, QStringLiteral("cell_size"), 1.0);
    if (element.hasAttribute(QStringLiteral("cell_height")))
        cell_height = FormulaKinds::readDouble(element, QStringLiteral("cell_height"), 1.0);
    rotation_mul = readInt(element, QStringLiteral("rotation_mul"));
    parity = readInt(element, QStringLiteral("parity"));
    morphing_mode = readInt(element, QStringLiteral("morphing_mode"));
    rotation_mode = readInt(element, QStringLiteral("rotation_mode"));
    return true;
}

bool HalftoneStrokesTemplateData::readStream(ObjStreamReader &reader)
{
    if (!StrokesTemplateData::readStream(reader))
        return false;
    publish(std::make_shared<const HalftoneCells>());
    vxGraphics group;
    if (!reader.readObject(group))
        return false;
    setCellGroup(group);
    // The numbers go into locals first, so a stream that ends early leaves these settings as they
    // were. The shape group has been replaced by then.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, size = 0, unused = 0;
    qint32 rotation = 0, layout = 0, morphing = 0, rotationMode = 0, skipped = 0;
    if (!reader.readDouble(x0) || !reader.readDouble(y0) || !reader.readDouble(x1) ||
        !reader.readDouble(y1) || !reader.readDouble(size) || !reader.readInt(rotation) ||
        !reader.readInt(layout) || !reader.readInt(morphing))
        return false;
    // These three doubles, and below them two integers and three bytes, are read and dropped. They
    // still have to be consumed, or whatever is read next would start at the wrong position.
    for (int i = 0; i < 3; ++i)
        if (!reader.readDouble(unused))
            return false;
    if (!reader.readInt(rotationMode) || !reader.readInt(skipped) || !reader.readInt(skipped) ||
        !reader.skipBytes(3))
        return false;
    base_x0 = x0;
    base_y0 = y0;
    base_x1 = x1;
    base_y1 = y1;
    // The stream holds one size for both sides; a value that is not finite becomes 1.
    cell_size = cell_height = std::isfinite(size) ? size : 1.0;
    rotation_mul = rotation;
    parity = layout;
    morphing_mode = morphing;
    rotation_mode = rotationMode;
    closeShapes(shapeGroup, false);
    return true;
}

// Grid ------------------------------------------------------------------------------------------

void HalftoneStrokesTemplateData::generateBase(StrokesRenderContext &context)
{
    if (!source_curves)
        source_curves = GraphicsGroupData::create();
    // The cells take the place of source curves here, so the group is kept but left empty.
    source_curves.as<GraphicsGroupData>()->clear();
    setupGrid(context);
}

// Turns the cell size into a number of columns and rows and the step between them in the form's 0
// to 1 coordinates. Everything is reset first, so each early return leaves an empty grid and an
// empty cell table instead of remains of the old ones.
void HalftoneStrokesTemplateData::setupGrid(StrokesRenderContext &context)
{
    rows = columns = 0;
    columnStep = rowStep = 0.0;
    randomPoints.clear();
    publish(std::make_shared<const HalftoneCells>());
    if (context.form)
        formCopy.copyFrom(*context.form);
    if (shapeGroup.as<GraphicsGroupData>()->childCount() == 0)
        return;
    baseDirty = false;
    // A new grid makes the results of the later passes stale, so they are all marked for another
    // run.
    continuityDirty = thicknessDirty = colorDirty = true;
    enforceMinimumCellSize();

    double w = cell_size * CellPointsPerMm;
    double h = cell_height * CellPointsPerMm;
    // The form is measured straight across its middle, from edge to edge, so a curved form is
    // divided by this distance and not by the length of its curves.
    const double W = QLineF(formCopy.map(0.0, 0.5), formCopy.map(1.0, 0.5)).length();
    const double H = QLineF(formCopy.map(0.5, 0.0), formCopy.map(0.5, 1.0)).length();
    template_rect = QRectF(0, 0, 1, 1);
    if (!std::isfinite(W) || !std::isfinite(H))
        return;

    // Counts the cells for each layout: 0 uses the grid corners and the cell centres, 1 the
    // corners, 2 the centres, 3 a grid ten times finer each way from which random points are
    // drawn. For 10 columns and 5 rows that is 50 + 66 = 116, 66, 50 and 5000.
    const auto cellsFor = [this](double c, double r) {
        switch (parity) {
        case 0:
            return c * r + (c + 1.0) * (r + 1.0);
        case 1:
            return (c + 1.0) * (r + 1.0);
        case 2:
            return c * r;
        case 3:
            return c * r * 100.0;
        default:
            return 0.0;
        }
    };
    // No size (0, negative, NaN) asks for as many cells as the cap allows.
    if (!(w > 0.0))
        w = 1e-9;
    if (!(h > 0.0))
        h = 1e-9;
    double c = std::round(W / w);
    double r = std::round(H / h);
    // Both sides grow by the same factor, which keeps the cell's proportions. Four times too many
    // cells give a factor of 2 and so about a quarter of the number. The floor of 1.01 keeps the
    // loop moving when rounding would stall it. The stored cell size is not changed.
    for (int attempt = 0; attempt < 64 && cellsFor(c, r) > double(MaxCells); ++attempt) {
        const double f = std::max(1.01, std::sqrt(cellsFor(c, r) / double(MaxCells)));
        w *= f;
        h *= f;
        c = std::round(W / w);
        r = std::round(H / h);
    }
    if (cellsFor(c, r) > double(MaxCells))
        return;
    columns = int(c);
    rows = int(r);
    // A form narrower than half a cell rounds to 0 columns and an infinite step. The position in
    // buildCells then comes out as no finite number and the cell is dropped, so nothing is drawn.
    columnStep = 1.0 / columns;
    rowStep = 1.0 / rows;

    if (parity == 3) {
        placeRandomPoints(context, cornerBounds(formCopy));
    }
}

void HalftoneStrokesTemplateData::placeRandomPoints(const StrokesRenderContext &context,
                                                    const QRectF &formBounds)
{
    PictureSampler sampler;
    if (columns <= 0 || rows <= 0 || !sampler.setSource(context.sourcePicture))
        return;
    const QImage &image = PictData::image(context.sourcePicture);
    const QRect cut = sampler.toPixels().mapRect(formBounds).toAlignedRect() & image.rect();
    // The grid itself is switched to the finer one, because buildCells multiplies the point
    // coordinates by the steps. With 10 columns the step goes from 0.1 to 0.01, and a point at x =
    // 25 lies at u = 0.25.
    const int fineColumns = columns * 10;
    const int fineRows = rows * 10;
    columns = fineColumns;
    rows = fineRows;
    columnStep /= 10.0;
    rowStep /= 10.0;
    if (cut.isEmpty())
        return;
    // Scaled to one pixel per fine cell, proportions ignored, so that a pixel's coordinates are
    // the grid coordinates too. RGB32 is what makes reading the lines as QRgb valid.
    const QImage scaled =
        image.copy(cut)
            .scaled(fineColumns, fineRows, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB32);
    std::array<int, 256> d;
    // The divisor sets the odds of a point, one in d. Value 0 gives 2, value 127 gives 66 and
    // value 255 gives 258, so dark places are filled densely. Adding 2 also keeps the divisor away
    // from 0.
    for (int k = 0; k < 256; ++k)
        d[size_t(k)] = (k + 1) * (k + 1) / 256 + 2;
    for (int y = 0; y < scaled.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(scaled.constScanLine(y));
        for (int x = 0; x < scaled.width(); ++x) {
            // The points are drawn once, when the grid is set up, and kept. Later builds reuse
            // them, so the pattern does not jump when just the thickness changes.
            if (std::rand() % d[size_t(qBlue(line[x]))] == 0)
                randomPoints.append(QPoint(x, y));
        }
    }
}

// Passes ----------------------------------------------------------------------------------------

void HalftoneStrokesTemplateData::prepare(StrokesRenderContext &)
{
    // Forgets the build of the previous round, so that applyContinuity builds the cells itself
    // unless applyThickness has run since.
    cellsFresh = false;
}

void HalftoneStrokesTemplateData::applyThickness(StrokesRenderContext &context,
                                                 const QVector<vxGraphics> &)
{
    buildCells(context);
    cellsFresh = true;
}

void HalftoneStrokesTemplateData::applyContinuity(StrokesRenderContext &context,
                                                  const QVector<vxGraphics> &,
                                                  QVector<vxGraphics> &out)
{
    // No strokes are handed on through the list; the cells are fetched with strokeAt instead.
    out.clear();
    if (!cellsFresh)
        buildCells(context);
    cellsFresh = true;
}

void HalftoneStrokesTemplateData::applyColor(StrokesRenderContext &, const QVector<vxGraphics> &)
{
    const std::shared_ptr<const HalftoneCells> current = cells();
    const QColor colour = QColor::fromRgba(strokeColor());
    bool same = true;
    // The pen colour alone is enough to compare, since pen and brush are always set together in
    // the table's shapes. An empty table counts as already coloured. The curves need no null test
    // because addShape lets nothing else into the table.
    for (const vxGraphics &shape : current->shapes)
        same = same && curveIn(shape)->penColor() == colour;
    if (same)
        return;
    // New shape copies in the new colour; the cells stay as they are.
    auto table = std::make_shared<HalftoneCells>(*current);
    for (vxGraphics &shape : table->shapes) {
        // Cloned before colouring because the old shape still belongs to the published table,
        // which someone may be drawing from.
        shape = curveIn(shape)->clone();
        curveIn(shape)->setPenColor(colour);
        curveIn(shape)->setBrushColor(colour);
    }
    publish(std::move(table));
}

// Picks the shape for a grey level by cutting the levels into equal steps. With 4 shapes a step is
// 63 wide, so level 63 gives index 1 and level 255 gives 4, held back to 3. The last shape thus
// takes the levels left over. A negative level gives the last shape too, and an empty list gives
// -1.
int HalftoneStrokesTemplateData::shapeIndexForLevel(int n, int count)
{
    if (count <= 0)
        return -1;
    if (n < 0)
        return count - 1;
    if (count <= 255) {
        const int index = n / (255 / count);
        return index >= count ? count - 1 : index;
    }
    // With more than 255 shapes the step above would be 0 and could not be divided by, so the
    // level is scaled instead: level 255 of 300 shapes gives index 298.
    return std::min(count - 1, int(qint64(n) * count / 256));
}

// Gives the lower shape d of a pair and the share f of the shape after it. With 3 shapes a step is
// 128 wide, so level 200 gives d = 1 and f = 72 / 128 = 0.5625. It needs at least two shapes, as
// it divides by count - 1.
void HalftoneStrokesTemplateData::blendForLevel(int n, int count, int &d, double &f)
{
    // Up to 257 shapes the level width is the whole number the blend has always used. Beyond,
    // where that would be 0, the 255 levels span the shapes exactly, so that the top level
    // reaches the last one rather than stopping a shape or two short of it.
    if (count - 1 <= 256) {
        const double w = double(256 / (count - 1));
        d = int(std::trunc(n / w));
        f = (n - d * w) / w;
    } else {
        const double x = double(n) * (count - 1) / 255.0;
        d = int(std::trunc(x));
        f = x - d;
    }
    // Keeps d + 1 a valid index. With 4 shapes the step is 85 and level 255 would give d = 3; it
    // becomes d = 2 with f = 1, which is the last shape in full.
    if (d >= count - 1) {
        d = count - 2;
        f = 1.0;
    }
    if (d < 0) {
        d = 0;
        f = 0.0;
    }
}

vxGraphics HalftoneStrokesTemplateData::blendShapes(const CurveData &a, const CurveData &b,
                                                    double f)
{
    if (a.nodes.isEmpty() || b.nodes.isEmpty())
        return vxGraphics();
    vxGraphics rotated;
    const CurveData *bb = &b;
    // The second curve is made to start at the node nearest the first curve's start. Without this,
    // points on opposite sides would be paired and the blend would twist or collapse on its way.
    const int m = nearestNodeIndex(b, a.nodes.first().point());
    if (m > 0) {
        rotated = b.rotatedToStart(m);
        bb = curveIn(rotated);
        if (!bb)
            return vxGraphics();
    }
    // Asked again although canMorph has compared the shapes, because the new start can shift the
    // order of the kinds. When they match, the nodes are mixed one to one and keep the kinds of
    // the first curve; otherwise both curves are sampled below.
    if (a.sameNodeKinds(*bb)) {
        CurveNodeList nodes = a.nodes;
        for (int i = 0; i < nodes.size(); ++i) {
            const QPointF p = a.nodes.at(i).point() * (1.0 - f) + bb->nodes.at(i).point() * f;
            nodes[i].setPoint(p);
        }
        vxGraphics blend = CurveData::fromNodes(nodes, true, Qt::black, Qt::black);
        curveIn(blend)->refresh();
        return blend;
    }
    CurveSegments sa(a.segments());
    CurveSegments sb(bb->segments());
    const int na = sa.count;
    const int nb = sb.count;
    const int D = std::max(na, nb);
    if (na < 1 || nb < 1)
        return vxGraphics();
    QVector<QPointF> points;
    points.reserve(D * 10 + 1);
    for (int i = 0; i < D * 10; ++i) {
        // t runs over the segments of the richer curve, ten samples to each, and is scaled to each
        // curve's own count. With 4 and 8 segments, t = 4 reads the first curve at 2 and the
        // second at 4, halfway round both. The end point itself is not sampled, as the outline is
        // closed afterwards.
        const double t = i * 0.1;
        points.append(sa.pointAt(na * t / D) * (1.0 - f) + sb.pointAt(nb * t / D) * f);
    }
    vxGraphics blend = buildStrokeOutlineFromPoints(points, 1.0, 1.0);
    if (CurveData *c = curveIn(blend)) {
        c->setClosed(true);
        c->refresh();
    }
    return blend;
}

// Fills a table of its own and publishes it only when it is complete, so readers see the old cells
// or the new ones but no mixture. It relies on the columns, rows, steps and random points left by
// setupGrid.
void HalftoneStrokesTemplateData::buildCells(StrokesRenderContext &context)
{
    auto table = std::make_shared<HalftoneCells>();
    const QVector<vxGraphics> userShapes = shapeGroup.as<GraphicsGroupData>()->childList();
    const int count = userShapes.size();
    if (context.form)
        formCopy.copyFrom(*context.form);
    enforceMinimumCellSize();

    Sampling s;
    s.source.setSource(context.sourcePicture);
    if (context.sourcePicture)
        s.sourceImage = PictData::image(context.sourcePicture);
    // Must follow the loading of sourceImage, from which the view is taken.
    s.view = PictureSampler::view(s.sourceImage);

    if (context.mask && context.mask->mask_enabled && context.mask->maskPicture &&
        !context.ignoreMask) {
        s.maskImage = PictData::image(context.mask->maskPicture);
        s.maskActive = !s.maskImage.isNull();
    }
    // Without an active mask these fields keep their defaults, and maskValue is not called.
    if (s.maskActive) {
        s.targetImage = context.image;
        s.maskRect = context.mask->mask_map_rect;
        s.maskOrigin = s.maskRect.topLeft();
        s.outsideMask = context.mask->invert_mask ? 0 : 255;
    }

    s.relief = enbl_basrelief && (passMask & Invalidation::PassBasrelief);
    s.reliefImage = s.sourceImage;
    s.reliefTransform = s.source.toPixels();
    s.reliefMaxX = s.sourceImage.width() - 1;
    s.reliefMaxY = s.sourceImage.height() - 1;
    // The template's own relief picture comes first, then the one from the context. If neither can
    // be used, the source picture set above serves as the relief. Image, transform and limits have
    // to change together, as points are mapped by one and checked against the others.
    const vxGraphics reliefPicture = basrelief_pict ? basrelief_pict : context.samplingPicture;
    if (reliefPicture) {
        PictureSampler relief;
        if (relief.setSource(reliefPicture)) {
            s.reliefImage = PictData::image(reliefPicture);
            s.reliefTransform = relief.toPixels();
            s.reliefMaxX = s.reliefImage.width() - 1;
            s.reliefMaxY = s.reliefImage.height() - 1;
        }
    }
    s.reliefRise = std::sqrt(context.intervalMul) * bsrf_rise;
    s.m0 = base_width * context.thicknessMul;
    s.k = multiplier * context.thicknessMul;

    // Grey range inside the form.
    s.minGrey = 255.0;
    s.maxGrey = 0.0;
    if (!s.sourceImage.isNull()) {
        const QRect region = s.source.toPixels().mapRect(cornerBounds(formCopy)).toAlignedRect() &
                             s.sourceImage.rect();
        for (int y = region.top(); y <= region.bottom(); ++y) {
            for (int x = region.left(); x <= region.right(); ++x) {
                const int g = greyOf(s.source.pixelValue(s.view, x, y)) & 255;
                s.minGrey = std::min(s.minGrey, double(g));
                s.maxGrey = std::max(s.maxGrey, double(g));
            }
        }
    }
    s.greyRange = s.maxGrey - s.minGrey;
    // Catches a picture of one even grey, which has range 0, and a region without pixels, where
    // the start values give -255. Both fall back to the full range, so the later division is
    // sound.
    if (s.greyRange < 1.0) {
        s.greyRange = 255.0;
        s.minGrey = 0.0;
        s.maxGrey = 255.0;
    }

    if (count == 0 || columns < 0 || rows < 0) {
        // An empty table is published, not nothing, so that cells from an earlier build disappear.
        publish(std::move(table));
        return;
    }

    // Shape copies in the template's colour, with their squares.
    const QColor colour = QColor::fromRgba(strokeColor());
    // Prepares a curve for the table and returns its slot, or -1 when it cannot be used. Shapes
    // without extent or with a centre that is not finite are refused, because placed divides by
    // the side and moves by the centre.
    const auto addShape = [&](const vxGraphics &curve) -> int {
        CurveData *c = curveIn(curve);
        if (!c)
            return -1;
        c->setPenColor(colour);
        c->setBrushColor(colour);
        c->refresh();
        c->path();
        const QRectF b = c->boundingRect();
        const double side = std::max(b.width(), b.height());
        if (!(side > 0.0) || !std::isfinite(side) || !std::isfinite(b.center().x()) ||
            !std::isfinite(b.center().y()))
            return -1;
        table->shapes.append(curve);
        table->shapeCentres.append(b.center());
        table->shapeSides.append(side);
        return table->shapes.size() - 1;
    };
    // Maps the user's shape index to its slot in the table. The two differ once a shape is
    // skipped: a curve, a group and another curve give 0, -1 and 1, and cells that choose the
    // group stay empty.
    QVector<int> plainSlots(count, -1);
    const bool blending = morphing_mode == 1 && count >= 2 && canMorph();
    if (!blending) {
        for (int i = 0; i < count; ++i) {
            if (const CurveData *c = curveIn(userShapes.at(i)))
                plainSlots[i] = addShape(c->clone());
        }
    }
    std::array<int, 256> blendSlots;
    // -2 marks a level not blended yet, -1 one whose blend failed. Blends are made on first use
    // and kept, so at most 256 are built however many cells there are.
    blendSlots.fill(-2);
    const auto blendSlot = [&](int n) {
        n = std::clamp(n, 0, 255);
        int &slot = blendSlots[size_t(n)];
        if (slot == -2) {
            int d = 0;
            double f = 0.0;
            blendForLevel(n, count, d, f);
            const CurveData *a = curveIn(userShapes.at(d));
            const CurveData *b = curveIn(userShapes.at(d + 1));
            slot = a && b ? addShape(blendShapes(*a, *b, f)) : -1;
        }
        return slot;
    };

    const auto sampledGrey = [&](const QPointF &p) {
        // A channel mode outside 0 to 2 leaves this constant white, so the size no longer follows
        // the picture.
        QRgb pixel = 0xffffffu;
        if (channel_mode >= 0 && channel_mode <= 2)
            pixel = s.source.pixelValue(s.view, p.x(), p.y());
        if (channel_invert)
            pixel = qRgb(255 - qRed(pixel), 255 - qGreen(pixel), 255 - qBlue(pixel));
        return greyOf(pixel);
    };
    // Stretches the greys found inside the form to 0 to 255. With greys from 50 to 150, grey 100
    // gives 127.5, cut to 127. A pixel outside the measured region may give a level below 0 or
    // above 255, which the users of the level have to handle.
    const auto level = [&](int g) { return std::trunc((g - s.minGrey) * 255.0 / s.greyRange); };
    const double angle = rotation_mul * M_PI / 180.0;
    quint32 reliefState = 100174u;
    double jitter = 0.0;

    const auto cellAt = [&](int index, int x, int y, double q, HalftoneCells::Cell &cell) {
        // The relief's random raise follows the cell index, so every drawing of the template
        // raises a cell alike.
        if (s.relief && bsrf_random > 0.0) {
            // Advanced before any test can drop the cell, so hiding one cell does not alter the
            // raise of those after it. The product wraps in 32 bits, which the unsigned type makes
            // well defined.
            reliefState = reliefState * 273419u + 7331341u;
            // The remainder lies between -9999 and 9999, so with bsrf_random at 1 the raise varies
            // by about 0.283 mm either way.
            jitter = (qint32(reliefState) % 10000) * bsrf_random * 0.283e-4;
        }
        // q is 0 for grid corners and 0.5 for cell centres. With 4 columns, the centre of cell 1
        // lies at 1.5 * 0.25 = 0.375.
        const double u = (x + q) * columnStep;
        const double v = (y + q) * rowStep;
        if (!std::isfinite(u) || !std::isfinite(v))
            return;
        const QPointF P = formCopy.map(u, v);
        const QPointF p = s.source.pixelOf(P);
        // Visibility.
        if (!s.source.contains(p))
            return;
        // Values from 240 up hide the cell altogether; lower ones shrink it further down.
        if (s.maskActive && s.maskValue(p, s.inMaskImage(p)) >= 240)
            return;
        int g = sampledGrey(p);
        if (!invert_cont)
            g = 255 - g;
        // Unless invert_cont is set, g is darkness. With uplimit 20 a pixel of grey 240 gives 15
        // and is left out. Both limits themselves still draw.
        if (g < uplimit || g > downlimit)
            return;
        // Size.
        const int e = s.maskActive ? 255 - s.maskValue(p, s.inMaskRect(p)) : 0;
        double gw = sampledGrey(p);
        // Bends the response before any inversion. A grey of 128 becomes 64 in mode 1 and 192 in
        // mode 2.
        if (width_mode == 1)
            gw = std::trunc((gw / 256.0) * (gw / 256.0) * 256.0);
        else if (width_mode == 2)
            gw = std::trunc((1.0 - (1.0 - gw / 256.0) * (1.0 - gw / 256.0)) * 256.0);
        if (!invert_wdth)
            gw = 255.0 - gw;
        double size = 0.0;
        // Mode 0 scales from zero grey; mode 1 starts at uplimit, so that cells grow from nothing
        // at the cut. With uplimit 55, a value of 155 gives 100 / 200, half of k. Any other mode
        // leaves the least size m0.
        if (null_in_cut == 0)
            size = gw * s.k / 255.0;
        else if (null_in_cut == 1)
            size = gw >= uplimit ? (gw - uplimit) * s.k / (255.0 - uplimit) : 0.0;
        size = std::max(size, s.m0);
        // A mask value of 128 gives e = 127 and roughly halves the size. This comes after the
        // least size is applied, so a mask can shrink a cell below it.
        if (e != 0)
            size = size * e / 256.0;
        // Written negated so that a NaN, such as 0 / 0 above when uplimit is 255, drops the cell
        // as well.
        if (!(size >= 0.0001))
            return;
        size *= PointsPerMm;
        if (!(size >= 0.0001) || !std::isfinite(size))
            return;
        QPointF centre = P;
        // Relief.
        if (s.relief) {
            const QPointF r = s.reliefTransform.map(centre);
            if (r.x() >= 0.0 && r.y() >= 0.0 && r.x() <= s.reliefMaxX && r.y() <= s.reliefMaxY) {
                const int gr = greyOf(
                    PictureSampler::pixelValue(s.reliefImage, r, s.reliefMaxX, s.reliefMaxY));
                // Moves the cell up by the relief's grey: grey 100 with a rise of 2 gives 2 mm,
                // plus the random part. Visibility and size were already decided at the unraised
                // point.
                centre.ry() -= (gr * s.reliefRise / 100.0 + jitter) * PointsPerMm;
            }
        }
        // Shape.
        int slot = -1;
        if (count == 1) {
            slot = plainSlots[0];
        } else {
            // Read straight from the source picture, so the channel settings that affect the size
            // do not affect the choice of shape.
            const int gs = greyOf(s.source.pixelValue(s.view, p.x(), p.y()));
            const double n = level(gs);
            if (blending)
                slot = blendSlot(int(n));
            else
                slot = plainSlots[shapeIndexForLevel(n < 0 ? -1 : int(n), count)];
        }
        if (slot < 0)
            return;
        // Rotation.
        double r = 0.0;
        // Mode 0 turns all cells alike, mode 1 turns each by one angle more than the one before,
        // and mode 2 turns by the grey, up to the full angle at level 255. With an angle of 90
        // degrees, level 51 gives 18.
        if (rotation_mode == 0) {
            r = angle;
        } else if (rotation_mode == 1) {
            r = index * angle;
        } else if (rotation_mode == 2) {
            // Sampled at the raised centre, so the relief also influences the turn.
            const QPointF c = s.source.pixelOf(centre);
            const int gr =
                greyOf(s.source.pixelValue(s.view, std::round(c.x()), std::round(c.y())));
            const double n = level(gr);
            // The level taken as an unsigned 32-bit number, as the turn has always read it.
            const double un = n < 0 ? double(quint32(qint64(n))) : n;
            r = un * angle / 255.0;
        }
        // The cell is written only here, once all tests are passed. Each earlier return leaves it
        // as the resize made it.
        cell.x = centre.x();
        cell.y = centre.y();
        cell.side = size;
        cell.cosA = float(std::cos(r));
        cell.sinA = float(std::sin(r));
        cell.shape = slot;
    };

    qint64 total = 0;
    switch (parity) {
    case 0:
        total = qint64(columns) * rows + qint64(columns + 1) * (rows + 1);
        break;
    case 1:
        total = qint64(columns + 1) * (rows + 1);
        break;
    case 2:
        total = qint64(columns) * rows;
        break;
    case 3:
        total = randomPoints.size();
        break;
    default:
        total = 0;
    }
    // The same counts as in setupGrid, except that layout 3 uses the points really drawn and not
    // the whole fine grid.
    total = std::min<qint64>(total, MaxCells);
    table->cells.resize(size_t(total));

    const qint64 lattice = qint64(columns + 1) * (rows + 1);
    for (qint64 i = 0; i < total; ++i) {
        // Checked once in 4096 cells to keep it cheap. A cancelled build is thrown away and the
        // table published before stays in place.
        if ((i & 4095) == 0 && context.cancelled())
            return;
        HalftoneCells::Cell &cell = table->cells[size_t(i)];
        switch (parity) {
        case 0:
            // Layout 0 lists the corners first and then the centres. With 4 columns and 3 rows
            // there are 20 corners, so entry 7 is the corner at x = 2, y = 1 and entry 20 is the
            // first centre. The index passed on starts again at 0 for the centres, which restarts
            // the turn in rotation mode 1.
            if (i < lattice)
                cellAt(int(i), int(i % (columns + 1)), int(i / (columns + 1)), 0.0, cell);
            else
                cellAt(int(i - lattice), int((i - lattice) % columns), int((i - lattice) / columns),
                       0.5, cell);
            break;
        case 1:
            cellAt(int(i), int(i % (columns + 1)), int(i / (columns + 1)), 0.0, cell);
            break;
        case 2:
            // With 0 columns the total is 0 too, so this modulo is never reached with a zero
            // divisor.
            cellAt(int(i), int(i % columns), int(i / columns), 0.5, cell);
            break;
        case 3:
            // The points are already in fine grid coordinates, matching the steps that
            // placeRandomPoints divided by ten.
            cellAt(int(i), randomPoints.at(int(i)).x(), randomPoints.at(int(i)).y(), 0.0, cell);
            break;
        default:
            break;
        }
    }
    publish(std::move(table));
}
