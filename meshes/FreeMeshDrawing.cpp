// Canvas drawing of a free mesh: its templates' strokes from the render thread's vertex arrays
// (one vertex buffer per plain template, one display list of tessellated outlines per compound
// template), the selection tint, and the decorations of a selected mesh.

#include "meshes/FreeMeshData.h"

#include "curves/CurveData.h"
#include "curves/GlBufferHandback.h"
#include "model/ClassIds.h"
#include "model/DrawParts.h"
#include "strokes/StrokeVertexArrays.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QSet>
#include <QtDebug>

#include <GL/glew.h>

#include <GL/glu.h>

#include <array>
#include <deque>
#include <memory>
#include <vector>

namespace {

const QColor DefaultSelectionColor(0xa4, 0xcd, 0xfd);
// A vertex buffer holds at most this many floats: its size in bytes must fit a GLsizeiptr on any
// driver, and its vertex counts a GLsizei.
constexpr qint64 maxBufferFloats = 256LL * 1024 * 1024;
// A template's strips are drawn (and first copied into its buffer) in slices of about this many
// vertices: small enough for a part of a drawing made over several frames to stop close to its
// allowance, large enough that a whole drawing makes few calls.
constexpr qint64 sliceVertices = 32768;

bool haveBufferFunctions()
{
    // GLEW leaves the pointers null until it is initialised for a context.
    return glGenBuffersARB && glBindBufferARB && glBufferDataARB && glBufferSubDataARB &&
           glDeleteBuffersARB && glMultiDrawArrays;
}

bool haveShaderFunctions()
{
    return glCreateShader && glShaderSource && glCompileShader && glCreateProgram &&
           glAttachShader && glLinkProgram && glUseProgram && glDeleteProgram && glDeleteShader;
}

// QTransform multiplies row vectors and GL column vectors, but GL stores its matrix column by
// column, so the rows go in as they stand. The 3x3 matrix is widened to 4x4 with z passed through,
// and m13, m23 and m33 land in the w row so that projective transforms work too. A move by (10,
// 20) gives m[12] = 10 and m[13] = 20.
void multiplyGLTransform(const QTransform &t)
{
    const GLfloat m[16] = {GLfloat(t.m11()),
                           GLfloat(t.m12()),
                           0,
                           GLfloat(t.m13()),
                           GLfloat(t.m21()),
                           GLfloat(t.m22()),
                           0,
                           GLfloat(t.m23()),
                           0,
                           0,
                           1,
                           0,
                           GLfloat(t.dx()),
                           GLfloat(t.dy()),
                           0,
                           GLfloat(t.m33())};
    glMultMatrixf(m);
}

// The three-component call sets the current alpha to 1, so a colour's own alpha has no effect
// here.
void setGLColor(const QColor &colour)
{
    glColor3f(GLfloat(colour.redF()), GLfloat(colour.greenF()), GLfloat(colour.blueF()));
}

// The selection tint: one fragment shader that paints everything in a fixed colour.
class TintProgram
{
public:
    explicit TintProgram(const QColor &colour)
    {
        if (!haveShaderFunctions())
            return;
        // The numbers are written with two significant digits and a decimal point whatever the
        // locale, as GLSL needs. The default selection colour (0xa4, 0xcd, 0xfd) becomes 0.64,
        // 0.8, 0.99 and alpha 1; a component without a decimal point is accepted by the vec4
        // constructor.
        const QString source =
            QStringLiteral("void main(){    gl_FragColor = vec4(%1, %2, %3, %4);}")
                .arg(colour.redF(), 2, 'g', 2)
                .arg(colour.greenF(), 2, 'g', 2)
                .arg(colour.blueF(), 2, 'g', 2)
                .arg(colour.alphaF(), 2, 'g', 2);
        // The byte array must outlive glShaderSource, since sources only points into it.
        const QByteArray text = source.toLatin1();
        const char *sources[] = {text.constData()};
        shader = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(shader, 1, sources, nullptr);
        glCompileShader(shader);
        // Only a fragment shader is attached, so vertices still go through the fixed-function
        // matrices, and the tint lands exactly where the untinted strokes would.
        program = glCreateProgram();
        glAttachShader(program, shader);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked == GL_TRUE)
            glUseProgram(program);
        else
            qWarning() << "selection tint shader did not link";
    }
    // The program is taken out of use first, because GL puts off deleting one that is current.
    // Both names are kept even when linking failed, so that case is cleaned up here as well.
    ~TintProgram()
    {
        if (program != 0) {
            glUseProgram(0);
            glDeleteProgram(program);
        }
        if (shader != 0)
            glDeleteShader(shader);
    }
    TintProgram(const TintProgram &) = delete;
    TintProgram &operator=(const TintProgram &) = delete;

private:
    GLuint shader = 0;
    GLuint program = 0;
};

