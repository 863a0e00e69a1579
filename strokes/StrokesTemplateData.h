#pragma once

#include "curves/CurveNode.h"
#include "model/GraphicsGroupData.h"
#include "strokes/CurvePiece.h"
#include "strokes/InvalidationLevels.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QTransform>
#include <QVector>

#include <limits>
#include <mutex>
#include <vector>

struct CurvePiece;
struct StrokesRenderContext;

// Progress of a render, counted by a strokes group and its templates. The passes report their
// own share on top of the progress already done; the render thread connects to renderingProgress
// while a group renders, directly, so the receiver runs on the thread that reports.
//
// THREAD-SAFETY: templates rendered side by side report from several threads; every report and
// every change of the progress done goes through the mutex, so the receiver sees them one at a
// time and in an order.
class RenderingProgressNotifier : public QObject
{
    Q_OBJECT

public:
    int done() const;
    void reset();
    // Adds a finished template's weight and reports the new total.
    void advance(int weight);
    // A pass's own share of the template it works on.
    void report(int share);

public slots:
    void continueProgress(int progress) { report(progress); }

signals:
    void renderingProgress(int progress);

private:
    mutable std::mutex mutex;
    int progressDone = 0; // under mutex
};

// The base of every stroke template kind. Its children are the engraving strokes that the passes
// make; the base curves its kind generates live in a group of their own (source curves). It holds
// every engraving parameter the passes read, the dirty flags of the invalidation levels and the
// pass mask of its kind.
//
// Threads: the render thread reads the parameters and writes the dirty flags, the source curves,
// the template rect and the children, while the GUI thread changes parameters through the
// setters. Nothing is locked: a flag raised during a pass stays raised and the next render
// serves it.
class StrokesTemplateData : public GraphicsGroupData
{
public:
    StrokesTemplateData();
    ~StrokesTemplateData() override;

    static vxGraphics handle(StrokesTemplateData *object) { return vxGraphics(object); }
    // The template behind a handle, or null when the handle holds no template.
    static StrokesTemplateData *fromHandle(const vxGraphics &object);

