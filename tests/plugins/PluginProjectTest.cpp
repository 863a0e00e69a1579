/*
 * Takes a template made by the squares plug-in through a whole project's life: render, save,
 * reopen in a second process, reopen in this one, and edit. Each stage is judged by the strokes
 * the template holds and by the ink found along one row of an exported picture. The second process
 * is this same test program, started with a filter and an environment variable naming the project.
 * It reports through its standard output, whose text the first process compares.
 */
#include "PluginTestFolder.h"
#include "SquaresTemplatePlugin.h"

#include "../project/ProjectFixture.h"

#include "curves/CurveData.h"
#include "model/ExportContext.h"
#include "model/ObjectFactory.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/CustomTemplateData.h"
#include "tests/support/TestArtifacts.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cstdio>

using namespace PluginTestFolder;

namespace {

// An A4 page at 300 dpi over a mid-grey picture, with one free mesh over the whole page that
// holds one template of the squares plug-in.
struct SquaresPage
{
    // The plug-ins must be loaded before this runs, because createGraphicsObject() can make the
    // squares template only once its id is registered.
    SquaresPage()
    {
        document = DocumentData::create(QSizeF(210.0, 297.0), 300.0);
        const vxGraphics model = DocumentData::model(document);
        QImage grey(64, 64, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        LrSectionData::setSourcePict(model, PictData::create(grey, 0.1, 0.1));
        page = document.as<GraphicsBaseData>()->boundingRect();
        mesh = FreeMeshData::create(page);
        // The mesh is given a picture of its own besides the section's.
        FreeMeshData::fromHandle(mesh)->setSourcePicture(PictData::create(grey, 0.1, 0.1));
        templ = createGraphicsObject(SquaresId);
        // Wide enough strokes to be seen at 300 dpi.
        CustomTemplateData::of(templ)->multiplier = 1.0;
        CustomTemplateData::of(templ)->base_width = 1.0;
        baseOf(mesh)->appendChild(templ);
        groupOf(model)->append(mesh);
        // The link is set in both directions: the model's group lists the mesh, and the mesh names
        // the model as its parent.
        GraphicsBaseData::setParent(mesh, model);
    }
    static GraphicsBaseData *baseOf(const vxGraphics &object)
    {
        return object.as<GraphicsBaseData>();
    }

    vxGraphics document;
    vxGraphics mesh;
    vxGraphics templ;
    QRectF page;
};

// Builds the strokes at the resolution of the exported picture: 300 / 72 is about 4.17 pixels per
// point. The helpers below read the result, so call this first and again after a change to the
// template.
void render(const vxGraphics &mesh)
{
    StrokesRenderContext context;
    context.pixelsPerPoint = 300.0 / 72.0;
    FreeMeshData::fromHandle(mesh)->render(context);
}

// The length of the list is the number of strokes and its values say which are closed, so one
// comparison checks both. It reads what the last render() left in the template.
QList<bool> strokesClosed(const vxGraphics &templ)
{
    QList<bool> out;
    const auto *t = templ.as<GraphicsGroupData>();
    for (int i = 0; i < t->childCount(); ++i)
        out.append(t->childAt(i).as<CurveData>()->closed);
    return out;
}

// Runs of ink along the row through the middle of the painted page.
int inkRunsThroughTheMiddle(const vxGraphics &mesh, const QRectF &page, const QString &name)
{
    // The count is taken from a PNG written at 300 dpi and read back, so the export path is tested
    // too. A failed export gives -1, which no expected count can match.
    const QString png = testArtifactPath(QStringLiteral("plugins"), name);
    const ExportContext context(ExportContext::PNG, false, 300, page);
    if (!mesh.as<GraphicsBaseData>()->exportImage(png, context))
        return -1;
    const QImage image(png);
    const int y = image.height() / 2;
    // A run begins where a pixel darker than 128 follows a lighter one. Starting outside ink means
    // that a run touching the left edge counts as well. A closed outline around the middle is
    // crossed at its left and right sides, so 5 squares give 10 runs and 7 give 14.
    int runs = 0;
    bool inInk = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool ink = qGray(image.pixel(x, y)) < 128;
        if (ink && !inInk)
            ++runs;
        inInk = ink;
    }
    return runs;
}

// Searches depth first and returns the first match, testing a child before its own children. An
// object that is not a group yields a null g, which ends the loop at once; a null handle means
// nothing was found.
vxGraphics findTemplate(const vxGraphics &group, quint32 code)
{
    const auto *g = group.as<GraphicsGroupData>();
    for (int i = 0; g && i < g->childCount(); ++i) {
        const vxGraphics child = g->childAt(i);
        if (child->classId() == code)
            return child;
        if (const vxGraphics found = findTemplate(child, code))
            return found;
    }
    return vxGraphics();
}

} // namespace