// What the tessellator's callbacks work with for one template. The vertices the tessellator makes
// where outlines cross live here until the polygon is finished.
struct Tessellation
{
    // Three doubles per input vertex. GLU is given addresses into this vector, so it must not grow
    // between the begin and the end of a polygon.
    std::vector<GLdouble> coordinates;
    // A deque, because push_back leaves the addresses of earlier elements valid, and GLU holds
    // those addresses until the polygon ends; a vector could move them when it grows.
    std::deque<std::array<GLdouble, 3>> combined;
};

void GLAPIENTRY tessBegin(GLenum type)
{
    glBegin(type);
}

// The pointer is either the last argument of a gluTessVertex call or one that tessCombine
// returned; both point to three doubles.
void GLAPIENTRY tessVertex(void *vertex)
{
    glVertex3dv(static_cast<const GLdouble *>(vertex));
}

void GLAPIENTRY tessEnd()
{
    glEnd();
}

void GLAPIENTRY tessError(GLenum code)
{
    qWarning() << "[GLU ERROR]: " << reinterpret_cast<const char *>(gluErrorString(code)) << code;
}

// GLU calls this where contours cross or vertices are merged, and takes the new vertex from *out.
// The neighbouring vertices and their weights are ignored because a polygon has one flat colour
// and only the position matters. As the _DATA form of the callback, it receives the pointer given
// to gluTessBeginPolygon, which is how it reaches the Tessellation.
void GLAPIENTRY tessCombine(GLdouble coords[3], void *[4], GLfloat[4], void **out, void *data)
{
    auto *tessellation = static_cast<Tessellation *>(data);
    tessellation->combined.push_back({coords[0], coords[1], coords[2]});
    *out = tessellation->combined.back().data();
}

template <class F> _GLUfuncptr gluCallback(F *function)
{
    // GLU takes every callback as void (*)(); the tessellator calls it with its own signature.
    return reinterpret_cast<_GLUfuncptr>(reinterpret_cast<void (*)()>(function));
}

// Each call makes a polygon of its own, so the winding rule works only within one outline: two
// overlapping strokes both stay filled, unlike in tessellateCompound, where their overlap would be
// cut out.
void tessellatePolygon(const StrokeVertexArray &polygon, const QColor &colour,
                       GLUtesselator *tessellator, Tessellation &work)
{
    // Vertices are x, y, z triples of floats; the integer division drops an incomplete one at the
    // end.
    const int vertices = polygon.size() / 3;
    setGLColor(colour);
    // GLU keeps pointers to the vertices until the polygon ends: the array is sized first.
    work.coordinates.resize(size_t(vertices) * 3);
    gluTessBeginPolygon(tessellator, &work);
    gluTessBeginContour(tessellator);
    for (int i = 0; i < vertices; ++i) {
        GLdouble *v = work.coordinates.data() + 3 * i;
        v[0] = polygon.at(3 * i);
        v[1] = polygon.at(3 * i + 1);
        v[2] = 0.0;
        gluTessVertex(tessellator, v, v);
    }
    gluTessEndContour(tessellator);
    gluTessEndPolygon(tessellator);
    // The vertices made by tessCombine may go only after gluTessEndPolygon, which is where GLU may
    // still emit them.
    work.combined.clear();
}

