/*
 * Builds an off-screen OpenGL target for tests. create() makes a surface, a context and a
 * framebuffer object in that order, since each step needs the one before, and leaves the
 * framebuffer bound. Drawing, clear() and read() then work on it while the context is current, and
 * makeCurrent() restores that state after another context has taken over.
 */
#include "GlTestContext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

GlTestContext::GlTestContext() = default;

GlTestContext::~GlTestContext()
{
    // Both are null if create() was never called; after a failed create() the framebuffer may
    // still be null, which reset() accepts.
    if (m_context && m_surface) {
        // The framebuffer must go while its context is current.
        m_context->makeCurrent(m_surface.get());
        m_fbo.reset();
        m_context->doneCurrent();
    }
}

bool GlTestContext::create(const QSize &size)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setStencilBufferSize(8);
    format.setDepthBufferSize(24);

    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(format);
    m_surface->create();
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    if (!m_context->create()) {
        m_error = QStringLiteral("no OpenGL context");
        return false;
    }
    if (!m_context->makeCurrent(m_surface.get())) {
        m_error = QStringLiteral("the OpenGL context cannot be made current");
        return false;
    }
    // Needs the current context from above; an empty string means success.
    m_error = initGlewForCurrentContext();
    if (!m_error.isEmpty())
        return false;
    m_fbo = std::make_unique<QOpenGLFramebufferObject>(
        size, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!m_fbo->isValid()) {
        m_error = QStringLiteral("no framebuffer of %1 x %2").arg(size.width()).arg(size.height());
        return false;
    }
    m_fbo->bind();
    // A context's initial viewport follows its surface, not this framebuffer.
    glViewport(0, 0, size.width(), size.height());
    return true;
}

void GlTestContext::makeCurrent()
{
    // Needs a successful create(), as both pointers are dereferenced.
    m_context->makeCurrent(m_surface.get());
    m_fbo->bind();
}

void GlTestContext::clear()
{
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClearStencil(0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

QImage GlTestContext::read() const
{
    return m_fbo->toImage();
}
