#pragma once

#include "model/MaskCurveList.h"
#include "strokes/StrokesTemplateData.h"

#include <QImage>
#include <QMap>
#include <QSet>

// The raster mask of a strokes group, a plain record that the render hands to the passes.
struct MaskData
{
    MaskData();
    ~MaskData();

    vxGraphics maskPicture;     // the built mask laid over the source picture
    vxGraphics maskOverlay;     // tinted copy of the mask shown on the canvas
    QImage maskMap;             // painted mask in source-picture pixels; white = not masked
    vxGraphics maskCurvesGroup; // curves from which a new mask map is painted
    bool mask_enabled = false;
    // The mask is joined to the group: free meshes re-map it when their transform changes.
    bool joined_mask = true;
    bool invert_mask = false;
    int tolerance = 10; // blur radius of the mask picture, margin of the mask map crop
    bool is_transparent = true;
    int transsparency = 0; // 0..255; from 100 on the mask is off
    QRectF mask_map_rect;
    int mask_resolution_dpi = 0;
    QList<vxGraphics> wrinkles;
};

// The document object that holds stroke templates as its children and turns them into engraving
// strokes from the brightness of its picture. Free meshes derive from it and add a form.
//
// Threads: the render thread renders the group and writes the dirty-children set, the flags and
// the templates' strokes while the GUI thread edits and draws it; there is no lock. Display lists
// are created and deleted only on the GUI thread with the canvas's GL context current.
class StrokesGroupData : public GraphicsGroupData, public MaskData, public MaskCurveList
{
public:
    StrokesGroupData();
    ~StrokesGroupData() override;

    static vxGraphics create();
    static vxGraphics handle(StrokesGroupData *group) { return vxGraphics(group); }
    // The group behind a handle, or null when the handle holds no strokes group.
    static StrokesGroupData *fromHandle(const vxGraphics &object);

    quint32 classId() const override { return 0x01004100u; }
    GraphicsData *newInstance() const override { return new StrokesGroupData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    int intProperty(quint32 id, int defaultValue) const override;
    void setIntProperty(quint32 id, int value) override;
    bool boolProperty(quint32 id, bool defaultValue) const override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    void setBoolProperty(quint32 id, bool value) override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    void dispose() override;
    bool hitTest(const QPointF &point, HitRecord &record) override;
    void transformChanged() override;
    void setTransform(const QTransform &transform) override;
    void removeChild(const vxGraphics &child) override;
    void insertChild(int index, const vxGraphics &child) override;
    void appendChild(const vxGraphics &child) override;
    bool findDragTarget(const vCanvasEvent &event, vxGraphics &out) override;
    bool findClickTarget(const vCanvasEvent &event, vxGraphics &out) override;
    bool findDoubleClickTarget(const vCanvasEvent &event, vxGraphics &out) override;
    bool findHoverTarget(const vCanvasEvent &event, vxGraphics &out) override;
    GroupStructure structure() override;
    void restoreStructure(const GroupStructure &snapshot) override;
    void enclosingMaskChanged() override;
    void invalidateAllStrokes() override;

    // Brings every template's strokes up to date: the pass driver of each template that needs
    // it (clones last), then the passes that combine templates and the drawn intervals.
    virtual void render(StrokesRenderContext &context);
    // The curves that mask the strokes of `templ`: the group's vector masks and own mask curves
    // cut by the stroke-mask curves of its other templates.
    QList<vxGraphics> collectMaskCurves(const vxGraphics &templ) const;

    // Free meshes re-map a joined raster mask with the transform; a plain group has nothing to do.
    virtual void transformMask(const QTransform &) {}
    virtual QList<vxGraphics> strokeMaskCurves() const { return {}; }

    // A change of the vector mask: every template redoes its continuity and every display list
    // is recorded again.
    void maskChanged() override;

    void addTemplates(const QVector<vxGraphics> &templates, bool clone);
    void replaceTemplate(const vxGraphics &newTemplate, const vxGraphics &oldTemplate);
    void removeAllTemplates();
    void regenerateTemplates();
    // Calls invalidate of every child template in child order, then marks the group changed.
    void invalidate(int level);

    void setIntervalMul(double value);
    void setThicknessMul(double value);
    void setRotationMul(double value);
    void setMaskEnabled(bool enabled);
    void setMaskMap(const QImage &image, const QRectF &rect);
    void setMaskMapImage(const QImage &image);
    void setMaskPicture(const vxGraphics &curves);
    void setJoinedMask(bool joined);
    // Adds a wrinkle curve (drawn green) that free meshes apply to their templates.
    void addWrinkle(const vxGraphics &curve);
    // Bakes the multipliers into every template's own parameters and resets them.
    void applyMultipliers();

    // Own picture, else the enclosing section's, else the installed document's page picture.
    vxGraphics findSourcePicture() const;
    static vxGraphics sourcePicture(const vxGraphics &group);
    // Maps the source picture's bounding rectangle onto its pixel rectangle.
    QTransform pictureTransform() const;
    const vxGraphics &ownSourcePicture() const { return SourcePict; }
    void setSourcePicture(const vxGraphics &picture);

    void setChildrenSelected(bool selected);
    bool needsRender() const;
    bool hasEdgedStrokes() const;
    bool hasEdges() const;
    bool hasGlobalEdges() const;
    // After the group's render in a pass: the edge pieces of its templates with `is_edge` and
    // `edge_global` go into the context for the groups rendered after it (computed again,
    // whether or not the template is itself edged).
    void addGlobalEdges(StrokesRenderContext &context) const;
    bool hasEmptyTemplate() const;
    int progressWeight() const;
    void indexChildren();
    void markChildRendered(const vxGraphics &child);
    const QSet<quint32> &dirtyChildren() const { return dirtyChildSet; }

    RenderingProgressNotifier progress;
    double dpi = 0.0;
    bool maskDirty = false;
    bool maskOverlayStale = false;
    bool mask_changed = false; // every mask edit sets it, a render clears it
    quint32 maskFillColor = 0xff000000u;
    bool renderComplete = false;
    int stepsPerSegment = 0;
    bool enbl_move = true;
    double interval_mul = 1.0;
    double thickness_mul = 1.0;
    double rotation_mul = 0.0;
    bool arraysBusy = false; // set by the render thread while it builds vertex arrays

protected:
    StrokesTemplateData *templateAt(int index) const;
    void deleteDisplayList(quint32 key);
    void deleteAllDisplayLists();
    void adoptTemplate(const vxGraphics &child);
    bool anyTemplate(bool (*test)(const StrokesTemplateData &)) const;

    vxGraphics SourcePict;
    QSet<quint32> dirtyChildSet;
    QMap<quint32, quint32> displayLists; // object number of a template -> GL list name
};
