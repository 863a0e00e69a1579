#pragma once

#include "model/DocumentGuard.h"
#include "model/vxGraphics.h"
#include "strokes/CurvePiece.h"

#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QTransform>

class FormCalculator;
struct MaskData;
struct MaskCutScratch;

// The record that travels through one render of strokes groups. The render thread keeps one for
// a whole pass; free meshes, transparent sections and the preset preview render on copies. It is
// a plain value: copying shares the handles and lists (implicitly shared), and the pointers point
// into objects that outlive the render and are never freed through it.
struct StrokesRenderContext
{
    StrokesRenderContext();
    StrokesRenderContext(const StrokesRenderContext &other);
    StrokesRenderContext &operator=(const StrokesRenderContext &other);
    ~StrokesRenderContext();

    // Unites the current mask curves (odd-even fill) with the given curves and replaces the
    // list by the outline curves of the union.
    void uniteMaskCurves(const QList<vxGraphics> &curves);

    // Which work may be done (bits of Invalidation::RequestFlag); exactly 1 stops each
    // template after its base generation.
    quint32 requestFlags = 47;
    // The form of the free mesh being rendered; set on the mesh's copy only.
    FormCalculator *form = nullptr;
    // The raster mask of the group being rendered while it applies, else null.
    MaskData *mask = nullptr;
    // The picture the current group samples; each group render replaces it by its own.
    vxGraphics sourcePicture;
    // The sampling picture of the innermost section layer being rendered.
    vxGraphics samplingPicture;
    QTransform pictureTransform;
    // Maps a free mesh's four corners onto the unit square.
    QTransform unitSquareTransform;
    // Edge pieces that cut the strokes being rendered: a group adds those of its own edge
    // templates while it renders and takes them away after; the render thread then adds the
    // global ones, which act on every group rendered later in the pass.
    QVector<CurvePiece> edges;
    // Joined mask curves: strokes are cut away inside their union (odd-even fill).
    QList<vxGraphics> maskCurves;
    double intervalMul = 1.0;
    // Document dpi / 72, truncated: samples per point for the sampling passes.
    qint32 pixelsPerPoint = 1;
    double thicknessMul = 1.0;
    double rotationMul = 0.0;
    // The shared target image of a pass, owned by whoever runs the pass; null in the preset
    // preview. Held by pointer: the pass keeps a painter open on it, and a QImage copied while
    // it is painted on is copied pixel by pixel, so every free mesh's copy of this record would
    // copy the whole page.
    QImage *image = nullptr;
    bool ignoreMask = false;
    // Limits the base curves to the gather polygons (interval set 3, by the template's page_b),
    // carries set 3 over to their images on the form and keeps only it in the continuity pass.
    // A free mesh sets it while its gathers are on.
    bool clipToEdges = false;
    bool gathersOn = false;
    // Front and back gather polygons of a free mesh, in grid parameters: the render's own copy
    // of the lists the mesh handed over.
    QVector<QPolygonF> frontGatherPolygons;
    QVector<QPolygonF> backGatherPolygons;
    // The mask curves of the template being finished (the group's vector mask limited by the
    // stroke-mask curves of its other templates), set before its cut at mask curves: strokes
    // are kept only inside them.
    QList<vxGraphics> templateMaskCurves;
    // Set by a group's render for its combining walk: the cut at mask curves draws its band
    // image there, made once per render, rather than one image per template.
    MaskCutScratch *cutScratch = nullptr;
    // One resampled polyline per wrinkle curve of a free mesh.
    QList<vxGraphics> wrinkleCurves;
    // Pieces of a free mesh's grid lines in the unit square, set on the mesh's copy; the
    // mapping onto the form cuts strokes at them.
    QVector<CurvePiece> gridLines;
    // Carried along with the record; no pass reads it.
    int userValue = 0;
    // The worker's session on the document guard, null when nothing can break the render off
    // (a render on the calling thread's own objects). Copies share it.
    DocumentGuard::Session *guard = nullptr;

    // Between templates: pauses while the GUI thread holds the document; false once the render
    // is to break off.
    bool checkpoint() { return !guard || guard->checkpoint(); }
    // Between strokes: the render is to break off. Never waits.
    bool cancelled() const { return guard && guard->cancelled(); }
};
