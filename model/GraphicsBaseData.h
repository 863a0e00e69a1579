#pragma once

#include "model/GraphicsData.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <functional>

class BandShare;
class ExportContext;
class ObjStreamReader;
class QImage;
class QKeyEvent;
class QPainter;
class QPainterPath;
class QTextStream;
class vCanvasEvent;

// Passed to paint, renderPreview and previewIcon.
struct PaintContext {
    bool fitStrokeOutlines = false;  // strokes painters fit their outlines before painting
    bool makeMissingIcon = false;    // previewIcon makes an icon that is missing
    double scale = 1.0;              // not 1: painters skip strokes smaller than 2 device pixels
    QString progressTitle;           // empty: no progress report while painting
    int previewSize = 256;           // height of a preview icon in pixels
    QColor fillColor = Qt::transparent;
    bool previewMode = false;        // painting a preview icon: section layers paint all levels
    int level = -1;                  // -1: every level
    QColor paperColor = Qt::white;
    // Set while an export paints: the strokes painters then go on whatever the process-wide
    // paint-cancel flag says, since a preview that raises it must not cost an export its strokes.
    bool ignoreCancel = false;
    // Coarser stepping of strokes drawn along their centre line (preview icons).
    bool fastSampling = false;
    // Set on the painters of a picture painted in bands: what a shape reaching several bands
    // would cost each of them is made once there, and the band's first row in the picture.
    BandShare *bandShare = nullptr;
    int bandTop = 0;
};

// Made by the canvas for every repaint and handed to every draw; groups pass it on.
struct DrawContext {
    // Draw as if selected: a group ORs in its own selected flag for its children.
    bool highlight = false;
    // GL coordinates are the painter's transform followed by a scale by this ratio.
    int devicePixelRatio = 1;
    // Its transform maps the drawn object's coordinates to widget pixels.
    QPainter *painter = nullptr;
    int level = -1; // -1: every template; else only the template at this index
    double opacity = 1.0;
    // Set on the canvas's second (overlay) pass: section layers shade outside their masks.
    bool maskOverlay = false;
    QColor overlayColor;
    // Widget pixels per document unit (the view's horizontal scale).
    double zoom = 1.0;
    // Selected templates are drawn tinted with the selection colour.
    bool tintSelected = true;
    // Some strokes template of the model is selected.
    bool templateSelected = false;
    // Exactly one object is selected and it is not a layer.
    bool singleSelection = false;
    // The content pass: strokes are drawn.
    bool drawStrokes = false;
    // The overlay pass with bounds shown: bounds and decorations are drawn.
    bool drawDecorations = false;
    QColor selectionColor;
};

// Result and state of a hit test.
struct HitRecord {
    vxGraphics object;
    QTransform transform;       // from the hit object's coordinates to where the test started
    double distance = 0.0;      // the tolerance going in; lowered by every successful hit
    int detail = 0;             // filled by the hit tests of some classes
    quint32 kinds = 7;          // the kinds of hit allowed
};

using HitFilter = std::function<bool(const HitRecord &)>;
using ChildPredicate = std::function<bool(const vxGraphics &)>;

class GraphicsPersistentData : public GraphicsData
{
};

// A document object that can sit in a tree: it is drawn, painted, hit and moved.
class GraphicsBaseData : public GraphicsPersistentData
{
public:
    GraphicsBaseData();
    ~GraphicsBaseData() override;

    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    bool link(quint32 id, vxGraphics &out) const override;
    void setLink(quint32 id, const vxGraphics &object) override;
    int removeLink(quint32 id) override;
    QVariant property(quint32 id, const QVariant &defaultValue) const override;
    void setProperty(quint32 id, const QVariant &value) override;
    void dispose() override;

