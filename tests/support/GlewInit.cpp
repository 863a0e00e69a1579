// GLEW's header refuses to follow Qt's OpenGL headers and Qt's warn after GLEW's: GLEW lives in a
// file of its own.
#include "GlTestContext.h"

#include <GL/glew.h>

QString initGlewForCurrentContext()
{
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    // GLEW answers "no GLX display" when the context is EGL, yet the entry points it found work.
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY)
        return QStringLiteral("GLEW: %1")
            .arg(QString::fromLatin1(reinterpret_cast<const char *>(glewGetErrorString(glew))));
    return QString();
}
