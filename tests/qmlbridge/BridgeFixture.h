#pragma once

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/HalftoneStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>

namespace bridgetest {

// The kind makeTemplate creates when none is given; the provider tests expect it to report itself
// as Linear.
constexpr quint32 linearKind = 0x01001101u;

// The canvas as the bridge sees it: a selection group that setSelected and unselectAll change and
// announce through the hub, as the real canvas does.
class FakeCanvas : public vCanvasLink
{
public:
    // The hub is a singleton, so this link replaces whichever canvas was set before; keep one
    // FakeCanvas alive at a time, as the destructor clears the link without looking whose it is.
    FakeCanvas() : selection(GraphicsGroupData::create())
    {
        vEnvironment *hub = vEnvironment::instance();
        hub->setGLWidget(nullptr, this);
        // The real canvas answers these hub requests itself.
        QObject::connect(hub, &vEnvironment::setSelectedRequest, &receiver,
                         [this](vxGraphics o, bool s, bool n) { setSelected(o, s, n); });
        QObject::connect(hub, &vEnvironment::unselectAll, &receiver,
                         [this](bool n) { unselectAll(n); });
    }
    ~FakeCanvas() override { vEnvironment::instance()->setGLWidget(nullptr, nullptr); }

    vxGraphics document() const override { return doc; }
    vxGraphics model() const override { return DocumentData::model(doc); }
    vxGraphics firstSelected() const override
    {
        const auto &list = groupOf(selection)->childList();
        return list.isEmpty() ? vxGraphics() : list.first();
    }
    bool hasSingleSelection() override { return groupOf(selection)->childList().size() == 1; }
    // Only counts the call and tells whether something is selected; the group itself is left as it
    // is.
    bool accumulateSelection() override
    {
        ++accumulations;
        return !groupOf(selection)->childList().isEmpty();
    }
    // The flag is ignored: callers get the live group, not a copy, so later selection changes show
    // through the handle.
    vxGraphics selectionGroup(bool) override { return selection; }
    void setSelected(const vxGraphics &object, bool selected, bool notify) override
    {
        // Logged before anything changes, so even a call that alters nothing leaves an entry; a
        // null object is logged with id 0.
        calls << QStringLiteral("setSelected %1 %2")
                     .arg(object ? object->objectId() : 0)
                     .arg(selected);
        GraphicsGroupData *g = groupOf(selection);
        // An object selected twice stays in the group once, which keeps hasSingleSelection true
        // for it.
        if (selected && !g->contains(object))
            g->append(object);
        if (!selected)
            g->remove(object);
        GraphicsData::setSelected(object, selected);
        if (notify)
            announce();
    }
    void unselectAll(bool notify) override
    {
        calls << QStringLiteral("unselectAll %1").arg(notify);
        // The objects' own flags are reset while the group still lists them; after the clear there
        // would be nothing left to walk.
        for (const vxGraphics &o : groupOf(selection)->childList())
            GraphicsData::setSelected(o, false);
        groupOf(selection)->clear();
        if (notify)
            announce();
    }
    void updateRect(const QRectF &rect) override { redrawn << rect; }

    // A canvas-side selection (a pick on the canvas).
    void pick(const QList<vxGraphics> &objects)
    {
        // Replaces the group without an entry in calls and without GraphicsData::setSelected, so a
        // test sees only the announcement and should not count on the objects' own flags.
        groupOf(selection)->clear();
        for (const vxGraphics &o : objects)
            groupOf(selection)->append(o);
        announce();
    }
    void announce()
    {
        // Sent for an empty group too; listeners get the group first and the plain change notice
        // second.
        emit vEnvironment::instance()->selectionGroupChanged(selection);
        emit vEnvironment::instance()->selectionChanged();
    }

    vxGraphics doc;
    vxGraphics selection;
    QStringList calls;
    QList<QRectF> redrawn;
    int accumulations = 0;
    // The context of the hub connections. It is declared last and so destroyed first, which cuts
    // the connections before the fields their lambdas use are gone.
    QObject receiver;
};

inline vxGraphics makeTemplate(quint32 kind = linearKind)
{
    return createGraphicsObject(kind);
}

inline vxGraphics makeSection(const QString &caption = QString())
{
    vxGraphics s = LrSectionData::create();
    s->caption = caption;
    return s;
}

// With 0 templates the mesh is an empty strokes group, enough for tests that only move it about.
inline vxGraphics makeMesh(int templates = 1)
{
    vxGraphics mesh = FreeMeshData::create();
    for (int i = 0; i < templates; ++i)
        static_cast<GraphicsBaseData *>(mesh.data())->appendChild(makeTemplate());
    return mesh;
}

inline void add(const vxGraphics &parent, const vxGraphics &child)
{
    static_cast<GraphicsBaseData *>(parent.data())->appendChild(child);
}

// A halftone template whose one cell shape is an 8-point black square, put into `square`.
inline vxGraphics makeHalftoneWithASquare(vxGraphics &square)
{
    const vxGraphics halftone = HalftoneStrokesTemplateData::create();
    square = CurveData::fromPoints({{0, 0}, {8, 0}, {8, 8}, {0, 8}}, true, Qt::black, Qt::black);
    square.as<CurveData>()->refresh();
    HalftoneStrokesTemplateData::insertCellShape(halftone, 0, square);
    return halftone;
}

inline vxGraphics child(const vxGraphics &parent, int index)
{
    return static_cast<GraphicsBaseData *>(parent.data())->childAt(index);
}

// A document whose model is the given root section.
inline vxGraphics makeDocument(const vxGraphics &root)
{
    vxGraphics document = DocumentData::create(QSizeF(100, 100), 72);
    DocumentData::setModel(document, root);
    return document;
}

inline void install(FakeCanvas *canvas, const vxGraphics &document)
{
    // The canvas gets the document before the signal goes out, so a listener that asks the canvas
    // for its model already finds the new one. A null canvas is allowed: then only the hub hears
    // of it.
    if (canvas)
        canvas->doc = document;
    emit vEnvironment::instance()->documentInstalled(document);
}

// A document of one mesh with the given number of templates, installed on the canvas.
struct InstalledMesh
{
    InstalledMesh(FakeCanvas *canvas, int templates)
    {
        root = makeSection();
        mesh = makeMesh(templates);
        add(root, mesh);
        install(canvas, makeDocument(root));
    }
    // Disposing the root is enough for the mesh below it. The canvas keeps its document handle, so
    // declare this after the canvas.
    ~InstalledMesh() { root->dispose(); }
    vxGraphics root;
    vxGraphics mesh;
};

// Tears a test tree down: parent links are handles, so a tree is disposed before it goes.
inline void dispose(const vxGraphics &object)
{
    if (object)
        object->dispose();
}

} // namespace bridgetest
