/*
 * Draws with raw fixed-function GL for the canvas: a projection in device pixels, a shaded ring
 * between two rectangles, and textures laid onto the bound framebuffer. initGlew has to run first
 * with a context current, because glActiveTexture is reached through a pointer GLEW loads.
 * copyTexture and layTexture follow one path: save the state, push both matrices, bind the
 * texture, then let drawTextureQuad draw and pop those matrices before the attributes are
 * restored.
 */
#include "canvas/CanvasGL.h"

#include <GL/glew.h>

namespace CanvasGL {

bool initGlew(QString *error)
{
    // Has to be set before glewInit, which then looks up entry points even where the driver does
    // not list their extension.
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    if (result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY)
        return true;
    if (error) {
        *error = QString::fromLatin1(reinterpret_cast<const char *>(glewGetErrorString(result)));
    }
    return false;
}

void setPixelProjection(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the height and top is 0, which turns y downwards: in a height of 600, y = 0 maps
    // to +1 and y = 600 to -1. Near 1 and far -1 leave z unchanged.
    glOrtho(0, width, height, 0, 1, -1);
    glMatrixMode(GL_MODELVIEW);
}

void lineWidthLimits(float &minimum, float &granularity)
{
    // The query writes two values, smallest and largest. The presets remain if it fails.
    GLfloat range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_LINE_WIDTH_RANGE, range);
    minimum = range[0];
    GLfloat step = 0.0f;
    glGetFloatv(GL_LINE_WIDTH_GRANULARITY, &step);
    granularity = step;
}

// Ten vertices alternate between the inner and the outer corners, giving two triangles a side; the
// last pair repeats the first to close the ring. Blending is off on return, whatever it was
// before.
void shadeRing(const QRectF &r, const QRectF &b, const QColor &color)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(GLfloat(color.redF()), GLfloat(color.greenF()), GLfloat(color.blueF()),
              GLfloat(color.alphaF()));
    glBegin(GL_TRIANGLE_STRIP);
    glVertex2d(r.left(), r.top());
    glVertex2d(b.left(), b.top());
    glVertex2d(r.right(), r.top());
    glVertex2d(b.right(), b.top());
    glVertex2d(r.right(), r.bottom());
    glVertex2d(b.right(), b.bottom());
    glVertex2d(r.left(), r.bottom());
    glVertex2d(b.left(), b.bottom());
    glVertex2d(r.left(), r.top());
    glVertex2d(b.left(), b.top());
    glEnd();
    glDisable(GL_BLEND);
}

namespace {

// The bound texture, upside down as a framebuffer's texture is, over `rect` in the current
// matrices; then unbinds it and pops the model-view and projection matrices the caller pushed.
void drawTextureQuad(const QRect &rect)
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The far edges are position plus size because QRect::right() is one less: x = 10 and width
    // 100 give 110 here, not 109.
    const GLfloat left = GLfloat(rect.x());
    const GLfloat top = GLfloat(rect.y());
    const GLfloat right = left + GLfloat(rect.width());
    const GLfloat bottom = top + GLfloat(rect.height());
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(left, top);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(right, top);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(right, bottom);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(left, bottom);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopMatrix(); // model-view
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

} // namespace

void copyTexture(unsigned texture, const QRect &target, const QSize &framebuffer)
{
    // The filters set below belong to the texture object, so they outlast the glPopAttrib unless
    // that texture was already bound here.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT |
                 GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    setPixelProjection(framebuffer.width(), framebuffer.height());
    glPushMatrix();
    glLoadIdentity();
    // Any of these tests left on by earlier drawing could discard pixels of the copy.
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    drawTextureQuad(target);
    glPopAttrib(); // the enables, the viewport and the matrix mode
}

void layTexture(unsigned texture, const QRect &source, const QTransform &transform,
                const QSize &framebuffer, bool smooth, bool opaque)
{
    // The colour buffer bit is saved as well, since glBlendFunc is changed here and the enable bit
    // covers only the switch.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT |
                 GL_TRANSFORM_BIT | GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    setPixelProjection(framebuffer.width(), framebuffer.height());
    glPushMatrix();
    // The transform as a 4 x 4 matrix in column order; a projection keeps its perspective in
    // the texture's sampling.
    // clang-format off
    const GLdouble matrix[16] = {transform.m11(), transform.m12(), 0.0, transform.m13(),
                                 transform.m21(), transform.m22(), 0.0, transform.m23(),
                                 0.0,             0.0,             1.0, 0.0,
                                 transform.dx(),  transform.dy(),  0.0, transform.m33()};
    // clang-format on
    glLoadMatrixd(matrix);
    if (opaque) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        // The colours already contain their alpha, so the source factor is one: a half-transparent
        // red texel (0.5, 0, 0, 0.5) over white gives (1, 0.5, 0.5).
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Without clamping, linear sampling at the rectangle's edge could mix in texels from the
    // opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    drawTextureQuad(source);
    glPopAttrib();
}

} // namespace CanvasGL