// Every polygon as a contour of one polygon in one colour: the holes of traced areas lie inside
// their outer contours, so the odd winding rule leaves them out whatever the colour of the areas.
void tessellateCompound(const StrokeVertexArrayList &polygons, const QColor &colour,
                        GLUtesselator *tessellator, Tessellation &work)
{
    // The room for all polygons is reserved before the first vertex is handed to GLU. Outlines of
    // fewer than three vertices are counted but then skipped without moving v, so some room may
    // stay unused: outlines of 4 and 2 vertices reserve 18 doubles and fill 12.
    size_t total = 0;
    for (const StrokeVertexArray &polygon : polygons)
        total += size_t(polygon.size() / 3) * 3;
    setGLColor(colour);
    work.coordinates.resize(total);
    gluTessBeginPolygon(tessellator, &work);
    GLdouble *v = work.coordinates.data();
    for (const StrokeVertexArray &polygon : polygons) {
        const int vertices = polygon.size() / 3;
        if (vertices < 3)
            continue;
        gluTessBeginContour(tessellator);
        for (int i = 0; i < vertices; ++i, v += 3) {
            v[0] = polygon.at(3 * i);
            v[1] = polygon.at(3 * i + 1);
            v[2] = 0.0;
            gluTessVertex(tessellator, v, v);
        }
        gluTessEndContour(tessellator);
    }
    gluTessEndPolygon(tessellator);
    work.combined.clear();
}

// Strokes are painted at full opacity; the alpha stored in the template's colour is overridden.
QColor opaqueStrokeColour(const StrokesTemplateData &templ)
{
    QColor colour = QColor::fromRgba(templ.strokeColor());
    colour.setAlpha(255);
    return colour;
}