    quint32 classId() const override { return 0x01001100u; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    // The base record of the older object stream (TemplateStream.cpp), after the group part.
    bool readStream(ObjStreamReader &reader) override;
    int intProperty(quint32 id, int defaultValue) const override;
    void setIntProperty(quint32 id, int value) override;
    bool boolProperty(quint32 id, bool defaultValue) const override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    // What the template keeps under a value that reads otherwise while its feature is off (the
    // dashes threshold reads 255, the relief's rise and smoothing 0); any other id reads as
    // above. A history step records these, so that its undo gives back the kept value and not the
    // stand-in, which would overwrite it once the feature is on again.
    int storedIntProperty(quint32 id, int defaultValue) const;
    double storedDoubleProperty(quint32 id, double defaultValue) const;
    void setDoubleProperty(quint32 id, double value) override;
    void setBoolProperty(quint32 id, bool value) override;
    bool link(quint32 id, vxGraphics &out) const override;
    void setLink(quint32 id, const vxGraphics &object) override;
    QVariant property(quint32 id, const QVariant &defaultValue) const override;
    void setProperty(quint32 id, const QVariant &value) override;
    bool update() override;
    void postUpdate() override {}
    void endUpdate() override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;
    void dispose() override;
    void copyParameters(const vxGraphics &source) override;
    void transformChanged() override;
    bool isLeafInTree() const override { return true; }
    QList<int> propertyIds() const override;

    virtual quint64 parameterSignature() const { return classId(); }
    // The picture of the kind shown in template lists; plug-in kinds answer their plug-in's.
    virtual QPixmap icon() const;
    // A template's preview is its kind's icon at the icon's own size, whatever size is asked.
    QImage renderPreview(const QSize &size, const PaintContext &context) override;
    virtual int strokesCount() const { return childCount(); }
    virtual bool hasCustomStrokes() const { return false; }
    virtual bool drawsOnFreeMesh() const { return true; }
    // Whether the source curves already carry the closed flag their maker meant: the mapping onto
    // the form then leaves an open curve open however near its ends come. The kinds that make
    // their curves from numbers answer false, and a curve whose ends meet on the form is closed.
    virtual bool keepsClosedFlags() const { return false; }
    // The generated stroke at an index; null outside the list.
    virtual vxGraphics strokeAt(int index) const;
    // The group of curves a free-curve kind draws its strokes along (grid coordinates of the
    // mesh); null for the kinds that generate their own.
    virtual vxGraphics templateCurves() const { return vxGraphics(); }
    // Where the stroke at an index is placed: kinds that reuse one stroke curve in many places
    // (halftone cells) answer each place's transform; identity in the base.
    virtual QTransform strokePlacement(int) const { return QTransform(); }
    // The stroke at an index with its placement, both from the same render: a walk on another
    // thread than the render's takes them together, never a stroke of one render placed where
    // the next one puts it.
    virtual vxGraphics strokeAt(int index, QTransform &placement) const;
    virtual double strokeAngle(int index) const;
    virtual int progressWeight() const { return 100; }
    virtual void prepare(StrokesRenderContext &) {}
    virtual void generate(StrokesRenderContext &) {}
    virtual void afterGenerate(StrokesRenderContext &) {}
    // Keeps the stretches of each stroke whose brightness lies between the continuity limits and
    // whose width reaches the minimum (interval set 0) and records where the raster mask lets it
    // through (set 1); appends the strokes that keep something to `out`.
    virtual void applyContinuity(StrokesRenderContext &context, const QVector<vxGraphics> &strokes,
                                 QVector<vxGraphics> &out);
    // Breaks interval set 2 of every rendered stroke, within its set 0, into dashes whose period
    // and gap follow the brightness of the dashes picture.
    void applyDashes(StrokesRenderContext &context);
    // Writes each stroke's width function from the brightness under it (and the bas-relief
    // displacement along its normal when that is on).
    virtual void applyThickness(StrokesRenderContext &context, const QVector<vxGraphics> &strokes);
    // Gives each stroke the pen and fill colours of the colour mode.
    virtual void applyColor(StrokesRenderContext &context, const QVector<vxGraphics> &strokes);
    // Cuts the strokes where they cross the context's mask curves and joined mask curves: the
    // stretches whose middle lies inside the mask and outside the joined region are kept
    // (interval set 4, and set 0 is limited to them). Cut ends are pulled back by half the width
    // with `curve_cup` 1; with `null_tails_count` above 0 shallow crossings thin the stroke.
    virtual void cutAtMaskCurves(StrokesRenderContext &context, const QVector<vxGraphics> &strokes);
    // Raises the dirty flags of the level and marks the template changed.
    virtual void invalidate(int level);
    virtual QList<vxGraphics> strokeMaskCurves() const { return {}; }

    static void invalidateHandle(const vxGraphics &object, int level);
    static int drawingMode(const vxGraphics &object);

    // True when the strokes can be drawn with one width: the group samples the empty
    // placeholder picture, or the width never varies and no end is cut back or tapered.
    bool hasConstantWidth() const;
    // Stores both limits and invalidates at the continuity level, without comparing.
    void setContinuityLimits(int up, int down);
    bool needsRender() const { return dirtyFlags().any(); }
    Invalidation::DirtyFlags dirtyFlags() const;

    // Strokes clones take their base curves from another template.
    vxGraphics makeStrokesClone() const;
    // False when the source would make a chain of clones that returns to this template.
    bool setSourceStrokes(const vxGraphics &source);
    const vxGraphics &sourceStrokes() const { return SourceStrokes; }
    // The ARGB colour in which the strokes are shown.
    quint32 strokeColor() const;
    // Drops the rendered strokes so that the next render makes them again.
    void clearStrokes();

    const vxGraphics &sourceCurves() const { return source_curves; }
    // Appends the pieces of the source curves (density 0.5, list index = position): whole curves
    // for a negative interval-set number, else the parts inside that set of each curve. False,
    // with `out` as it was, when `out` would hold more than `limit` pieces.
    bool strokePieces(QVector<CurvePiece> &out, int role, int intervalSet,
                      int limit = std::numeric_limits<int>::max()) const;
    QRectF templateRect() const { return template_rect; }
    void setTemplateRect(const QRectF &rect) { template_rect = rect; }

    // The pass driver of one render: base generation and the passes that the dirty flags and
    // the request flags of the context ask for, in chain order; the rendered strokes become the
    // template's children.
    void runPasses(StrokesRenderContext &context);
    // Fills the source curves with the kind's lines mapped onto the context's form (a clone
    // copies its source's mapped curves) and numbers them.
    virtual void generateBase(StrokesRenderContext &context);
    // Breaks the strokes where they cross the context's wrinkle curves and bends the broken ends
    // along the wrinkle; the pieces replace the source curves.
    virtual void applyWrinkles(StrokesRenderContext &context, const QVector<vxGraphics> &strokes);
    // Moves the source curves from template-rect coordinates into the unit square.
    void resetSourceCurves();
    // The same, for a caller that gathered the source curves' extent while adding them.
    void resetSourceCurves(const ChildrenExtent &curvesExtent);
    // Replaces every source curve by its image on the context's form; without a form the unit
    // square is laid onto the template rect.
    void mapOntoForm(StrokesRenderContext &context);
    // Interval set `index` of every source curve becomes the whole curve.
    void resetSourceIntervals(int index);
    // Interval set 6 of every rendered stroke: the stretches that are finally drawn.
    void finishIntervals();
    void clearEdgePieces() { edgePieces.clear(); }

    // The edged-strokes passes against the context's edge pieces. Breaks: each stroke gets a gap
    // around every crossing with an edge, sized by the brightness there (sets 2 and 5). Cells:
    // the stretch of a stroke between two neighbouring edges is taken out and a short cross
    // stroke laid across the cell instead; cross strokes lead the template's children.
    void breakStrokesAtEdges(StrokesRenderContext &context, const QVector<vxGraphics> &strokes);
    void crossStrokesInCells(StrokesRenderContext &context, const QVector<vxGraphics> &strokes);
    // The edged pass that `crossed_dir` chooses, on the rendered strokes; none for other values.
    void applyEdgedStrokes(StrokesRenderContext &context);
    // Refills the edge pieces of an edge template as its group lends them to the templates
    // before it (none while it is itself cut in cells) and adds them to the context.
    void lendEdges(StrokesRenderContext &context);
    // The pieces the visible stretches of the source curves lend as edges; false, with `out` as
    // it was, when `out` would hold more than `limit` pieces.
    bool edgeStrokePieces(QVector<CurvePiece> &out,
                          int limit = std::numeric_limits<int>::max()) const;
    // The edge pieces one render holds at most, lent by its templates and by its groups' global
    // edges together: about 0.2 GB of records besides the parts of strokes they name. A page
    // hatched at a fraction of a millimetre lends a few hundred thousand; past the budget a
    // template lends none, and says so in the log.
    static constexpr int MaxEdgePieces = 1 << 21;
    // The strokeIndex that marks cross strokes made by crossStrokesInCells.
    static constexpr int CrossStrokeIndex = 0xfffff1;
    // The interval set in which every rendered stroke keeps its set 0 as the template's own
    // passes left it. The combining passes narrow set 0 at every render of the group, also for
    // templates whose own passes did not run again, so each render starts them from this.
    static constexpr int OwnKeptSet = 7;
    void keepOwnIntervals();
    void restoreOwnIntervals();
    // The stroke-mask curves of the group's templates other than `except`, in child order.
    static QList<vxGraphics> otherMaskCurves(const vxGraphics &group, const vxGraphics &except);
    static QList<vxGraphics> maskCurvesOf(const vxGraphics &object);

    // Pieces of this template's strokes that cut the strokes of the templates before it.
    QVector<CurvePiece> edgePieces;

    bool enbl_dotted = false;
    bool enbl_width = true;
    bool enbl_basrelief = false;
    quint32 channel_mask = 0;
    bool channel_invert = false;
    qint32 channel_mode = 0;
    qint32 color_mode = 0;
    quint32 color = 0;
    qint32 uplimit = 0;
    qint32 downlimit = 255;
    bool invert_cont = false;
    bool invert_wdth = false;
    double multiplier = 1.0;
    double base_width = 0.1;
    bool static_stroke = false;
    double black_max_len = 1.0;
    double black_min_constlen = 0.2;
    double white_max_len = 1.0;
    double white_min_const_len = 0.2;
    qint32 white_down_limit = 128;
    bool invert_dotted = false;
    double null_tails_count = 0.0;
    bool is_edge = false;
    bool edge_global = true;
    bool edged_dashes = false;
    bool edged_strokes = false;
    double edge_mul = 1.0;
    bool random_continuity = true;
    double bsrf_rise = 1.0;
    qint32 bsrf_smoothness = 2;
    double bsrf_random = 0.0;
    qint32 bsrf_front = 0;
    qint32 dashes_orientation = 2;
    qint32 page_b = 0;
    // A picture of the template kept by the outlines kind, cleared by the vertex-array builder.
    QImage imageCache;
    bool imageCacheValid = false;
    qint32 width_mode = 0;
    qint32 smooth_width = 2;
    double min_length = 0.01;

    // Written by the render thread, raised by invalidate, the readers and setSourceStrokes.
    bool baseDirty = false;
    bool basreliefDirty = false;
    bool continuityDirty = false;
    bool thicknessDirty = false;
    bool colorDirty = false;

    bool is_clone_strokes = false;
    qint32 passMask = 0;    // bits of Invalidation::PassFlag, set by each kind
    qint32 drawMode = 1;    // 1 plain strokes, 2 strokes drawn through the stencil
    qint32 null_in_cut = 1; // -1: not applicable to the kind, neither written nor read
    qint32 curve_cup = 0;
    qint32 thick_cup = 0;
    QRectF unitRect = QRectF(0, 0, 1, 1);
    qint32 crossed_dir = 0;
    double length_black = 40.0;
    double length_white = 20.0;
    RenderingProgressNotifier progress;
    qint32 vertexStep = 1;
    vxGraphics continuity_pict;
    vxGraphics thickness_pict;
    vxGraphics dashes_pict;
    vxGraphics basrelief_pict;
    bool wrinkles_enbl = true;

    // Set through the SelectedPreview property; marks the template in the preview panel.
    bool previewSelected = false;

    // The grey values the thickness pass read at the samples of each base curve (by object
    // number), kept while the picture and its place stay the same: an edit of the thickness
    // parameters alone maps them to widths again without reading the picture. Used and written
    // by the thread that renders the template.
    struct ThicknessGreys
    {
        const void *picture = nullptr;
        qint64 imageKey = 0;
        QTransform toPixels;
        bool invert = false;
        QHash<quint32, QByteArray> samples;
    };
    ThicknessGreys thicknessGreys;

    // Node buffers of the width functions that the strokes a render dropped held, for the next
    // thickness pass to fill for its new strokes: a page's worth of samples is then neither
    // allocated nor first touched again at every render. Used by the thread that renders the
    // template.
    std::vector<CurveNodeList> spareWidthNodes;
    // Keeps, in place of the spare buffers kept before, the width nodes of `dropped` strokes that
    // nothing else holds, and empties `dropped`.
    void keepWidthNodes(QVector<vxGraphics> &dropped);

protected:
    // The default thickness follows the installed document: a single-workspace document starts
    // templates at the base width.
    static double defaultMultiplier(double baseWidth);

    vxGraphics source_curves;
    QRectF template_rect;
    vxGraphics SourceStrokes;

private:
    void raiseLevels(std::initializer_list<int> levels);
    bool setPicture(vxGraphics &field, const vxGraphics &picture, int level);
};