    virtual bool readStream(ObjStreamReader &reader);
    virtual void paint(QPainter &painter, const PaintContext &context);
    virtual QRectF boundingRect() const { return QRectF(); }
    virtual void copyParameters(const vxGraphics &) {}
    virtual void draw(DrawContext &context);
    // Whether draw numbers its own units of a drawing made in parts (DrawParts): a plain group
    // does, through its children. The group drawing an object that does not counts it as one.
    virtual bool drawsInParts() const { return false; }
    virtual void paintThumbnail(QPainter &, const QRectF &) {}
    virtual double distanceTo(const QPointF &point, double tolerance) const;
    virtual void updatePixelTransform() {}
    virtual bool hitTestDistance(const QPointF &point, double tolerance) const;
    virtual bool hitTest(const QPointF &point, HitRecord &record);
    virtual bool hitTestFiltered(const QPointF &point, HitRecord &record, const HitFilter &filter);
    virtual bool findChild(vxGraphics &out, const ChildPredicate &predicate) const;
    virtual void aboutToBeRemoved() {}
    virtual void toolActivated() {}
    virtual void toolDeactivated() {}
    virtual void translate(double dx, double dy);
    virtual void transformChanged() {}
    virtual bool descendsOnHitTest() const { return false; }
    virtual bool isLeafInTree() const { return false; }
    virtual void fitTo(const QRectF &) {}
    virtual void rotate(const QPointF &, double) {}
    virtual void setTransform(const QTransform &transform);
    virtual void storeNamedTransform(const QString &name);
    virtual void restoreNamedTransform(const QString &name);
    virtual void removeChild(const vxGraphics &) {}
    virtual QList<int> propertyIds() const { return {}; }
    virtual int indexOf(const vxGraphics &) const { return -1; }
    virtual int childCount() const { return 0; }
    virtual void insertChild(int, const vxGraphics &) {}
    virtual void appendChild(const vxGraphics &) {}
    virtual vxGraphics childAt(int) const { return vxGraphics(); }
    virtual bool findDragTarget(const vCanvasEvent &, vxGraphics &) { return false; }
    virtual bool acceptsDrag(const vCanvasEvent &) { return false; }
    virtual void dragStarted(const vCanvasEvent &) {}
    virtual void dragMoved(const vCanvasEvent &) {}
    virtual void dragFinished(const vCanvasEvent &) {}
    virtual void mouseMoved(const vCanvasEvent &) {}
    virtual bool findClickTarget(const vCanvasEvent &, vxGraphics &) { return false; }
    virtual bool acceptsClick(const vCanvasEvent &) { return false; }
    virtual void clicked(const vCanvasEvent &) {}
    virtual bool findDoubleClickTarget(const vCanvasEvent &, vxGraphics &) { return false; }
    virtual bool acceptsDoubleClick(const vCanvasEvent &) { return false; }
    virtual void doubleClicked(const vCanvasEvent &) {}
    virtual bool keyPressed(QKeyEvent *) { return false; }
    virtual void keyReleased(QKeyEvent *) {}
    virtual bool findHoverTarget(const vCanvasEvent &, vxGraphics &) { return false; }
    virtual bool acceptsHover(const vCanvasEvent &) { return false; }
    virtual void hoverEntered(const vCanvasEvent &) {}
    virtual void hoverLeft(const vCanvasEvent &) {}
    virtual void hoverMoved(const vCanvasEvent &) {}
    virtual QImage renderPreview(const QSize &size, const PaintContext &context);
    virtual bool previewIcon(vxGraphics &out, const PaintContext &context);
    virtual void makePreviewIcon();
    virtual void invalidatePreview();
    virtual bool isDescendantOf(const vxGraphics &ancestor) const;
    virtual void writeEps(QTextStream &, ExportContext &) {}
    // Objects that render strokes (strokes groups and meshes, above this folder) answer these two:
    // a section above changed how it masks them, or everything must be rendered again.
    virtual void enclosingMaskChanged() {}
    virtual void invalidateAllStrokes() {}
    // The outline in the object's own coordinates, for the section layers' mask overlay: curves
    // (above this folder) answer their painter path; everything else an empty path.
    virtual QPainterPath outlinePath() const;

    // Paints the object into a PNG or JPEG image, or a PDF page, of the context's page size and
    // resolution, with the page's top left at the origin whatever the page's own x and y. False,
    // with any old file left as it was, for other formats, a resolution or page that makes no
    // picture, a raster over the bounds of pictures read from files (maxImageSide a side,
    // maxImagePixels in all: 1 GiB of ARGB32), and a file that cannot be written.
    bool exportImage(const QString &fileName, const ExportContext &context);
    // Every object this one holds a handle to besides its children and its parent: links, the
    // preview icon and the slots a class adds (pictures, curves, edges). The file readers walk it
    // to tell which of the objects they made a result keeps, so a class that keeps an object in a
    // slot of its own lists it here.
    virtual void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const;

    static void setParent(const vxGraphics &object, const vxGraphics &parent);
    const vxGraphics &parent() const { return parentHandle; }
    const QTransform &transform() const { return objectTransform; }
    void changeTransform(const QTransform &transform);
    QTransform transformUpTo(const vxGraphics &stop) const;
    static bool isVisibleInTree(const vxGraphics &object);
    static bool isLockedInTree(const vxGraphics &object);
    static bool selectedAncestor(const vxGraphics &object, vxGraphics &out);
    bool previewImage(vxGraphics &out, const QSize &size, const PaintContext &context);
    void previewOrEmpty(vxGraphics &out);
    const vxGraphics &cachedPreviewIcon() const { return previewIconHandle; }
    void setPreviewIcon(const vxGraphics &icon) { previewIconHandle = icon; }
    const QMap<QString, QTransform> &namedTransforms() const { return savedTransforms; }
    const QMap<quint32, vxGraphics> &links() const { return linkedObjects; }
    const QHash<quint32, QVariant> &variantProperties() const { return variants; }

    static void pushGLTransform(const QTransform &transform);
    static void popGLTransform();

    // Meaning left to the classes that use them: the strokes engine copies the flag between
    // templates, the selection tool reads it on the selected object.
    int userValue = 0;
    bool userFlag = true;

protected:
    // Distance from a point to the outline of a rectangle (its four edges as segments).
    static double distanceToRectEdges(const QRectF &rect, const QPointF &point);

    vxGraphics parentHandle;
    QTransform objectTransform;
    QMap<QString, QTransform> savedTransforms;
    QMap<quint32, vxGraphics> linkedObjects;
    vxGraphics previewIconHandle;
    QHash<quint32, QVariant> variants;
};

// A preview icon is at most this many times as wide as it is high; a wider object gets a lower
// icon of the same aspect, so a long thin line cannot ask for millions of pixels.
constexpr int maxPreviewAspect = 8;
// The pixel size of a preview icon of the given height for an object with these bounds: the
// object's aspect (1 when the bounds are empty), held to maxPreviewAspect, at least one pixel each
// way. Empty for a height that is not positive.
QSize previewIconSize(const QRectF &bounds, int height);

void drawGLRect(const QRectF &rect, const QColor &color);
// The four corners of a rectangle, as QTransform::quadToQuad wants them (no closing point).
QPolygonF rectCorners(const QRectF &rect);
// Euclidean distance between two points.
double pointDistance(const QPointF &a, const QPointF &b);
