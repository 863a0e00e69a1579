#pragma once

#include "model/DocumentGuard.h"
#include "model/MaskCurveList.h"
#include "strokes/StrokesTemplateData.h"

#include <QImage>
#include <QMap>
#include <QSet>

#include <atomic>
#include <mutex>

// The raster mask of a strokes group, a plain record that the render hands to the passes.
//
// The map is white (0xffffffff) where strokes are masked and black where they show; outside
// mask_map_rect everything is masked. The mask picture is black with the map's grey as alpha.
struct MaskData
{
    MaskData();
    // A record without a curves group of its own, for copies that only borrow the handles.
    enum BorrowedTag { Borrowed };
    explicit MaskData(BorrowedTag) {}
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
// are created, recorded and deleted only in draw, on the GUI thread with the canvas's GL context
// current; the destructor, readXml, dispose and the child operations only hand the names of
// lists to delete over to that context's next draw. paint runs on any thread and writes nothing
// of the group.
class StrokesGroupData : public GraphicsGroupData, public MaskData, public MaskCurveList
{
public:
    StrokesGroupData();
    ~StrokesGroupData() override;

    static vxGraphics create();
    static vxGraphics handle(StrokesGroupData *group) { return vxGraphics(group); }
    // The group behind a handle, or null when the handle holds no strokes group.
    static StrokesGroupData *fromHandle(const vxGraphics &object);
    // Makes the preview icon of every strokes group at or below `object` that has none: renders
    // drop icons and leave them to whoever shows them. The GUI thread holds the document guard
    // for reading around it, as a pass may be writing the strokes.
    static void makeMissingIcons(const vxGraphics &object);

