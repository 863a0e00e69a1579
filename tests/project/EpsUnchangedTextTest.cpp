#include "bench/RenderedA4Mesh.h"
#include "model/DocumentData.h"
#include "model/ExportContext.h"
#include "model/GraphicsGroupData.h"
#include "model/WorkerThreads.h"
#include "model/vEnvironment.h"
#include "project/vExportEPS.h"
#include "templates/CircleStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "templates/RadialStrokesTemplateData.h"
#include "templates/SpiralStrokesTemplateData.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTextStream>

// Pages of several template kinds, colours, caps and a painted mask, written in every strokes
// mode as EPS and as Illustrator text, against the text the writer gave before it was made
// faster: a change to the writer's speed must not move a single byte. The reference texts are
// kept compressed under tests/data/eps-text/; TESSARIN_WRITE_EPS_TEXT=1 writes them anew, which
// is only right for a change that means to alter the output.
namespace {

using namespace BenchPage;

const QString ReferenceFolder = QStringLiteral(TESSARIN_TEST_DATA_DIR "/eps-text/");

struct Page : public vCanvasLink
{
    Page() { doc = DocumentData::create(QSizeF(60, 60), 300); }
    ~Page() override
    {
        if (vEnvironment::instance()->canvasLink() == this)
            vEnvironment::instance()->setGLWidget(nullptr, nullptr);
        doc->dispose();
    }

    vxGraphics document() const override { return doc; }
    vxGraphics model() const override { return DocumentData::model(doc); }
    vxGraphics firstSelected() const override { return vxGraphics(); }
    bool hasSingleSelection() override { return false; }

    void add(const vxGraphics &mesh)
    {
        DocumentData::model(doc).as<GraphicsGroupData>()->appendChild(mesh);
    }

    QByteArray write(int format, int strokesMode)
    {
        vEnvironment::instance()->setGLWidget(nullptr, this);
        ExportContext context =
            ExportContext::forProjectExport(format, DocumentData::size(doc), 300);
        context.scale = DocumentData::pixelsPerPoint(doc);
        context.export_strokes_mode = strokesMode;
        vExportEPS writer(model(), doc.as<GraphicsBaseData>()->boundingRect(), context, 1.0, false);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QTextStream stream(&buffer);
        EXPECT_TRUE(writer.write(stream));
        vEnvironment::instance()->setGLWidget(nullptr, nullptr);
        return bytes;
    }

    vxGraphics doc;
};

vxGraphics templateOf(const vxGraphics &templ, double intervalMm, double angle, quint32 colour,
                      int cup, double baseWidth, double multiplier)
{
    // Circles, spirals and rays are linear templates with a generator of their own.
    auto *t = dynamic_cast<LinearStrokesTemplateData *>(templ.as<GraphicsBaseData>());
    t->interval = intervalMm * LinearStrokesTemplateData::PointsPerMm;
    t->angle = angle;
    t->curve_cup = cup;
    t->base_width = baseWidth;
    t->multiplier = multiplier;
    if (colour != 0xff000000u) {
        t->color_mode = 2;
        t->color = colour;
    }
    return templ;
}

// A disc of strokes left by a painted mask, off the mesh's middle so that strokes are cut on
// one side and whole on the other.
void paintMask(const vxGraphics &mesh)
{
    QImage map(PixelsWide, PixelsHigh, QImage::Format_ARGB32);
    map.fill(0xffffffffu);
    QPainter painter(&map);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(50 * PixelsPerPoint, 52 * PixelsPerPoint), 30 * PixelsPerPoint,
                        26 * PixelsPerPoint);
    painter.end();
    auto *group = FreeMeshData::fromHandle(mesh);
    group->setMaskEnabled(true);
    group->setMaskMap(map, QRectF(0, 0, PixelsWide, PixelsHigh));
    group->rebuildMaskPicture();
}

const QRectF MeshRect(20, 25, 70, 65);

// Round-capped red lines across and blue circles, under a mask.
void buildMaskedPage(Page &page)
{
    const vxGraphics lines =
        templateOf(LinearStrokesTemplateData::create(), 1.4, 30.0, 0xffc02030u, 1, 0.1, 1.0);
    const vxGraphics circles =
        templateOf(CircleStrokesTemplateData::create(), 1.8, 0.0, 0xff2040b0u, 0, 0.1, 1.2);
    const vxGraphics mesh = a4MeshWith({lines, circles}, MeshRect);
    paintMask(mesh);
    renderA4Mesh(mesh);
    page.add(mesh);
}

