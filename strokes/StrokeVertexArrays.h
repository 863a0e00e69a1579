#pragma once

#include "model/vxGraphics.h"

#include <QMap>
#include <QVector>

#include <mutex>

class StrokesTemplateData;

// One drawable piece of a template's strokes: x, y, 0 for every vertex, in the coordinates of the
// stroke curves. Strips are vertex pairs (left side, right side) for GL_TRIANGLE_STRIP; round caps
// ride in the same strip as pairs (cap point, cap centre). Polylines and halftone cells are plain
// outlines.
using StrokeVertexArray = QVector<float>;
using StrokeVertexArrayList = QVector<StrokeVertexArray>;

// The vertex arrays of every template rendered since the last start of rendering, by the
// template's object number; the canvas uploads them to vertex buffers.
//
// THREAD-SAFETY: every operation takes the store's own lock and may be called from any thread.
// The render thread and the GUI thread (after a curve edit) replace entries whole; readers get a
// copy of a finished list (implicitly shared, so the copy costs a reference) and never see one
// being built: builders assemble their lists outside the store and hand them over in one call.
class StrokeVertexArrayStore
{
public:
    // The process-wide store of the render thread; the free meshes draw from it.
    static StrokeVertexArrayStore &shared();

    void clear();
    void insert(quint32 templateId, const StrokeVertexArrayList &arrays);
    void remove(quint32 templateId);
    // False, with `out` emptied, when the template has no entry.
    bool find(quint32 templateId, StrokeVertexArrayList &out) const;
    bool contains(quint32 templateId) const;
    int size() const;

private:
    mutable std::mutex mutex;
    QMap<quint32, StrokeVertexArrayList> arrays;
};

namespace StrokeVertexArrays {

// Caps on the samples a builder takes, so that a damaged stroke (a segment 1e30 long, a width
// sampled a billion times) costs no more than a long honest one.
constexpr int maxSamplesPerSegment = 2048;
constexpr int maxHalftoneFactor = 64;

// Half width of the strips of a constant-width template: `base_width` millimetres in points,
// halved.
double constantHalfWidth(double baseWidth);

// Builds the arrays of one template into `out`: one vector per visible interval of each stroke
// (strips), per traced-area stroke (polylines) or per halftone cell. `pixelsPerMm` is the canvas
// document's resolution; it sets the density of the variable-width strips. Answers false when the
// template lost strokes while it was read (regenerated meanwhile): `out` is then incomplete.
bool build(StrokesTemplateData &templ, double pixelsPerMm, StrokeVertexArrayList &out);

// The whole step for one template, as the render thread and the curve edits run it: builds the
// arrays, drops the template's overlay picture and stores the list under the template's object
// number (given one when it has none), replacing the old entry; a build overtaken by new strokes
// removes the entry instead. Nothing for a handle that holds no template.
void buildInto(StrokeVertexArrayStore &store, const vxGraphics &templ, double pixelsPerMm);

// Pixels per millimetre of the document installed on the canvas; 300 dpi when there is none.
double canvasPixelsPerMm();

} // namespace StrokeVertexArrays
