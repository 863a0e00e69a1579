/*
 * Draws a curve as one line strip from a GL vertex buffer that is kept between draws.
 * drawVertexBuffer walks the curve again only when it is marked dirty or has no buffer in the
 * current share group; otherwise it binds the stored buffer and draws. Buffer names given up by
 * releaseVertexBuffer are queued by share group, and a later draw in that group deletes them, so
 * drawing needs a current context.
 */
#include "curves/CurveData.h"
#include "curves/CurveOutline.h"
#include "curves/CurveStepper.h"
#include "curves/GlBufferHandback.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Aims at about one step per unit of drawn length, held to 15 to 50: length 1000 at scale 2 over
// 50 segments gives 40 steps, length 100 at scale 1 gives 2 and is raised to 15.
int CurveData::glStepsPerSegment(double mappedLength, double viewScale, int segments)
{
    if (segments <= 0)
        return 15;
    const double steps = mappedLength * viewScale / segments;
    // Written as a negation so that a NaN length or scale also ends here and never reaches the
    // cast to int.
    if (!(steps >= 15.0))
        return 15;
    if (steps >= 50.0)
        return 50;
    return int(steps);
}

// Makes no GL call itself; zeroing both fields makes a second call do nothing and the next draw
// build a new buffer.
void CurveData::releaseVertexBuffer()
{
    if (vertexBuffer != 0)
        handBackGlBuffer(vertexBufferGroup, vertexBuffer);
    vertexBuffer = 0;
    vertexBufferGroup = 0;
}

void CurveData::drawVertexBuffer(double viewScale, const std::function<double()> &mappedLength,
                                 const std::function<QPointF(const QPointF &)> &map)
{
    // Without GLEW's entry points (not initialised for this context) there is nothing to call.
    if (!glGenBuffersARB || !glBindBufferARB || !glBufferDataARB || !glDeleteBuffersARB)
        return;
    const quint64 group = currentGlShareGroup();
    if (group == 0)
        return;
    {
        std::vector<quint32> dropped;
        takeHandedBackGlBuffers(group, dropped);
        if (!dropped.empty())
            glDeleteBuffersARB(GLsizei(dropped.size()), dropped.data());
    }
    // A buffer name means something only within its own share group, so in another group the
    // vertices have to be uploaded again.
    if (vertexBuffer != 0 && vertexBufferGroup != group) {
        releaseVertexBuffer();
        drawDirty = true;
    }

    if (drawDirty || vertexBuffer == 0) {
        int segments = 0;
        int index = 0;
        CubicSegment s;
        while (nextSegment(index, s))
            ++segments;
        // mappedLength is called only on a rebuild, so an unchanged curve does not pay for
        // measuring; a new viewScale alone does not change the steps.
        int steps = glStepsPerSegment(mappedLength(), viewScale, segments);
        // A curve of very many segments (from a damaged file) is walked coarser, not longer.
        steps = std::max(
            1, std::min(steps, CurveOutlineBuilder::MaxStepsPerCurve / std::max(segments, 1)));
        std::vector<float> vertices;
        if (segments > 0) {
            // Neighbouring segments share a point: 2 segments of 15 steps need room for 31 points,
            // or 93 floats.
            vertices.reserve(3 * (size_t(segments) * size_t(steps) + 1));
            CurveStepper stepper(*this, steps);
            while (stepper.next()) {
                const QPointF p = map(stepper.point);
                vertices.push_back(float(p.x()));
                vertices.push_back(float(p.y()));
                vertices.push_back(0.0f);
            }
        }
        vertexCount = int(vertices.size() / 3);
        if (vertexBuffer == 0) {
            GLuint name = 0;
            glGenBuffersARB(1, &name);
            vertexBuffer = name;
            vertexBufferGroup = group;
        }
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertexBuffer);
        glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(vertices.size() * sizeof(float)),
                        vertices.data(), GL_STATIC_DRAW_ARB);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        drawDirty = false;
    }
    if (vertexCount < 2)
        return;

    glColor3f(GLfloat(pen.redF()), GLfloat(pen.greenF()), GLfloat(pen.blueF()));
    // GL refuses a width that is not positive and keeps the last one: draw a hairline instead.
    glLineWidth(std::isfinite(lineWidth) && lineWidth > 0.0 ? GLfloat(lineWidth) : 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertexBuffer);
    // With a buffer bound, the pointer argument is a byte offset into it, so null means its start.
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    const GLint first = 0;
    const GLsizei count = vertexCount;
    if (glMultiDrawArrays)
        glMultiDrawArrays(GL_LINE_STRIP, &first, &count, 1);
    else
        glDrawArrays(GL_LINE_STRIP, first, count);
    // Left bound, the buffer would turn other code's client memory pointers into offsets.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
}
