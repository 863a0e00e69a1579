/*
 * Checks how a selected mesh becomes Illustrator text, both through prepareMimeDataAICB, which
 * fills a QMimeData owned by the test, and through copyAICB, which goes to the application
 * clipboard. A plain-text marker placed beforehand shows whether a copy replaced the clipboard.
 * The text is judged by its header, layer and trailer lines, by reading it back with
 * readAICBPaths, and by fetching it from another process.
 */
#include "ProjectFixture.h"

#include "project/AicbReader.h"
#include "strokes/StrokesGroupData.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString AicbType = "application/x-adobe-aicb";

// A document holding one free mesh of two templates with a stroke each.
struct MeshDocument
{
    MeshDocument()
    {
        document = DocumentData::create(QSizeF(100, 100), 72);
        mesh = meshWithLinearTemplates(QRectF(20, 30, 100, 50), "mesh", 2);
        groupOf(DocumentData::model(document))->appendChild(mesh);
    }
    vxGraphics document;
    vxGraphics mesh;
};

// The clipboard takes ownership of the mime object, so it must be on the heap and is not deleted
// here.
void putMarker()
{
    auto *mime = new QMimeData;
    mime->setText("marker");
    QApplication::clipboard()->setMimeData(mime);
}

// The text alone is not enough: a copy that added the Illustrator format beside the marker would
// also be a change.
bool clipboardHoldsMarker()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    return mime && mime->text() == "marker" && !mime->hasFormat(AicbType);
}

} // namespace

TEST(AicbCopy, TheSelectedMeshIsCopiedAsIllustratorTextInFilledMode)
{
    HandlerFixture f;
    MeshDocument d;
    f.install(d.document);
    // The setting outlives the fixture, so 0 is written back once the text has been made.
    QSettings("tessarin_config", "project_config").setValue("export_strokes_mode", 2);
    // A template of the mesh selected copies the whole mesh.
    f.canvas->selectObjects({groupOf(d.mesh)->childAt(1)}, false);
    QMimeData mime;
    ASSERT_TRUE(f.handler->prepareMimeDataAICB(mime));
    QSettings("tessarin_config", "project_config").setValue("export_strokes_mode", 0);
    EXPECT_EQ(mime.formats(), QStringList({AicbType}));
    const QByteArray text = mime.data(AicbType);
    EXPECT_TRUE(text.startsWith("%!PS-Adobe-3.0\n"));
    EXPECT_TRUE(text.endsWith("\n%%EOF\n"));
    EXPECT_EQ(text.count("%AI5_BeginLayer"), 1);
    EXPECT_FALSE(text.contains('\r'));
    // The mesh rectangle is x, y, width and height, while this line holds two corners: 20 + 100 =
    // 120 and 30 + 50 = 80.
    EXPECT_TRUE(text.contains("\n%%BoundingBox: 20 30 120 80\n"));

    // What we copy reads back through our own reader with the same box.
    QList<vxGraphics> paths;
    QRectF box;
    EXPECT_TRUE(readAICBPaths(text, paths, box));
    EXPECT_EQ(box, QRectF(20, 30, 100, 50));
}

TEST(AicbCopy, WithoutASingleFreeMeshTheClipboardStaysAsItWas)
{
    HandlerFixture f;
    MeshDocument d;
    f.install(d.document);
    const vxGraphics plain = StrokesGroupData::create();
    groupOf(DocumentData::model(d.document))->appendChild(plain);
    putMarker();
    // Nothing has been selected yet; the later copies try two objects at once, then one that is
    // not a mesh.
    f.handler->copyAICB();
    EXPECT_TRUE(clipboardHoldsMarker());
    f.canvas->selectObjects({d.mesh, plain}, false);
    f.handler->copyAICB();
    EXPECT_TRUE(clipboardHoldsMarker());
    f.canvas->selectObjects({plain}, false);
    f.handler->copyAICB();
    EXPECT_TRUE(clipboardHoldsMarker());
}

TEST(AicbCopy, AnEmptyListGivesHeaderOneEmptyLayerAndTrailer)
{
    HandlerFixture f;
    QMimeData mime;
    ASSERT_TRUE(f.handler->prepareMimeDataAICB(mime, {}));
    const QByteArray text = mime.data(AicbType);
    EXPECT_EQ(text.count("%AI5_BeginLayer"), 1);
    EXPECT_TRUE(text.contains("Lb\n%AI5_EndLayer--\n%%PageTrailer\n"));
}

TEST(AicbCopy, OtherProgramsSeeTheTypeOnTheSystemClipboard)
{
    const QString xclip = QStandardPaths::findExecutable("xclip");
    if (xclip.isEmpty() || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs xclip and an X display";
    HandlerFixture f;
    MeshDocument d;
    f.install(d.document);
    f.canvas->selectObjects({d.mesh}, false);
    f.handler->copyAICB();
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(AicbType));

    // xclip asks our event loop for the data: wait with the loop running.
    const auto ask = [&](const QStringList &arguments) {
        QProcess process;
        // Made before the start so that a quick exit is not missed. waitForFinished would block
        // this thread without answering the clipboard request, leaving xclip waiting.
        QSignalSpy finished(&process, SIGNAL(finished(int, QProcess::ExitStatus)));
        process.start(xclip, arguments);
        EXPECT_TRUE(finished.wait(20000));
        return process.readAllStandardOutput();
    };
    const QByteArray targets = ask({"-selection", "clipboard", "-t", "TARGETS", "-o"});
    EXPECT_TRUE(targets.contains(AicbType.toLatin1())) << targets.constData();
    const QByteArray text = ask({"-selection", "clipboard", "-t", AicbType, "-o"});
    EXPECT_TRUE(text.startsWith("%!PS-Adobe-3.0")) << text.left(200).toStdString();
    EXPECT_TRUE(text.endsWith("%%EOF\n"));
}