// A black spiral with round ends, green rays, and lines of constant width in a second mesh.
void buildSpiralPage(Page &page)
{
    const vxGraphics spiral =
        templateOf(SpiralStrokesTemplateData::create(), 2.2, 0.0, 0xff000000u, 1, 0.1, 1.0);
    const vxGraphics rays =
        templateOf(RadialStrokesTemplateData::create(), 2.0, 0.0, 0xff207040u, 0, 0.05, 0.8);
    const vxGraphics mesh = a4MeshWith({spiral, rays}, MeshRect);
    renderA4Mesh(mesh);
    page.add(mesh);
    const vxGraphics even =
        templateOf(LinearStrokesTemplateData::create(), 2.0, 90.0, 0xff806000u, 0, 0.3, 0.3);
    const vxGraphics second = a4MeshWith({even}, QRectF(70, 80, 60, 40));
    renderA4Mesh(second);
    page.add(second);
}

// The Illustrator header carries the time of writing.
QByteArray withoutDate(QByteArray text)
{
    const int start = text.indexOf("%%CreationDate:");
    if (start >= 0)
        text.remove(start, text.indexOf('\n', start) - start);
    return text;
}

// The first line where the two texts part, for the failure message.
QString firstDifference(const QByteArray &expected, const QByteArray &actual)
{
    const QList<QByteArray> a = expected.split('\n');
    const QList<QByteArray> b = actual.split('\n');
    for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a.at(i) != b.at(i))
            return QStringLiteral("line %1: expected \"%2\", written \"%3\"")
                .arg(i + 1)
                .arg(QString::fromLatin1(a.at(i).left(200)),
                     QString::fromLatin1(b.at(i).left(200)));
    }
    return QStringLiteral("%1 lines expected, %2 written").arg(a.size()).arg(b.size());
}

// `illustrator`: the Illustrator text as well, which differs from the EPS in its frame only.
void compareWithReference(Page &page, const QString &name, bool illustrator)
{
    struct Output
    {
        int format;
        int mode;
        const char *suffix;
    };
    const Output outputs[] = {{ExportContext::EPS, ExportContext::FilledStrokes, "mode0.eps"},
                              {ExportContext::EPS, ExportContext::StrokedLines, "mode1.eps"},
                              {ExportContext::EPS, ExportContext::ZigzagLines, "mode2.eps"},
                              {ExportContext::AI, ExportContext::FilledStrokes, "mode0.ai"}};
    const bool rewrite = qEnvironmentVariableIntValue("TESSARIN_WRITE_EPS_TEXT") == 1;
    struct MachineThreadsAfter
    {
        ~MachineThreadsAfter() { WorkerThreads::setCount(0); }
    } restore;
    // The strokes are written on worker threads: one thread or several, the text is the same.
    for (const int threads : {1, 3}) {
        WorkerThreads::setCount(threads);
        for (const Output &o : outputs) {
            if (o.format == ExportContext::AI && !illustrator)
                continue;
            if (rewrite && threads > 1)
                continue;
            const QString file = name + '-' + QLatin1String(o.suffix);
            SCOPED_TRACE(threads);
            const QByteArray text = withoutDate(page.write(o.format, o.mode));
            ASSERT_GT(text.count('\n'), 500) << file.toStdString(); // the strokes are there
            QFile reference(ReferenceFolder + file + ".z");
            if (rewrite) {
                ASSERT_TRUE(reference.open(QIODevice::WriteOnly)) << file.toStdString();
                reference.write(qCompress(text, 9));
                continue;
            }
            ASSERT_TRUE(reference.open(QIODevice::ReadOnly)) << file.toStdString();
            const QByteArray expected = qUncompress(reference.readAll());
            ASSERT_FALSE(expected.isEmpty()) << file.toStdString();
            if (expected != text) {
                QFile written(testArtifactPath(QStringLiteral("project"), file));
                if (written.open(QIODevice::WriteOnly))
                    written.write(text);
                ADD_FAILURE() << file.toStdString() << ": "
                              << firstDifference(expected, text).toStdString() << " (written to "
                              << written.fileName().toStdString() << ")";
            }
        }
    }
}

} // namespace

TEST(EpsUnchangedText, MaskedColouredLinesAndCircles)
{
    Page page;
    buildMaskedPage(page);
    compareWithReference(page, QStringLiteral("masked"), true);
}

TEST(EpsUnchangedText, SpiralRaysAndConstantWidthLines)
{
    Page page;
    buildSpiralPage(page);
    compareWithReference(page, QStringLiteral("spiral"), false);
}
