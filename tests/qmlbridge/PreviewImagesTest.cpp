#include "BridgeFixture.h"

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentGuard.h"
#include "model/ImageResources.h"
#include "model/PictData.h"
#include "qmlbridge/ModelItem.h"
#include "qmlbridge/vDataServer.h"
#include "qmlbridge/vImageProvider.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/TemplateIcons.h"
#include "templates/HalftoneStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/PassGate.h"

#include <QSignalSpy>

using namespace bridgetest;

namespace {

// The coverage of the kind icon: its ink drawn on transparent.
int iconCoverage(const QImage &icon, int x, int y)
{
    return qAlpha(icon.pixel(x, y));
}

struct Installed
{
    quint32 templateId() const { return child(mesh, 0)->objectId(); }
    FakeCanvas canvas;
    vDataServer server;
    InstalledMesh doc{&canvas, 1};
    const vxGraphics &mesh = doc.mesh;
};

TEST(PreviewImages, TemplatePreviewIsItsKindIconInTheStrokeColour)
{
    Installed doc;
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(child(doc.mesh, 0));
    t->color_mode = 2;
    t->color = 0xff2080c0u;
    vImageProvider provider(&doc.server);
    const QImage icon = templateIconImage(linearKind);
    ASSERT_FALSE(icon.isNull());

    QSize size;
    const QImage own = provider.requestPixmap(QString::number(doc.templateId()), &size, QSize())
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(own.size(), icon.size());
    EXPECT_EQ(size, icon.size());
    int inked = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb p = own.pixel(x, y);
            ASSERT_NEAR(qAlpha(p), iconCoverage(icon, x, y), 1) << x << "," << y;
            // A pixmap keeps premultiplied pixels: faint ones lose colour precision.
            if (qAlpha(p) > 128) {
                ++inked;
                EXPECT_NEAR(qRed(p), 0x20, 2);
                EXPECT_NEAR(qGreen(p), 0x80, 2);
                EXPECT_NEAR(qBlue(p), 0xc0, 2);
            }
        }
    }
    EXPECT_GT(inked, 10);

    // Asked larger: scaled up smoothly to fill the requested square.
    const QSize requested(icon.width() * 2, icon.height() * 2);
    QSize untouched(-7, -7);
    const QImage big =
        provider.requestPixmap(QString::number(doc.templateId()), &untouched, requested).toImage();
    EXPECT_EQ(big.size(), requested);
    EXPECT_EQ(untouched, QSize(-7, -7));
}

TEST(PreviewImages, CloneShowsTheCloneSymbolRatherThanItsKind)
{
    Installed doc;
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(child(doc.mesh, 0));
    const QImage kind = vDataServer::templatePreviewImage(child(doc.mesh, 0));
    t->is_clone_strokes = true;
    const QImage clone = vDataServer::templatePreviewImage(child(doc.mesh, 0));
    ASSERT_FALSE(clone.isNull());
    EXPECT_NE(clone, kind);
    int inked = 0;
    for (int y = 0; y < clone.height(); ++y) {
        for (int x = 0; x < clone.width(); ++x)
            inked += qAlpha(clone.pixel(x, y)) > 128;
    }
    EXPECT_GT(inked, 20);
    EXPECT_GT(qAlpha(clone.pixel(12, 4)), 128); // the back frame's top edge
}

TEST(PreviewImages, FittedPictureIsCentredInTheRequestedSize)
{
    Installed doc;
    const QImage empty = vDataServer::templatePreviewImage(vxGraphics());
    initImageResources();
    const QImage picture(QStringLiteral(":/images/empty.png"));
    ASSERT_EQ(picture.size(), QSize(50, 50));
    // A mesh has no stored preview icon: the empty picture, fitted.
    const QImage wide =
        doc.server.previewPixmap(QString::number(doc.mesh->objectId()), nullptr, QSize(100, 50))
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(wide.size(), QSize(100, 50));
    for (int y = 0; y < 50; y += 7) {
        EXPECT_EQ(qAlpha(wide.pixel(10, y)), 0);
        EXPECT_EQ(qAlpha(wide.pixel(90, y)), 0);
        EXPECT_EQ(wide.pixel(25 + 20, y),
                  picture.convertToFormat(QImage::Format_ARGB32).pixel(20, y));
    }
    EXPECT_EQ(empty.size(), QSize(50, 50));
}

// Renders the installed mesh's lines, two points apart, over a dark picture.
FreeMeshData *renderLinesOverADarkPicture(Installed &doc)
{
    QImage dark(100, 100, QImage::Format_RGB32);
    dark.fill(qRgb(40, 40, 40));
    FreeMeshData *m = FreeMeshData::fromHandle(doc.mesh);
    m->setSourcePicture(PictData::create(dark, 1.0, 1.0));
    LinearStrokesTemplateData::of(child(doc.mesh, 0))->interval = 2.0;
    StrokesRenderContext context;
    m->render(context);
    return m;
}

