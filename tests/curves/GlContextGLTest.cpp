#include "tests/support/GlTestContext.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

// The drawing tests rely on what the canvas asks of OpenGL: a compatibility context with display
// lists, a stencil buffer and the ARB buffer calls.
TEST(GlContext, OffersDisplayListsStencilAndBuffers)
{
    GlTestContext gl;
    ASSERT_TRUE(gl.create(QSize(64, 32))) << qPrintable(gl.error());
    gl.clear();
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_GE(stencilBits, 8);
    ASSERT_NE(glGenBuffersARB, nullptr);

    const GLuint list = glGenLists(1);
    ASSERT_NE(list, 0u);
    glNewList(list, GL_COMPILE);
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(0.0f, -1.0f);
    glVertex2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glEndList();
    glCallList(list);
    glDeleteLists(list, 1);
    glFinish();

    const QImage image = gl.read();
    ASSERT_EQ(image.size(), QSize(64, 32));
    EXPECT_EQ(qGray(image.pixel(10, 16)), 0);
    EXPECT_EQ(qGray(image.pixel(50, 16)), 255);
}
