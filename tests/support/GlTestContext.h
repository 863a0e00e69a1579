#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// Loads the GL entry points through GLEW for the current context (a test's own QOpenGLWidget,
// whose Qt headers cannot be included together with GLEW's). Empty on success, else why not.
QString initGlewForCurrentContext();

// A current OpenGL context of the kind the canvas asks for (compatibility profile, so display
// lists and the fixed-function pipeline work, with 8 stencil bits) rendering into a framebuffer
// object with a depth-stencil attachment. GLEW is initialised once the context is current.
//
// Only for tests that run on a real display (the "gui" label, under Xvfb): the offscreen platform
// has no OpenGL.
class GlTestContext
{
public:
    GlTestContext();
    ~GlTestContext();

    // False with `error()` set when no such context can be had.
    bool create(const QSize &size);
    const QString &error() const { return m_error; }

    void makeCurrent();
    QOpenGLContext *context() const { return m_context.get(); }
    QOpenGLFramebufferObject *framebuffer() const { return m_fbo.get(); }
    // Clears colour (opaque white), depth and stencil.
    void clear();
    // The framebuffer as an image, top row first.
    QImage read() const;

private:
    QString m_error;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
};