// A render drops the icon of the mesh it renders and makes none; the panel's picture of the mesh,
// and of the section holding it, is painted from the strokes when the panel asks for it.
TEST(PreviewImages, ARenderedMeshIsShownFromItsStrokesWhenAsked)
{
    Installed doc;
    FreeMeshData *m = renderLinesOverADarkPicture(doc);
    ASSERT_GT(StrokesTemplateData::fromHandle(child(doc.mesh, 0))->childCount(), 10);
    ASSERT_FALSE(m->cachedPreviewIcon());

    // The share of a picture's pixels that carry ink.
    const auto inkShare = [](const QImage &picture) {
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x)
                inked += qAlpha(argb.pixel(x, y)) > 128 && qGray(argb.pixel(x, y)) < 128;
        }
        return double(inked) / (argb.width() * argb.height());
    };
    const QImage mesh =
        doc.server.previewPixmap(QString::number(doc.mesh->objectId()), nullptr, QSize(64, 64))
            .toImage();
    ASSERT_EQ(mesh.size(), QSize(64, 64));
    // Thick dark lines two points apart over a dark picture: most of the square is ink.
    EXPECT_GT(inkShare(mesh), 0.3);
    ASSERT_TRUE(m->cachedPreviewIcon());
    EXPECT_GT(inkShare(PictData::image(m->cachedPreviewIcon())), 0.3);

    const QImage section =
        doc.server.previewPixmap(QString::number(doc.doc.root->objectId()), nullptr, QSize(64, 64))
            .toImage();
    EXPECT_GT(inkShare(section), 0.3);
}

// A pass's progress reports ask the panels for new pictures while one template may keep the tree
// for seconds: the row shows its last picture at once, without waiting for the pass, and is asked
// for again by the flush that follows the pass.
TEST(PreviewImages, WhileAPassKeepsTheTreeARowKeepsItsLastPictureAndIsAskedAgainAfter)
{
    Installed doc;
    FreeMeshData *m = renderLinesOverADarkPicture(doc);
    const QString id = QString::number(doc.mesh->objectId());
    const QImage before = doc.server.previewPixmap(id, nullptr, QSize(64, 64)).toImage();
    ASSERT_NE(before, doc.server.previewPixmap(QStringLiteral("999999"), nullptr, QSize(64, 64))
                          .toImage())
        << "the mesh's picture is the empty one";
    ModelItem *item = doc.server.itemById(doc.mesh->objectId());
    ASSERT_TRUE(item);
    doc.server.flushPreviewChanges();
    QSignalSpy askedAgain(item, &ModelItem::previewChanged);

    TreeKeptByAPass pass;
    const QImage during = doc.server.previewPixmap(id, nullptr, QSize(64, 64)).toImage();
    const bool answeredInside = pass.isInside();
    pass.leave();
    EXPECT_TRUE(answeredInside) << "the picture waited for the pass to leave the tree";
    EXPECT_EQ(during, before);
    EXPECT_TRUE(askedAgain.isEmpty());

    doc.server.flushPreviewChanges();
    EXPECT_EQ(askedAgain.count(), 1);
    EXPECT_EQ(doc.server.previewPixmap(id, nullptr, QSize(64, 64)).toImage(), before);
}

TEST(PreviewImages, AnyOtherIdGivesTheEmptyOrNullPicture)
{
    Installed doc;
    const QStringList emptyIds{QStringLiteral("abc"),
                               QStringLiteral("12-34"),
                               QStringLiteral("99999999999999999999"),
                               QStringLiteral("-5"),
                               QString(),
                               QStringLiteral("4294967295"),
                               QStringLiteral("hfitem--1-0--1")};
    for (const QString &id : emptyIds) {
        QSize size;
        const QPixmap pixmap = doc.server.previewPixmap(id, &size, QSize());
        EXPECT_EQ(pixmap.size(), QSize(50, 50)) << id.toStdString();
        EXPECT_EQ(size, QSize(50, 50)) << id.toStdString();
    }
    const QStringList nullIds{QStringLiteral("hfitem-42-x-3"), QStringLiteral("hfitem-1-0-0"),
                              QStringLiteral("hfitem-0-0-0"), QStringLiteral("x-1-2-3"),
                              QStringLiteral("hfitem-99999999999-0-0")};
    for (const QString &id : nullIds)
        EXPECT_TRUE(doc.server.previewPixmap(id, nullptr, QSize(30, 30)).isNull())
            << id.toStdString();
    // A huge request is held to the cap.
    const QPixmap capped =
        doc.server.previewPixmap(QStringLiteral("1"), nullptr, QSize(1 << 30, 1 << 30));
    EXPECT_EQ(capped.size(), QSize(vDataServer::maxPreviewSide, vDataServer::maxPreviewSide));
}

