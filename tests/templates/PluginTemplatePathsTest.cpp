#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/PluginInterfaces.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/CustomTemplateData.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>
#include <QPixmap>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace PluginTemplatePathsTestFile {

namespace {

// A plug-in whose template draws one square with a gap between its last point and its first.
class GapSquareObject : public ICustomTemplateObject
{
public:
    QPointF gap;
    QString save() override { return QString(); }
    void load(const QString &) override {}
    QList<QPainterPath *> generate(const QRectF &rect) override
    {
        const QPointF c = rect.center();
        auto *path = new QPainterPath(c + QPointF(-20, -20));
        path->lineTo(c + QPointF(20, -20));
        path->lineTo(c + QPointF(20, 20));
        path->lineTo(c + QPointF(-20, 20));
        path->lineTo(c + QPointF(-20, -20) + gap);
        return {path};
    }
    QObject *notifier() override { return nullptr; }
    bool hasPendingChange() override { return false; }
    void acceptPendingChange() override {}
    void release() override {}
};

class GapSquarePlugin : public ICustomTemplatePlugin
{
public:
    GapSquareObject object;
    QString name() const override { return QStringLiteral("GapSquare"); }
    quint32 typeId() const override { return 0x0100117bu; }
    QPixmap pixmap() const override { return QPixmap(); }
    QWidget *widget(ICustomTemplateObject *) override { return nullptr; }
    Qt::DockWidgetArea dockArea() const override { return Qt::RightDockWidgetArea; }
    ICustomTemplateObject *createTemplateObject() override { return &object; }
};

QList<const CurveData *> curvesOf(const vxGraphics &group)
{
    QList<const CurveData *> out;
    for (const vxGraphics &c : group.as<GraphicsGroupData>()->childList())
        out.append(c.as<CurveData>());
    return out;
}

} // namespace

// The plug-in's rule decides which of its paths are closed (ends less than 0.1 apart, measured
// along x plus along y); the mapping onto the form keeps that choice rather than closing a path
// whose ends lie a little nearer in a straight line.
TEST(PluginTemplatePaths, TheMeshKeepsThePluginsClosedFlag)
{
    const struct
    {
        QPointF gap;
        bool closed;
    } cases[] = {{QPointF(0.055, 0.055), false},
                 {QPointF(0.11, 0.0), false},
                 {QPointF(0.0, 0.5), false},
                 {QPointF(0.03, 0.03), true},
                 {QPointF(0.0, 0.0), true}};
    for (const auto &c : cases) {
        GapSquarePlugin plugin;
        plugin.object.gap = c.gap;
        const QRectF page(0, 0, 200, 150);
        const vxGraphics templ = CustomTemplateData::create(&plugin);
        CustomTemplateData *t = CustomTemplateData::of(templ);
        ASSERT_TRUE(t);

        t->generateFromPaths(page);
        const QList<const CurveData *> generated = curvesOf(t->sourceCurves());
        ASSERT_EQ(generated.size(), 1);
        EXPECT_EQ(generated.first()->closed, c.closed) << c.gap.x() << " " << c.gap.y();
        EXPECT_EQ(generated.first()->penColor(), QColor(Qt::red));

        const vxGraphics mesh = FreeMeshData::create(page);
        QImage grey(32, 24, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        FreeMeshData::fromHandle(mesh)->setSourcePicture(
            PictData::create(grey, 32.0 / 200.0, 24.0 / 150.0));
        FreeMeshData::fromHandle(mesh)->appendChild(templ);
        // The base alone: the curves on the form keep the plug-in's pen and brush too. (The
        // colour pass of a whole render then gives the strokes, which are these curves, the
        // template's fill and no pen, as for every kind.)
        StrokesRenderContext baseOnly;
        baseOnly.requestFlags = 1;
        FreeMeshData::fromHandle(mesh)->render(baseOnly);
        const QList<const CurveData *> based = curvesOf(t->sourceCurves());
        ASSERT_EQ(based.size(), 1);
        EXPECT_EQ(based.first()->closed, c.closed) << c.gap.x() << " " << c.gap.y();
        EXPECT_EQ(based.first()->penColor(), QColor(Qt::red));
        EXPECT_EQ(based.first()->brushColor().alpha(), 0);

        StrokesRenderContext context;
        t->invalidate(47);
        FreeMeshData::fromHandle(mesh)->render(context);
        const QList<const CurveData *> mapped = curvesOf(t->sourceCurves());
        ASSERT_EQ(mapped.size(), 1);
        EXPECT_EQ(mapped.first()->closed, c.closed) << c.gap.x() << " " << c.gap.y();
        // Still the square, where the plug-in drew it.
        const QRectF bounds = mapped.first()->boundingRect();
        EXPECT_NEAR(bounds.width(), 40.0, 0.2);
        EXPECT_NEAR(bounds.center().x(), 100.0, 0.2);
        mesh->dispose();
    }
}

} // namespace PluginTemplatePathsTestFile
