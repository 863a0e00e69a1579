#include "canvas/CanvasGL.h"

#include <GL/glew.h>

namespace CanvasGL {

bool initGlew(QString *error)
{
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
    glOrtho(0, width, height, 0, 1, -1);
    glMatrixMode(GL_MODELVIEW);
}

void lineWidthLimits(float &minimum, float &granularity)
{
    GLfloat range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_LINE_WIDTH_RANGE, range);
    minimum = range[0];
    GLfloat step = 0.0f;
    glGetFloatv(GL_LINE_WIDTH_GRANULARITY, &step);
    granularity = step;
}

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

} // namespace CanvasGL