// The dock's strip of cell shapes asks for each shape by template id, shape id and position.
TEST(PreviewImages, CellShapePictureOfAHalftoneTemplate)
{
    FakeCanvas canvas;
    vDataServer server;
    const vxGraphics root = makeSection();
    const vxGraphics mesh = makeMesh(1);
    vxGraphics square;
    const vxGraphics halftone = makeHalftoneWithASquare(square);
    add(mesh, halftone);
    add(root, mesh);
    install(&canvas, makeDocument(root));
    const QString tmpl = QString::number(halftone->ensureObjectId());
    const QString shape = QString::number(square->ensureObjectId());
    const QString linear = QString::number(child(mesh, 0)->ensureObjectId());
    server.itemById(mesh->objectId())->itemAt(1); // the rows of the mesh are made on demand

    struct Case
    {
        QString id;
        QSize requested;
        QSize expected; // empty: a null pixmap
    } cases[] = {
        {"hfitem-" + tmpl + "-" + shape + "-0", QSize(), QSize(30, 30)},
        {"hfitem-" + tmpl + "-" + shape + "-0", QSize(48, 48), QSize(48, 48)},
        {"hfitem-" + tmpl + "-0-0", QSize(0, 24), QSize(30, 30)},  // the shape id is not used
        {"hfitem-" + tmpl + "-" + shape + "-1", QSize(), QSize()}, // past the last shape
        {"hfitem-" + tmpl + "-x-0", QSize(), QSize()},
        {"hfitem-" + linear + "-0-0", QSize(), QSize()}, // not a halftone template
    };
    for (const Case &c : cases) {
        QSize size;
        const QPixmap pixmap = server.previewPixmap(c.id, &size, c.requested);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(pixmap.isNull()) << c.id.toStdString();
            continue;
        }
        ASSERT_FALSE(pixmap.isNull()) << c.id.toStdString();
        EXPECT_EQ(pixmap.size(), c.expected) << c.id.toStdString();
        EXPECT_EQ(size, c.expected) << c.id.toStdString();
        // A filled black square fitted to the picture: its middle is ink.
        const QRgb middle = pixmap.toImage().pixel(c.expected.width() / 2, c.expected.height() / 2);
        EXPECT_GT(qAlpha(middle), 128) << c.id.toStdString();
        EXPECT_LT(qGray(middle), 100) << c.id.toStdString();
    }
    root->dispose();
}

// The dock asks for the cell shapes' pictures while a pass may keep the tree for seconds inside
// one template: a shape shows its last picture at once (a blank one when it was never drawn at
// that size), and the lists are asked to fetch them again once the tree is free: at the end of a
// pass that announced itself, soon after a worker that did not.
TEST(PreviewImages, WhileAPassKeepsTheTreeACellShapeKeepsItsLastPictureAndIsAskedAgainAfter)
{
    vEnvironment *hub = vEnvironment::instance();
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "an announced pass" : "a worker that did not announce itself");
        FakeCanvas canvas;
        vDataServer server;
        const vxGraphics root = makeSection();
        const vxGraphics mesh = makeMesh(1);
        vxGraphics square;
        const vxGraphics halftone = makeHalftoneWithASquare(square);
        add(mesh, halftone);
        add(root, mesh);
        install(&canvas, makeDocument(root));
        server.itemById(mesh->objectId())->itemAt(1);
        const QString id = "hfitem-" + QString::number(halftone->ensureObjectId()) + "-" +
                           QString::number(square->ensureObjectId()) + "-0";
        const QImage before = server.previewPixmap(id, nullptr, QSize(30, 30)).toImage();
        ASSERT_LT(qGray(before.pixel(15, 15)), 100) << "the square is not drawn";
        QSignalSpy askedAgain(&server, &vDataServer::halftoneItemPicturesChanged);

        TreeKeptByAPass pass;
        if (announced)
            hub->beginRendering(QStringLiteral("Rendering"));
        const QImage during = server.previewPixmap(id, nullptr, QSize(30, 30)).toImage();
        QSize size;
        const QImage unseen = server.previewPixmap(id, &size, QSize(48, 48)).toImage();
        const bool answeredInside = pass.isInside();
        const int askedInside = askedAgain.count();
        pass.leave();
        EXPECT_TRUE(answeredInside) << "the picture waited for the pass to leave the tree";
        EXPECT_EQ(during, before);
        EXPECT_EQ(size, QSize(48, 48));
        EXPECT_EQ(qAlpha(unseen.pixel(24, 24)), 0) << "a picture drawn without the tree";
        EXPECT_EQ(askedInside, 0);

        if (announced)
            hub->finishRendering(true);
        EXPECT_TRUE(askedAgain.count() > 0 || askedAgain.wait(10000))
            << "the lists were not asked again";
        EXPECT_EQ(askedAgain.count(), 1);
        const QImage after = server.previewPixmap(id, nullptr, QSize(48, 48)).toImage();
        EXPECT_LT(qGray(after.pixel(24, 24)), 100) << "the square is not drawn after the pass";
        root->dispose();
    }
}

} // namespace