// A cosmetic pen stays one pixel wide under any painter transform, so decorations do not thicken
// with the zoom.
QPen cosmeticPen(const QColor &colour)
{
    QPen pen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// Walks from the object itself up through its parents and stops at the first selected one; a null
// handle answers false.
bool isSelectedInTree(const vxGraphics &object)
{
    for (vxGraphics o = object; o; o = o.as<GraphicsBaseData>()->parent()) {
        if (o->selected)
            return true;
    }
    return false;
}

// Gathers and GL resources -----------------------------------------------------------------------

void FreeMeshData::setGatherOutlines(const QVector<QPolygonF> &front,
                                     const QVector<QPolygonF> &back)
{
    // Declared before the lock and so destroyed after it is released: the old lists are freed
    // without making a thread that waits for the mutex wait for that as well.
    QVector<QPolygonF> oldFront;
    QVector<QPolygonF> oldBack;
    std::lock_guard<std::mutex> lock(gatherOutlinesMutex);
    oldFront.swap(frontGatherOutlines);
    oldBack.swap(backGatherOutlines);
    frontGatherOutlines = front;
    backGatherOutlines = back;
}

void FreeMeshData::gatherOutlines(QVector<QPolygonF> &front, QVector<QPolygonF> &back) const
{
    // Both lists are copied under one lock, so front and back come from the same setGatherOutlines
    // call.
    std::lock_guard<std::mutex> lock(gatherOutlinesMutex);
    front = frontGatherOutlines;
    back = backGatherOutlines;
}

void FreeMeshData::releaseVertexBuffers()
{
    // The names belong to the share group recorded in vertexBufferGroup, so this must run before
    // that member is given a new value. No GL call is made, and no context needs to be current.
    for (quint32 name : qAsConst(vertexBuffers))
        handBackGlBuffer(vertexBufferGroup, name);
    vertexBuffers.clear();
    pendingStrips.clear();
    stripFirsts.clear();
    stripCounts.clear();
    stripTotals.clear();
}

void FreeMeshData::deleteVertexBuffer(quint32 templateId)
{
    // Only called inside draw, with a context of the buffers' share group current.
    const auto it = vertexBuffers.find(templateId);
    if (it != vertexBuffers.end()) {
        const GLuint name = it.value();
        if (name != 0 && glDeleteBuffersARB)
            glDeleteBuffersARB(1, &name);
        vertexBuffers.erase(it);
    }
    // The strip tables go along with the buffer. A stripTotals entry left behind would describe a
    // layout that no longer exists.
    pendingStrips.remove(templateId);
    stripFirsts.remove(templateId);
    stripCounts.remove(templateId);
    stripTotals.remove(templateId);
}

// Queries ---------------------------------------------------------------------------------------

bool FreeMeshData::hasSelection() const
{
    // The cheapest test comes first. Only direct children are looked at, and null children are
    // skipped.
    if (selected)
        return true;
    for (const vxGraphics &edge : MeshForm::distinctEdges(*this)) {
        if (edge->selected)
            return true;
    }
    for (const vxGraphics &child : children) {
        if (child && child->selected)
            return true;
    }
    return false;
}

bool FreeMeshData::hasStrokes() const
{
    for (const vxGraphics &child : children) {
        const StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
        if (t && t->strokesCount() > 0)
            return true;
    }
    return false;
}

void FreeMeshData::makePreviewIcon()
{
    // Without strokes the icon is set to a null handle, so an icon from earlier strokes does not
    // linger.
    if (hasStrokes())
        StrokesGroupData::makePreviewIcon();
    else
        setPreviewIcon(vxGraphics());
}

// GL preparation --------------------------------------------------------------------------------

void FreeMeshData::buildVertexBuffer(StrokesTemplateData &templ)
{
    // The object number is the key shared by the vertex array store and the maps of this class, so
    // it is made here if the template has none yet.
    const quint32 id = templ.ensureObjectId();
    StrokeVertexArrayList arrays;
    if (!StrokeVertexArrayStore::shared().find(id, arrays) || !haveBufferFunctions())
        return;
    // Counts floats in 64 bits, whole vertices only: a strip of 11 floats adds 9. The limit is
    // tested before the int sums below, which therefore cannot overflow: 268435456 floats are 1
    // GiB and about 89 million vertices.
    qint64 total = 0;
    for (const StrokeVertexArray &strip : qAsConst(arrays))
        total += strip.size() / 3 * 3;
    if (total > maxBufferFloats) {
        qWarning() << "strokes of template" << id << "too many to draw:" << total / 3 << "vertices";
        return;
    }
    QVector<int> firsts;
    QVector<int> counts;
    firsts.reserve(arrays.size());
    counts.reserve(arrays.size());
    // Positions count vertices, not floats, as glMultiDrawArrays expects. Strips of 4, 6 and 5
    // vertices give firsts 0, 4, 10 and counts 4, 6, 5.
    int first = 0;
    for (const StrokeVertexArray &strip : qAsConst(arrays)) {
        const int vertices = strip.size() / 3;
        firsts.append(first);
        counts.append(vertices);
        first += vertices;
    }

    // An existing buffer keeps its name and gets new storage, so rendering a template again does
    // not use up names.
    GLuint buffer = vertexBuffers.value(id, 0);
    if (buffer == 0) {
        glGenBuffersARB(1, &buffer);
        vertexBuffers.insert(id, buffer);
    }
    glBindBufferARB(GL_ARRAY_BUFFER, buffer);
    // The null pointer reserves the storage without filling it. Its contents are undefined until
    // uploadStrips has copied a strip, so no strip may be drawn before that.
    glBufferDataARB(GL_ARRAY_BUFFER, GLsizeiptrARB(total * qint64(sizeof(float))), nullptr,
                    GL_STATIC_DRAW);
    glBindBufferARB(GL_ARRAY_BUFFER, 0);
    stripFirsts.insert(id, firsts);
    stripCounts.insert(id, counts);
    stripTotals.insert(id, arrays.size());
    pendingStrips.insert(id, PendingStrips{arrays, 0});
}

void FreeMeshData::uploadStrips(quint32 templateId, int endStrip)
{
    // No entry means that everything is already in the buffer, which is the usual case once a
    // template has been drawn in full.
    const auto found = pendingStrips.find(templateId);
    if (found == pendingStrips.end())
        return;
    PendingStrips &pending = found.value();
    const QVector<int> firsts = stripFirsts.value(templateId);
    const int strips = pending.arrays.size();
    // A layout dropped or made anew since the strips were taken leaves nothing to copy.
    if (firsts.size() != strips) {
        pendingStrips.erase(found);
        return;
    }
    endStrip = std::min(endStrip, strips);
    // Slices drawn again in a later frame end here, because their strips were copied the first
    // time.
    if (endStrip <= pending.uploaded)
        return;
    uploadScratch.clear();
    // Copying starts at the first strip not yet uploaded, not at the start of the slice being
    // drawn. Strips of slices passed over earlier are thus caught up, and one count is enough to
    // record the progress.
    for (int i = pending.uploaded; i < endStrip; ++i) {
        const StrokeVertexArray &strip = pending.arrays.at(i);
        uploadScratch.insert(uploadScratch.end(), strip.constBegin(),
                             strip.constBegin() + strip.size() / 3 * 3);
    }
    // The strips lie one after another in the buffer, so a single call covers them all. With
    // firsts 0, 4, 10 and one strip uploaded, the offset is 4 * 3 * 4 = 48 bytes. The template's
    // buffer must be bound by the caller.
    glBufferSubDataARB(GL_ARRAY_BUFFER,
                       GLintptrARB(qint64(firsts.at(pending.uploaded)) * 3 * qint64(sizeof(float))),
                       GLsizeiptrARB(uploadScratch.size() * sizeof(float)), uploadScratch.data());
    pending.uploaded = endStrip;
    // Dropping the entry releases its hold on the vertex arrays; from then on the buffer alone
    // serves the drawing.
    if (endStrip == strips)
        pendingStrips.erase(found);
}

void FreeMeshData::tessellateCompoundStrokes(StrokesTemplateData &templ)
{
    glEnable(GL_STENCIL_TEST);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilFunc(GL_NOTEQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    StrokeVertexArrayList arrays;
    GLUtesselator *tessellator = nullptr;
    // The tessellator is made only when the store has arrays for the template, and deleted in the
    // same block. Without either, the list being compiled gets no polygons.
    if (StrokeVertexArrayStore::shared().find(templ.ensureObjectId(), arrays) &&
        (tessellator = gluNewTess()) != nullptr) {
        gluTessCallback(tessellator, GLU_TESS_BEGIN, gluCallback(tessBegin));
        gluTessCallback(tessellator, GLU_TESS_VERTEX, gluCallback(tessVertex));
        gluTessCallback(tessellator, GLU_TESS_END, gluCallback(tessEnd));
        gluTessCallback(tessellator, GLU_TESS_ERROR, gluCallback(tessError));
        gluTessCallback(tessellator, GLU_TESS_COMBINE_DATA, gluCallback(tessCombine));
        gluTessProperty(tessellator, GLU_TESS_TOLERANCE, 1.0);
        // A point is filled when an odd number of contours encloses it. Inside one outline the
        // count is 1 and it is painted; in a hole within that outline it is 2 and stays empty.
        gluTessProperty(tessellator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        const QColor templateColour = opaqueStrokeColour(templ);
        Tessellation work;
        // Traced areas need all their outlines in one polygon for holes to be cut. Other templates
        // are tessellated outline by outline, so that crossing strokes do not cancel each other.
        if (templ.classId() == ClassIds::TracedAreaTemplate) {
            tessellateCompound(arrays, templateColour, tessellator, work);
        } else {
            for (int i = 0; i < arrays.size(); ++i)
                tessellatePolygon(arrays.at(i), templateColour, tessellator, work);
        }
        gluDeleteTess(tessellator);
    }
    glDisable(GL_STENCIL_TEST);
}

void FreeMeshData::prepareGLData()
{
    refreshBounds();
    QSet<quint32> current;
    current.reserve(children.size());
    for (const vxGraphics &child : qAsConst(children)) {
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
        if (!t)
            continue;
        t->changeTransform(QTransform());
        const quint32 id = t->ensureObjectId();
        // Recorded before the dirty test, so that unchanged templates also count as present and
        // keep their GL objects in the clean-up below.
        current.insert(id);
        // remove answers whether the template was waiting and clears the mark at once, so each
        // render is prepared one time.
        if (!dirtyChildSet.remove(id))
            continue;
        if (t->drawMode == 1) {
            // A template that was compound before must not replay its old list.
            deleteDisplayList(id);
            buildVertexBuffer(*t);
        } else if (t->drawMode == 2) {
            // The opposite switch: a template now drawn from a list gives up its buffer and strip
            // tables.
            deleteVertexBuffer(id);
            // glGenLists answers 0 on failure. The 0 is stored, is skipped when drawing, and leads
            // to another attempt the next time the template is dirty. A valid name is reused,
            // since glNewList replaces the old contents.
            GLuint list = displayLists.value(id, 0);
            if (list == 0) {
                list = glGenLists(1);
                displayLists.insert(id, list);
            }
            if (list != 0) {
                glNewList(list, GL_COMPILE);
                tessellateCompoundStrokes(*t);
                glEndList();
                StrokeVertexArrayList arrays;
                qint64 vertices = 0;
                if (StrokeVertexArrayStore::shared().find(id, arrays)) {
                    for (const StrokeVertexArray &polygon : qAsConst(arrays))
                        vertices += polygon.size() / 3;
                }
                listVertices.insert(id, vertices);
            }
        }
    }
    // Lists and, below, buffers whose template is no longer a child are deleted here, where a
    // context is current. erase returns the next iterator, so the loop advances only for entries
    // it keeps.
    for (auto it = displayLists.begin(); it != displayLists.end();) {
        if (current.contains(it.key())) {
            ++it;
            continue;
        }
        if (it.value() != 0)
            glDeleteLists(it.value(), 1);
        listVertices.remove(it.key());
        it = displayLists.erase(it);
    }
    // Works on a copy of the keys, because deleteVertexBuffer erases from the map.
    const QList<quint32> buffered = vertexBuffers.keys();
    for (quint32 id : buffered) {
        if (!current.contains(id))
            deleteVertexBuffer(id);
    }
}

// Drawing ---------------------------------------------------------------------------------------

void FreeMeshData::drawTemplateStrokes(StrokesTemplateData &templ, DrawContext &context)
{
    if (!templ.visible)
        return;
    const quint32 id = templ.ensureObjectId();
    setGLColor(opaqueStrokeColour(templ));
    glPushMatrix();
    multiplyGLTransform(templ.transform());
    {
        // The tint lives in this inner block, so its destructor turns the program off before the
        // next template is drawn. While it is in use, the colour set above has no effect.
        std::unique_ptr<TintProgram> tint;
        if (context.tintSelected && templ.selected)
            tint = std::make_unique<TintProgram>(context.selectionColor);

        // A list wins over a buffer. That is why prepareGLData removes the one kind when a
        // template changes to the other.
        const GLuint list = displayLists.value(id, 0);
        const int strips = stripTotals.value(id, 0);
        const GLuint buffer = vertexBuffers.value(id, 0);
        if (list != 0) {
            if (DrawParts::admits(listVertices.value(id, 0)))
                glCallList(list);
        } else if (buffer != 0 && strips > 0 && haveBufferFunctions()) {
            const QVector<int> firsts = stripFirsts.value(id);
            const QVector<int> counts = stripCounts.value(id);
            // glMultiDrawArrays reads the two tables through bare pointers, so their length is
            // checked against the strip count first.
            if (firsts.size() >= strips && counts.size() >= strips) {
                glEnable(GL_LINE_SMOOTH);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
                glEnableClientState(GL_VERTEX_ARRAY);
                glBindBufferARB(GL_ARRAY_BUFFER, buffer);
                // With a buffer bound, the pointer is an offset into it, so null means its first
                // byte; the binding must come first. Stride 0 stands for tightly packed vertices
                // of 12 bytes.
                glVertexPointer(3, GL_FLOAT, 0, nullptr);
                // Slice by slice, in the strips' order: a drawing in parts lays down the same
                // strips in the same order as one that draws them all at once.
                for (int begin = 0; begin < strips && !DrawParts::allPassedOver();) {
                    int end = begin;
                    qint64 vertices = 0;
                    // The first strip is taken whatever its size, so a huge one still moves the
                    // loop on. Counts of 20000, 20000 and 5 give a slice of two strips with 40000
                    // vertices, and the third strip starts the next slice.
                    while (end < strips && (end == begin || vertices < sliceVertices))
                        vertices += counts.at(end++);
                    if (DrawParts::admits(vertices)) {
                        uploadStrips(id, end);
                        glMultiDrawArrays(GL_TRIANGLE_STRIP, firsts.constData() + begin,
                                          counts.constData() + begin, end - begin);
                    }
                    begin = end;
                }
                // A buffer left bound would make later client-side vertex pointers count as
                // offsets into it.
                glBindBufferARB(GL_ARRAY_BUFFER, 0);
                glDisableClientState(GL_VERTEX_ARRAY);
                glDisable(GL_LINE_SMOOTH);
            }
        }
    }
    glPopMatrix();
}

void FreeMeshData::drawGridEdges(DrawContext &context)
{
    QPainter *painter = context.painter;
    painter->save();
    painter->setOpacity(painter->opacity() * context.opacity);
    QColor colour = context.selectionColor;
    colour.setAlphaF(qBound(0.0, painter->opacity() * context.opacity, 1.0));
    painter->setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    // Edge widths are in mesh units, so dividing by the zoom keeps them two pixels wide on screen:
    // at zoom 4 the width is 0.5. A zoom of zero or less is taken as 1.
    const double zoom = context.zoom > 0.0 ? context.zoom : 1.0;
    for (const QVector<vxGraphics> *edges : {&rowEdges, &columnEdges}) {
        for (const vxGraphics &edge : *edges) {
            if (!isCurve(edge))
                continue;
            GraphFuncData::setWidth(edge, 2.0 / zoom);
            GraphFuncData::setPenColor(edge, colour);
            // The new width and colour are set on the edge object itself, so it goes through its
            // update phases, in this order, before it is drawn.
            updateObject(edge);
            postUpdateObject(edge);
            edge.as<GraphicsBaseData>()->draw(context);
        }
    }
    painter->restore();
}

void FreeMeshData::draw(DrawContext &canvasContext)
{
    // The selection colour comes from the settings: one that does not parse is the default.
    DrawContext context = canvasContext;
    // The default goes into the local copy; the caller's context keeps what it had.
    if (!context.selectionColor.isValid())
        context.selectionColor = DefaultSelectionColor;
    QPainter *painter = context.painter;
    if (!painter)
        return;
    // A negative level draws every template, any other only the child of that index. A level past
    // the end draws nothing, but level 0 goes on even without children, because the decorations
    // belong to it as well.
    const int level = context.level;
    if (level > 0 && level >= children.size())
        return;
    const bool highlight = hasSelection() || context.highlight;
    // While the render thread works on the group its strokes, lists and overlays are in the
    // making; the canvas shows them after the render.
    const bool busy = arraysBusy;

    if (!busy) {
        for (const vxGraphics &child : qAsConst(children)) {
            const StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
            if (t && t->imageCacheValid && !t->imageCache.isNull() && DrawParts::admits(0))
                painter->drawImage(boundingRect(), t->imageCache);
        }
    }

    // Raw GL calls are allowed only between this and endNativePainting, so each return in between
    // has to end it first.
    painter->beginNativePainting();
    bool contextChanged = false;
    if (!enterListContext(contextChanged)) {
        painter->endNativePainting();
        return;
    }
    const quint64 group = currentGlShareGroup();
    // The old buffers are handed back while vertexBufferGroup still names their own group; only
    // then is the new serial stored.
    if (group != vertexBufferGroup) {
        // Buffers of another share group mean nothing here: every template is prepared anew.
        releaseVertexBuffers();
        vertexBufferGroup = group;
        indexChildren();
        contextChanged = true;
    }
    // Buffer names that were given back to this group without a current context are deleted now,
    // since one is current here.
    std::vector<quint32> released;
    takeHandedBackGlBuffers(group, released);
    if (!released.empty() && glDeleteBuffersARB)
        glDeleteBuffersARB(GLsizei(released.size()), released.data());

    // The painter works in logical pixels and GL in device pixels. The scale is multiplied on the
    // right and so applies last: at a ratio of 2, a point the painter maps to (10, 20) goes to
    // (20, 40).
    const int dpr = context.devicePixelRatio > 0 ? context.devicePixelRatio : 1;
    const QTransform glTransform = painter->transform() * QTransform::fromScale(dpr, dpr);
    pushGLTransform(glTransform);
    glEnable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // rebuildDrawing is cleared only when the preparation really runs, so a request that arrives
    // during a render stays pending until a later draw.
    if ((rebuildDrawing || contextChanged) && renderComplete && !busy) {
        rebuildDrawing = false;
        prepareGLData();
    }

    if (context.drawStrokes && !busy) {
        for (int i = 0; i < children.size(); ++i) {
            if (level >= 0 && i != level)
                continue;
            if (StrokesTemplateData *t = StrokesTemplateData::fromHandle(children.at(i)))
                drawTemplateStrokes(*t, context);
        }
    }

    FormCalculator form;
    const bool decorations = level <= 0 && context.drawDecorations;
    if (decorations) {
        // The template curves are in grid coordinates and are drawn through a form. A copy is
        // used, so that refreshing it leaves the mesh's own bounds alone.
        form.copyFrom(*this);
        MeshForm::refreshBounds(form);
        glLineWidth(1);
        pushGLTransform(glTransform);
        for (const vxGraphics &child : qAsConst(children)) {
            const StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
            // A template's curves show when the template is selected, or the mesh or something
            // above it.
            if (!t || !(t->selected || isSelectedInTree(t->parent())))
                continue;
            for (const vxGraphics &curve : ownTemplateCurves(*t)) {
                if (!isCurve(curve))
                    continue;
                GraphFuncData::setPenColor(curve, Qt::red);
                CurveData::drawGLBuffer(curve, context.zoom, form);
            }
        }
        popGLTransform();
    }

    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    popGLTransform();
    painter->endNativePainting();

    // The painter works again only once native painting has ended.
    if (!decorations || !highlight)
        return;
    const QPen selectionPen = cosmeticPen(context.selectionColor);
    QVector<QPolygonF> front;
    QVector<QPolygonF> back;
    // Takes copies under the lock and draws them after it is released, so that a thread handing
    // over new outlines does not wait for the painting.
    gatherOutlines(front, back);
    if (z_mask_enbl && (!front.isEmpty() || !back.isEmpty())) {
        painter->save();
        painter->setOpacity(1.0);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(selectionPen);
        for (const QPolygonF &polygon : qAsConst(front))
            painter->drawPolygon(polygon, Qt::WindingFill);
        painter->setPen(cosmeticPen(QColor(200, 100, 100)));
        for (const QPolygonF &polygon : qAsConst(back))
            painter->drawPolygon(polygon, Qt::WindingFill);
        painter->restore();
    }
    // A centre of exactly (0, 0) counts as not set and gets no marker.
    if (!center_.isNull()) {
        painter->save();
        painter->setOpacity(1.0);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(selectionPen);
        // The centre is mapped before the transform is reset. The marker is then drawn in pixels
        // and keeps its size at any zoom: a circle 10 across with a cross 6 wide.
        const QPointF c = painter->transform().map(center_);
        painter->resetTransform();
        painter->drawEllipse(c, 5.0, 5.0);
        painter->drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
        painter->drawLine(c - QPointF(0, 3), c + QPointF(0, 3));
        painter->restore();
    }
    drawGridEdges(context);

    // Call it between save and restore, since it changes the painter's hints and transform. Unless
    // joined_mask is set, the inverse of the mesh's transform is put in front, so the curves are
    // drawn free of that transform.
    const auto maskTransform = [this, painter]() {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (!joined_mask)
            painter->setTransform(objectTransform.inverted() * painter->transform());
    };
    const QList<vxGraphics> masks = collectMaskCurves(vxGraphics());
    if (!masks.isEmpty()) {
        painter->save();
        maskTransform();
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const vxGraphics &curve : masks) {
            if (!isCurve(curve))
                continue;
            // The curve is refreshed before its path is read, so that the path added is the
            // current one.
            curve.as<CurveData>()->refresh();
            path.addPath(curve.as<CurveData>()->path());
        }
        // With the odd-even rule the added rectangle turns the fill inside out: a point outside
        // the mask curves is enclosed once and tinted, one inside a single curve is enclosed twice
        // and stays clear. The rectangle is also part of the outline drawn afterwards.
        path.addRect(boundingRect());
        QColor fill = context.selectionColor;
        // The tint has a fifth of the context's opacity so that the strokes show through: 0.5
        // gives an alpha of 0.1. The bounds keep setAlphaF within its range.
        fill.setAlphaF(qBound(0.0, context.opacity * 0.2, 1.0));
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawPath(path);
        QColor outline = context.selectionColor;
        outline.setAlphaF(qBound(0.0, context.opacity, 1.0));
        painter->setPen(cosmeticPen(outline));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }
    if (!wrinkles.isEmpty()) {
        painter->save();
        maskTransform();
        painter->setPen(cosmeticPen(Qt::green));
        painter->setBrush(Qt::NoBrush);
        // Wrinkles are open to any number of curves and are drawn one by one without a fill, so
        // they need no common path as the masks do.
        for (const vxGraphics &curve : qAsConst(wrinkles)) {
            if (!isCurve(curve))
                continue;
            curve.as<CurveData>()->refresh();
            painter->drawPath(curve.as<CurveData>()->path());
        }
        painter->restore();
    }
}
