#pragma once

#include "model/GraphicsBaseData.h"

#include <QExplicitlySharedDataPointer>
#include <QVector>

// A shared snapshot of a group's sub-tree structure; the grouping undo brings back whole child
// lists with it. It holds handles, so the snapshot keeps its children alive.
struct GroupStructureData : public QSharedData {
    QVector<vxGraphics> children;
    QMap<quint32, QExplicitlySharedDataPointer<GroupStructureData>> nested;
};
using GroupStructure = QExplicitlySharedDataPointer<GroupStructureData>;

// The extent of a group's children as GraphicsGroupData::boundingRect() makes it, built a child
// at a time: a caller that adds many children can have it while each child is at hand instead of
// walking them all again.
class ChildrenExtent
{
public:
    void add(const vxGraphics &child);
    // (0, 0, 0, 0) when nothing was added.
    QRectF rect() const { return first ? QRectF(0, 0, 0, 0) : result; }

private:
    QRectF result;
    bool first = true;
};

// A document object that owns an ordered list of children (the last child is drawn on top).
class GraphicsGroupData : public GraphicsBaseData
{
public:
    GraphicsGroupData();
    ~GraphicsGroupData() override;

    static vxGraphics create();
    static vxGraphics create(const QVector<vxGraphics> &children);

    quint32 classId() const override { return 0x01000100u; }
    GraphicsData *newInstance() const override { return new GraphicsGroupData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    bool accept(vxObjectAcceptor *visitor) override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    void dispose() override;
    bool readStream(ObjStreamReader &reader) override;
    void paint(QPainter &painter, const PaintContext &context) override;
    QRectF boundingRect() const override;
    void draw(DrawContext &context) override;
    bool drawsInParts() const override { return true; }
    double distanceTo(const QPointF &point, double tolerance) const override;
    bool hitTest(const QPointF &point, HitRecord &record) override;
    bool hitTestFiltered(const QPointF &point, HitRecord &record,
                         const HitFilter &filter) override;
    bool findChild(vxGraphics &out, const ChildPredicate &predicate) const override;
    void fitTo(const QRectF &rect) override;
    // fitTo() for a caller that knows the children's extent (boundingRect()) already.
    void fitExtentTo(const QRectF &extent, const QRectF &rect);
    void rotate(const QPointF &centre, double angle) override;
    void setTransform(const QTransform &transform) override;
    void removeChild(const vxGraphics &child) override;
    int indexOf(const vxGraphics &child) const override;
    int childCount() const override { return children.size(); }
    void insertChild(int index, const vxGraphics &child) override;
    void appendChild(const vxGraphics &child) override;
    vxGraphics childAt(int index) const override { return children.at(index); }
    bool findDragTarget(const vCanvasEvent &event, vxGraphics &out) override;
    bool findClickTarget(const vCanvasEvent &event, vxGraphics &out) override;
    bool findDoubleClickTarget(const vCanvasEvent &event, vxGraphics &out) override;
    bool findHoverTarget(const vCanvasEvent &event, vxGraphics &out) override;
    bool keyPressed(QKeyEvent *event) override;
    virtual GroupStructure structure();
    virtual void restoreStructure(const GroupStructure &snapshot);

    void append(const vxGraphics &child);
    void append(const QVector<vxGraphics> &list);
    void insert(int index, const vxGraphics &child);
    bool remove(const vxGraphics &child);
    void removeAt(int index);
    void clear();
    bool contains(const vxGraphics &child) const;
    void setChildrenParent(const vxGraphics &parent);
    bool findByCaption(const QString &caption, vxGraphics &out) const;
    bool hasSelectedDescendant() const;
    vxGraphics transformedCurves(const QTransform &transform) const;
    const QVector<vxGraphics> &childList() const { return children; }

    quint32 displayList = 0;         // cached drawing of strokes groups and free meshes
    bool rebuildDrawing = true;
    bool dissolveOnStreamRead = false;

protected:
    QVector<vxGraphics> children;
};

// True when one of the listed objects descends from the handle.
bool anyDescendantOf(const QVector<vxGraphics> &objects, const vxGraphics &ancestor);

// The group the object is, or null: its type code carries the group family bit 0x100 and the
// object is a GraphicsGroupData.
inline GraphicsGroupData *groupOf(const vxGraphics &object)
{
    return familyMember<GraphicsGroupData>(object, 0x100u);
}

inline bool isGroupFamily(const vxGraphics &object)
{
    return groupOf(object) != nullptr;
}
