/*
 * Compares two ways of inking one page: the picture written by the export, and the section drawn
 * through OpenGL, first into a test context and then in a widget. Each test exports first, because
 * the exported image's size fixes the size of the GL surface. The same page object is then drawn,
 * read back and compared pixel mask against pixel mask. Images are also saved as artifacts.
 */
#include "RampPage.h"

#include "model/ExportContext.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/InkCompare.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QOpenGLPaintDevice>
#include <QOpenGLWidget>
#include <QPainter>
#include <QTest>

#include <algorithm>

namespace {

// Goes through the file on disk, so encoding and decoding are part of the result. A failed export
// or an unreadable file gives a null image, which callers must check before using its size.
QImage exportedPage(RampPage &page, int dpi, const QString &name)
{
    const QString file = testArtifactPath(QStringLiteral("strokes"), name);
    const ExportContext context(ExportContext::PNG, false, dpi,
                                QRectF(0, 0, PageWidth, PageHeight));
    if (!page.section.as<GraphicsBaseData>()->exportImage(file, context))
        return QImage();
    return QImage(file);
}

// Nearness is measured both ways: one direction catches ink only the drawing has, the other ink
// only the export has. The minimum of a tenth of the pixels keeps two blank pages from passing.
void expectSameInk(const QImage &drawn, const QImage &painted)
{
    ASSERT_EQ(drawn.size(), painted.size());
    const QVector<bool> a = inkMask(drawn);
    const QVector<bool> b = inkMask(painted);
    EXPECT_GT(std::count(a.begin(), a.end(), true), a.size() / 10);
    EXPECT_GE(shareNear(a, b, drawn.width()), 0.99);
    EXPECT_GE(shareNear(b, a, drawn.width()), 0.99);
}

// The canvas's road: a QPainter on the widget, the section drawn inside the painter's frame.
class PageWidget : public QOpenGLWidget
{
public:
    explicit PageWidget(RampPage &page) : page(page)
    {
        QSurfaceFormat format;
        // Display lists do not exist in a core profile. The format must be set before the widget
        // is first shown, when its context is made.
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setStencilBufferSize(8);
        setFormat(format);
    }

    bool painted = false;

protected:
    void initializeGL() override { initGlewForCurrentContext(); }
    void paintGL() override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        DrawContext context;
        context.painter = &painter;
        page.section.as<GraphicsBaseData>()->draw(context);
        painted = true;
    }

private:
    RampPage &page;
};

} // namespace

// Mesa's rasteriser (display lists) and Qt's (the export) ink the same pixels of the page.
TEST(StrokesExportGL, DisplayListsInkWhatTheExportInks)
{
    RampPage page;
    const QImage exported = exportedPage(page, int(Dpi), QStringLiteral("ramp-export.png"));
    ASSERT_FALSE(exported.isNull());

    GlTestContext gl;
    ASSERT_TRUE(gl.create(exported.size())) << qPrintable(gl.error());
    gl.clear();
    QOpenGLPaintDevice device(exported.size());
    {
        // The painter must end with this block, so that its work is flushed before the pixels are
        // read.
        QPainter painter(&device);
        // Page points to pixels: at 300 dpi, 842 points become about 3508 pixels.
        painter.scale(Dpi / 72.0, Dpi / 72.0);
        DrawContext context;
        context.painter = &painter;
        page.section.as<GraphicsBaseData>()->draw(context);
    }
    glFinish();
    const QImage drawn = gl.read();
    drawn.save(testArtifactPath(QStringLiteral("strokes"), QStringLiteral("ramp-drawn.png")));
    expectSameInk(drawn.convertToFormat(QImage::Format_RGB32),
                  exported.convertToFormat(QImage::Format_RGB32));
}

TEST(StrokesExportGL, WidgetShowsWhatTheExportInks)
{
    RampPage page;
    // At 72 dpi one pixel is one point: the widget is the page.
    const QImage exported = exportedPage(page, 72, QStringLiteral("ramp-export-72.png"));
    ASSERT_FALSE(exported.isNull());

    PageWidget widget(page);
    widget.setFixedSize(exported.size());
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Exposure alone does not prove that paintGL has run, hence the flag.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget.painted; }));
    const QImage grabbed = widget.grabFramebuffer();
    grabbed.save(testArtifactPath(QStringLiteral("strokes"), QStringLiteral("ramp-widget.png")));
    // Holds only at a device pixel ratio of 1, since the framebuffer is sized in device pixels.
    ASSERT_EQ(grabbed.size(), exported.size());
    expectSameInk(grabbed.convertToFormat(QImage::Format_RGB32),
                  exported.convertToFormat(QImage::Format_RGB32));
}