    quint32 classId() const override { return 0x01004100u; }
    GraphicsData *newInstance() const override { return new StrokesGroupData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    bool readStream(ObjStreamReader &reader) override;
    int intProperty(quint32 id, int defaultValue) const override;
    void setIntProperty(quint32 id, int value) override;
    bool boolProperty(quint32 id, bool defaultValue) const override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    void setBoolProperty(quint32 id, bool value) override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;
    void dispose() override;
    void paint(QPainter &painter, const PaintContext &context) override;
    void draw(DrawContext &context) override;
    // Its templates' display lists are replayed in one go: one unit of a drawing in parts.
    bool drawsInParts() const override { return false; }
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
    // it (clones last), then the passes that combine templates and the drawn intervals. The
    // templates before the clones render side by side on WorkerThreads::count() threads; the
    // preview icon is dropped, not made again (makePreviewIcon does that when it is wanted).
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

    // Raster mask (StrokesGroupMask.cpp). The mask picture is built whole from the map and then
    // handed over: a picture once published is never written again, so a reader keeps a finished
    // picture for as long as it holds its handle. One thread at a time builds it (maskLock).
    //
    // Brings the mask picture up to date when the mask is flagged dirty; without a source picture
    // it stays flagged.
    void rebuildMaskPicture();
    // The mask picture, rebuilt first when there is none.
    vxGraphics effectiveMask();
    // Lets go of the mask picture, to be built again from the map as it stands (a map that was
    // fitted when that picture was built).
    void buildMaskPictureFromMapLater();
    // The tinted copy of the mask shown on the canvas (GUI thread), rebuilt when missing or stale.
    vxGraphics maskAlphaPicture();
    // The mask operations on the map: a line of the given width along the boundary of the
    // visible area, the visible area shrunk or grown by an amount of pixels, and the map
    // inverted. False (and nothing done) when the mask is off, there is no map or picture, or
    // the amount is 0 or less.
    bool maskBorder(int width);
    bool maskContract(int amount);
    bool maskExpand(int amount);
    bool invertMask();
    bool maskMapCornerOpaque() const;
    // Paints the curves of a mask-curves group into an image of source-picture pixels: white
    // outside the curves (inside them with invert_mask), black elsewhere.
    void paintMaskCurves(const vxGraphics &curves, QImage &image) const;
    // Step 2 of the render: null unless the raster mask applies (mask on, a form, not forbidden
    // by the context); else the mask is rebuilt when flagged and the passes get a copy of the
    // record that only the render thread uses, so that edits on the GUI thread never change what
    // they read.
    MaskData *maskForRender(const StrokesRenderContext &context);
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

    // Records the display lists of the templates in the dirty set and deletes those of templates
    // that left the group. GUI thread, with the canvas's context current.
    void recordDisplayLists();
    // The display-list name of a template, 0 when it has none.
    quint32 displayListOf(const vxGraphics &templ) const;

    // The process-wide paint cancel: the wizard's page buttons break off a preview painting with
    // it. Exports (PaintContext::ignoreCancel) neither heed nor clear it; any thread may request
    // it.
    static void requestPaintCancel();
    static bool paintCancelRequested();
    // A painter that starts clears the cancel (free meshes; the plain group clears it itself).
    static void clearPaintCancel();
    // The cancel of the run that paints on the calling thread (the preview thread's run, for its
    // duration; null: none). Strokes painters on this thread break off at their next stroke once
    // it is raised, unless they paint an export; paints on other threads never see it.
    static void setRunPaintCancel(const std::atomic<bool> *cancel);
    // The tree session of that run (null: none). Strokes painters on this thread step out of the
    // tree between strokes while the GUI thread waits to hold it, and break off when the hold is
    // an edit, so that no read of the GUI thread waits for a whole object's paint. Painters keep
    // no reference into what a reading hold may change across that step.
    static void setRunPaintSession(DocumentGuard::Session *session);
    static bool runPaintCancelled();

    RenderingProgressNotifier progress;
    double dpi = 0.0;
    bool maskDirty = false;
    // The mask picture is to be built from the map as it stands, without fitting the map to the
    // picture first: set where a map that was fitted when its picture was built comes back
    // without that picture (undo keeps maps, not the pictures built from them).
    bool maskPictureFromMap = false;
    // A mask picture a read or an undo let go of: the next build writes into its pixels when
    // nothing else holds them, which spares the fresh pages of a picture as large as the map.
    vxGraphics spareMaskPicture;
    bool maskOverlayStale = false;
    bool mask_changed = false; // every mask edit sets it, a render clears it
    quint32 maskFillColor = 0xff000000u;
    bool renderComplete = false;
    bool enbl_move = true;
    double interval_mul = 1.0;
    double thickness_mul = 1.0;
    double rotation_mul = 0.0;
    bool arraysBusy = false; // set by the render thread while it builds vertex arrays

protected:
    StrokesTemplateData *templateAt(int index) const;
    void rebuildMaskPictureLocked();
    void buildMaskPictureLocked(const vxGraphics &picture);
    QImage takeSpareMaskImageLocked(const QSize &size);
    void updateMaskMap(const vxGraphics &picture);
    void fitMaskMapToPicture(const QSize &pictureSize);
    void cropMaskMap();
    bool changeMaskMap(int level, bool inverted,
                       const std::function<void(QImage &, const QRect &)> &operation);
    // Border, contract and expand: an operation on the map within its rectangle by an amount of
    // pixels that is more than 0 and bounded by the picture.
    bool changeMaskRegion(int amount,
                          const std::function<void(QImage &, const QRect &, int)> &operation);
    double maskCurvesPixelsPerPoint() const;
    void deleteDisplayList(quint32 key);
    void deleteAllDisplayLists();
    void adoptTemplate(const vxGraphics &child);
    bool anyTemplate(bool (*test)(const StrokesTemplateData &)) const;

    vxGraphics SourcePict;
    QSet<quint32> dirtyChildSet;
    QMap<quint32, quint32> displayLists; // object number of a template -> GL list name
    // Guards the map, its rectangle and resolution, the mask picture and the dirty flag against
    // a rebuild on the other thread.
    mutable std::mutex maskLock;
    MaskData renderMask{MaskData::Borrowed}; // written and read by the render thread only

    // Makes the current GL context the one the lists belong to (lists of another context are
    // let go and every template is recorded again) and deletes the lists let go in it since the
    // last draw. False without a current context.
    bool enterListContext(bool &contextChanged);

private:
    // Releases the children that are no templates, as both readers take them from the file.
    void dropNonTemplates();
    void recordTemplate(StrokesTemplateData &templ, quint32 list);
    // The templates of `due` (none a clone) rendered on `threads` threads, those beyond the
    // templates helping their strokes passes; those that finished go into `rendered` in the
    // order of `due`. False when the render breaks off.
    bool renderSideBySide(StrokesRenderContext &context, const QVector<vxGraphics> &due,
                          int threads, QVector<vxGraphics> &rendered);

    // Serial of the GL context the display lists belong to (0: none yet). Lists are only ever
    // deleted with that context current: names let go elsewhere wait for its next draw.
    quint64 listContext = 0;
};