TEST(PluginProject, APluginTemplateRendersSavesAndReopens)
{
    path();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("squares.kvrx"));
    // Kept outside the block, because the first fixture and its document are gone before the file
    // is read again and the saved text is the only thing left to compare with.
    QString savedData;
    {
        HandlerFixture f;
        SquaresPage p;
        f.install(p.document);
        render(p.mesh);
        EXPECT_EQ(strokesClosed(p.templ), QList<bool>({true, true, true, true, true}));
        EXPECT_EQ(inkRunsThroughTheMiddle(p.mesh, p.page, QStringLiteral("squares5.png")), 10);

        savedData = CustomTemplateData::of(p.templ)->objectData();
        ASSERT_TRUE(f.handler->writeProjectFile(file));
    }
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // The check for well-formed XML is left out where xmllint is not installed; the reopening
    // below still tests the file.
    if (!xmllint.isEmpty()) {
        EXPECT_EQ(QProcess::execute(xmllint, {QStringLiteral("--noout"), file}), 0);
    }

    // A second process, with the plug-ins of the same folder, reads the same template back.
    QProcess child;
    // The variable is set for the child only. Set in this process, it would make the child test
    // run here as well instead of being skipped.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TESSARIN_PLUGIN_PROJECT"), file);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PluginProject.ChildReopensTheSavedProject")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString childOutput = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(childOutput);
    // The exit code is not enough, since a skipped test also ends with 0. The reported line proves
    // that the child opened the project and found the same object data, 5 strokes and 10 runs.
    EXPECT_TRUE(childOutput.contains(QStringLiteral("reopened: %1 strokes=5 runs=10").arg(savedData)))
        << qPrintable(childOutput);

    HandlerFixture g;
    ASSERT_TRUE(g.open(file));
    const vxGraphics templ = findTemplate(g.canvas->model(), SquaresId);
    ASSERT_TRUE(templ);
    CustomTemplateData *t = CustomTemplateData::of(templ);
    EXPECT_EQ(t->objectData(), savedData);
    EXPECT_EQ(t->caption, QStringLiteral("Squares"));
    // Read on the reader thread, it listens on the GUI thread.
    EXPECT_EQ(t->thread(), QCoreApplication::instance()->thread());
    const vxGraphics mesh = templ.as<GraphicsBaseData>()->parent();
    const QRectF page = g.canvas->document().as<GraphicsBaseData>()->boundingRect();
    render(mesh);
    EXPECT_EQ(strokesClosed(templ).size(), 5);
    EXPECT_EQ(inkRunsThroughTheMiddle(mesh, page, QStringLiteral("reopened5.png")), 10);

    // Seven squares from the editor.
    std::unique_ptr<QWidget> editor(squares()->widget(t->object()));
    qobject_cast<QSpinBox *>(editor.get())->setValue(7);
    // The editor only marks the template as out of date; the strokes change from 5 to 7 at the
    // next render().
    EXPECT_TRUE(t->baseDirty);
    render(mesh);
    EXPECT_EQ(strokesClosed(templ).size(), 7);
    EXPECT_EQ(inkRunsThroughTheMiddle(mesh, page, QStringLiteral("squares7.png")), 14);
}

// The second process of the test above: reopens the project it names and reports what it found.
TEST(PluginProject, ChildReopensTheSavedProject)
{
    // The variable is unset in an ordinary run of the whole suite, and the test is skipped.
    const QString file = qEnvironmentVariable("TESSARIN_PLUGIN_PROJECT");
    if (file.isEmpty())
        GTEST_SKIP() << "started by PluginProject.APluginTemplateRendersSavesAndReopens";
    path();
    HandlerFixture g;
    ASSERT_TRUE(g.open(file));
    const vxGraphics templ = findTemplate(g.canvas->model(), SquaresId);
    ASSERT_TRUE(templ);
    const vxGraphics mesh = templ.as<GraphicsBaseData>()->parent();
    render(mesh);
    const QRectF page = g.canvas->document().as<GraphicsBaseData>()->boundingRect();
    const int runs = inkRunsThroughTheMiddle(mesh, page, QStringLiteral("child5.png"));
    // The wording must stay equal to the text the first process looks for, including the order of
    // the three values.
    std::printf("reopened: %s strokes=%d runs=%d\n",
                qPrintable(CustomTemplateData::of(templ)->objectData()),
                int(strokesClosed(templ).size()), runs);
    std::fflush(stdout);
}
