/*
 * Checks the text that projects are saved as and what comes back from it. The first tests print
 * small XML trees and cloned objects; the later ones write a fixture document through the handler
 * or projectFileBytes, compare or parse the bytes, and open the file again to look at the tree,
 * the pictures and the settings. Encoded pictures are kept in EncodedImageCache, which outlives a
 * single save, so tests that need a fresh encoding clear it first. Documents made without the
 * handler are disposed by the tests themselves.
 */
#include "ProjectFixture.h"

#include "model/EncodedImageCache.h"
#include "model/XmlDomLoad.h"
#include "model/XmlObjectIo.h"
#include "project/ProjectFileWriter.h"

#include "tests/model/FuzzSeeds.h"
#include "tests/support/TestArtifacts.h"
#include "tests/support/TreeDisposer.h"

#include <QDomDocument>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <functional>

namespace {

// The path is of use only while dir lives, because QTemporaryDir removes its directory when it is
// destroyed.
QString tempPath(const QTemporaryDir &dir, const QString &name)
{
    return dir.filePath(name);
}

} // namespace

TEST(CanonicalXml, AttributesInFixedOrderAndIdsRenumberedInDocumentOrder)
{
    QDomDocument dom;
    QDomElement root = dom.createElement(QStringLiteral("Root"));
    dom.appendChild(root);
    // Set in an order unlike the printed one, with serials from some earlier run.
    root.setAttribute(QStringLiteral("zeta"), 1);
    // Holds characters that need escaping in an attribute, the line break included: written raw,
    // it would be read back as a space.
    root.setAttribute(QStringLiteral("caption"), QStringLiteral("a \"b\" <c> & d\ne"));
    // The serial 907 becomes 1 and the child's 12 becomes 2, by order in the document; the href_id
    // of 907 further down must follow to 1.
    root.setAttribute(QStringLiteral("object_id"), 907);
    root.setAttribute(QStringLiteral("type"), 5);
    root.setAttribute(QStringLiteral("alpha"), 2);
    QDomElement first = dom.createElement(QStringLiteral("Child"));
    first.setAttribute(QStringLiteral("object_id"), 12);
    first.setAttribute(QStringLiteral("selected"), 1);
    root.appendChild(first);
    QDomElement reference = dom.createElement(QStringLiteral("Child"));
    reference.setAttribute(QStringLiteral("href_id"), 907);
    root.appendChild(reference);
    QDomElement text = dom.createElement(QStringLiteral("Text"));
    // A CDATA section cannot contain its own end mark, so the text is printed as two sections,
    // "x]]" and ">y".
    text.appendChild(dom.createCDATASection(QStringLiteral("x]]>y")));
    root.appendChild(text);

    // type, object_id and caption lead, though set in another order; alpha and zeta follow by
    // name.
    EXPECT_EQ(canonicalXmlText(dom),
              QStringLiteral("<Root type=\"5\" object_id=\"1\" caption=\"a &quot;b&quot; &lt;c&gt; "
                             "&amp; d&#xa;e\" alpha=\"2\" zeta=\"1\">\n"
                             "  <Child object_id=\"2\" selected=\"1\"/>\n"
                             "  <Child href_id=\"1\"/>\n"
                             "  <Text><![CDATA[x]]]]><![CDATA[>y]]></Text>\n"
                             "</Root>\n"));
    CanonicalXmlOptions noSelected;
    noSelected.omitSelected = true;
    EXPECT_FALSE(canonicalXmlText(dom, noSelected).contains(QStringLiteral("selected")));

    // What is printed reads back to the same values, the quoted caption included.
    QDomDocument back;
    ASSERT_TRUE(back.setContent(canonicalXmlText(dom)));
    EXPECT_EQ(back.documentElement().attribute(QStringLiteral("caption")),
              root.attribute(QStringLiteral("caption")));
    EXPECT_EQ(back.documentElement().firstChildElement(QStringLiteral("Text")).text(),
              QStringLiteral("x]]>y"));
}

TEST(CanonicalXml, CharactersXmlCannotCarryAreLeftOut)
{
    QDomDocument dom;
    QDomElement root = dom.createElement(QStringLiteral("R"));
    // U+0001 is not allowed in XML 1.0 and a lone surrogate is no character; the letters and the
    // check mark around them must stay.
    root.setAttribute(QStringLiteral("caption"),
                      QStringLiteral("a") + QChar(0x1) + QChar(0xD800) + QStringLiteral("b✓"));
    dom.appendChild(root);
    QDomDocument back;
    ASSERT_TRUE(back.setContent(canonicalXmlText(dom)));
    EXPECT_EQ(back.documentElement().attribute(QStringLiteral("caption")), QStringLiteral("ab✓"));
}

TEST(CanonicalXml, ObjectTextIsTheSameForTwoCopiesWithOtherSerials)
{
    const vxGraphics document = fixtureDocument();
    const vxGraphics model = DocumentData::model(document);
    // Two copies made alike; the second's objects take later serials.
    const vxGraphics first = cloneObject(model);
    const vxGraphics second = cloneObject(model);
    const TreeDisposer disposer{{document, first, second}};
    ASSERT_TRUE(first && second);
    // Makes sure the serials really differ, so equal texts below come from renumbering and not
    // from equal serials.
    ASSERT_NE(first->ensureObjectId(), second->ensureObjectId());
    CanonicalXmlOptions options;
    options.omitSelected = true;
    EXPECT_EQ(canonicalObjectXml(first, options), canonicalObjectXml(second, options));
    // Selecting one copy changes nothing while selected is left out of the text, and makes the
    // texts differ once it is printed.
    GraphicsData::setSelected(second, true);
    EXPECT_EQ(canonicalObjectXml(first, options), canonicalObjectXml(second, options));
    EXPECT_NE(canonicalObjectXml(first), canonicalObjectXml(second));
}

TEST(ProjectFile, RootCarriesVersionAppAndPageColourInUtf8WithoutDeclaration)
{
    HandlerFixture f;
    f.install(fixtureDocument());
    QTemporaryDir dir;
    const QString path = tempPath(dir, QStringLiteral("page.kvrx"));
    ASSERT_TRUE(f.handler->writeProjectFile(path));

    const QByteArray bytes = fileBytes(path);
    // Starting with the root tag rules out a byte order mark or a declaration before it, and fixes
    // the order of the leading attributes.
    EXPECT_TRUE(bytes.startsWith("<Project version=\"2.0.1\" app=\"tessarin\" "
                                 "project_back_color=\"#123456\" type=\"16777602\""));
    EXPECT_FALSE(bytes.contains("<?xml"));
    EXPECT_TRUE(bytes.contains("Gravure \xe2\x9c\x93")); // the caption in UTF-8
    // The indentation shows the depth: Document directly below the root, the model one level
    // further in.
    EXPECT_TRUE(bytes.contains("\n  <Document "));
    EXPECT_TRUE(bytes.contains("\n    <model "));

    QDomDocument dom;
    ASSERT_TRUE(dom.setContent(bytes));
    const QDomElement project = dom.documentElement();
    EXPECT_EQ(project.tagName(), QStringLiteral("Project"));
    // The Document is the last child, after the model's own children.
    EXPECT_EQ(project.lastChildElement().tagName(), QStringLiteral("Document"));
    // The model written under "Project" appears inside "Document" as the same object.
    EXPECT_EQ(project.attribute(QStringLiteral("object_id")), QStringLiteral("1"));
    EXPECT_EQ(project.lastChildElement()
                  .firstChildElement(QStringLiteral("model"))
                  .attribute(QStringLiteral("object_id")),
              QStringLiteral("1"));
}

// Save, open, save, open, save: the last two files are the same bytes. The second save runs in
// another process with another hash seed when a child is given.
class RoundTrip : public ::testing::TestWithParam<bool>
{
};

// The file is written over at the same path, so its bytes are read after a save and before the
// next one. The first save is not compared in full, as opening renames the root after the file.
TEST_P(RoundTrip, SecondAndThirdSavesAreByteIdentical)
{
    const bool otherProcess = GetParam();
    QTemporaryDir dir;
    const QString path = tempPath(dir, QStringLiteral("trip.kvrx"));
    HandlerFixture f;
    ASSERT_TRUE(f.installAndSave(path));
    const QByteArray first = fileBytes(path);

    ASSERT_TRUE(f.open(path));
    if (otherProcess) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Fixes the child's hash seed, so an output that followed the order of a QHash would be
        // likely to differ from the one written here.
        env.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("4711"));
        // Lets the child run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(PROJECT_SAVE_CHILD), {QStringLiteral("resave"), path});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    } else {
        ASSERT_TRUE(f.handler->writeProjectFile(path));
    }
    const QByteArray second = fileBytes(path);

    ASSERT_TRUE(f.open(path));
    EXPECT_FALSE(f.canvas->isModified());
    ASSERT_TRUE(f.handler->writeProjectFile(path));
    const QByteArray third = fileBytes(path);
    const QString kind = otherProcess ? QStringLiteral("other") : QStringLiteral("same");
    // Kept under names that differ by parameter, so the two runs do not overwrite each other's
    // files.
    writeFileBytes(testArtifactPath(QStringLiteral("project"), kind + QStringLiteral("-2.kvrx")),
                   second);
    writeFileBytes(testArtifactPath(QStringLiteral("project"), kind + QStringLiteral("-3.kvrx")),
                   third);
    EXPECT_EQ(second.size(), third.size());
    // Compared as a truth value, so a mismatch does not print two whole files.
    EXPECT_TRUE(second == third);
    // The first file named the root "root"; reading names it after the file.
    EXPECT_TRUE(first.contains("caption=\"root\""));
    EXPECT_TRUE(third.startsWith("<Project version=\"2.0.1\" app=\"tessarin\" "
                                 "project_back_color=\"#123456\" type=\"16777602\" "
                                 "object_id=\"1\" caption=\"trip\""));
}

// false saves again in this process, true in a child.
INSTANTIATE_TEST_SUITE_P(SameAndOtherProcess, RoundTrip, ::testing::Values(false, true));

TEST(ProjectFile, ReadProjectKeepsTheTreeViewAreasAndSharedPicture)
{
    QTemporaryDir dir;
    const QString path = tempPath(dir, QStringLiteral("tree.kvrx"));
    HandlerFixture f;
    ASSERT_TRUE(f.installAndSave(path));
    // Differs from the saved colour, so the later check for #123456 shows that the colour came
    // from the file.
    f.canvas->background().as<BackgroundData>()->setColor(Qt::red);

    ASSERT_TRUE(f.open(path));
    const vxGraphics document = f.canvas->document();
    const vxGraphics model = DocumentData::model(document);
    ASSERT_TRUE(model);
    EXPECT_EQ(model, currentModel);
    EXPECT_EQ(model->caption, QStringLiteral("tree"));
    EXPECT_EQ(vProjectHandler::currentProjectFilePath(), path);
    EXPECT_EQ(vProjectHandler::currentProjectFileName(), QStringLiteral("tree.kvrx"));
    const GraphicsGroupData *root = groupOf(model);
    ASSERT_EQ(root->childCount(), 2);
    const vxGraphics nested = root->childAt(1);
    EXPECT_EQ(nested->caption, QStringLiteral("Nested"));
    EXPECT_EQ(groupOf(nested)->childAt(0)->caption, QStringLiteral("Gravure ✓"));
    EXPECT_EQ(groupOf(nested)->childAt(0).as<GraphicsGroupData>()->childCount(), 2);
    // One picture object serves both sections again.
    vxGraphics outer, inner;
    ASSERT_TRUE(LrSectionData::sourcePict(model, outer, false));
    ASSERT_TRUE(LrSectionData::sourcePict(nested, inner, false));
    EXPECT_EQ(outer, inner);
    EXPECT_EQ(PictData::image(outer).pixel(32, 32), qRgb(255, 0, 0));
    EXPECT_EQ(DocumentData::viewAreas(document).size(), 2);
    EXPECT_EQ(DocumentData::viewAreaIndex(document), 1);
    EXPECT_DOUBLE_EQ(DocumentData::dpi(document), 300.0);
    // The page colour came back through the settings into the canvas's page.
    EXPECT_EQ(f.canvas->background().as<BackgroundData>()->color(), QColor("#123456"));
    // A store opened anew under the same names sees what opening the project wrote to the
    // settings.
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    EXPECT_EQ(store.value(QStringLiteral("project_back_color")).toString(),
              QStringLiteral("#123456"));
}

// A small project as the writer writes it (kept among the artifacts; the fuzzing seeds started
// from it), and every seed of the project reader read as the program reads a file.
TEST(ProjectFile, SeedsReadAndLeaveNothing)
{
    {
        const vxGraphics document = DocumentData::create(QSizeF(20.0, 20.0), 72.0);
        const vxGraphics model = DocumentData::model(document);
        const vxGraphics picture = PictData::create(gradientImage(8), 1.0, 1.0);
        LrSectionData::setSourcePict(model, picture);
        const vxGraphics nested = LrSectionData::create(QStringLiteral("nested"));
        LrSectionData::setSourcePict(nested, picture);
        groupOf(nested)->append(meshWithLinearTemplates(QRectF(0, 0, 40, 40), "form", 1));
        groupOf(model)->append(nested);
        groupOf(model)->setChildrenParent(model);
        groupOf(nested)->setChildrenParent(nested);
        DocumentData::setViewAreas(document, {{QStringLiteral("a"), 0, 0, 10, 10}});
        const QByteArray bytes = projectFileBytes(document, QColor("#123456"));
        ASSERT_FALSE(bytes.isEmpty());
        writeFileBytes(testArtifactPath(QStringLiteral("project"), QStringLiteral("small.kvrx")),
                       bytes);
        // The model is disposed besides the document, here and for a seed that was read.
        document->dispose();
        model->dispose();
    }
    expectSeedsLeaveNothing("project", [](const QByteArray &bytes) {
        QDomDocument dom;
        // A seed may be refused as XML or, further down, as a project; the callback then returns
        // without disposing anything.
        if (!loadXmlDocument(bytes, dom, false))
            return;
        vxGraphics model;
        vxGraphics document;
        QColor background;
        if (!readProjectDocument(dom, QStringLiteral("seed.kvrx"), model, document, background))
            return;
        EXPECT_TRUE(background.isValid());
        // What was accepted must also be writable again.
        EXPECT_FALSE(projectFileBytes(document, background).isEmpty());
        document->dispose();
        model->dispose();
    });
}

// Saving reuses the encoding of a picture saved before only while its pixels are as they were:
// an unchanged project saves to the same bytes, and every way of changing a picture, in place
// included, reaches the file.
struct PictureEdit
{
    const char *name;
    // Changes the picture through the image or through the pointer taken before the first save;
    // the latter goes past the image's own change tracking.
    std::function<void(QImage &image, uchar *bitsTakenBeforeTheFirstSave)> apply;
    QRgb expected; // the pixel (7, 5) afterwards
};

class SavedPictureEdits : public ::testing::TestWithParam<PictureEdit>
{
};

TEST_P(SavedPictureEdits, ReachTheFileAndAnUnchangedSaveWritesTheSameBytes)
{
    const PictureEdit &edit = GetParam();
    QTemporaryDir dir;
    const QString path = tempPath(dir, QStringLiteral("pixels.kvrx"));
    HandlerFixture f;
    f.install(fixtureDocument());
    vxGraphics picture;
    ASSERT_TRUE(LrSectionData::sourcePict(DocumentData::model(f.canvas->document()), picture,
                                          false));
    // A reference, so the edits reach the picture in the document.
    QImage &image = PictData::image(picture);
    // The edit through the pointer treats a row as QRgb values, which needs four bytes to a pixel.
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    // Fetched before the first save. bits() detaches a shared image, so the pointer leads to this
    // image's own pixels.
    uchar *bits = image.bits();

    ASSERT_TRUE(f.handler->writeProjectFile(path));
    const QByteArray first = fileBytes(path);
    // The counters may already hold hits from earlier saves, so the reuse is judged by their
    // growth.
    const EncodedImageCache::Statistics before = EncodedImageCache::statistics();
    ASSERT_TRUE(f.handler->writeProjectFile(path));
    EXPECT_TRUE(fileBytes(path) == first);
    EXPECT_GT(EncodedImageCache::statistics().hits, before.hits);

    edit.apply(image, bits);
    ASSERT_TRUE(f.handler->writeProjectFile(path));
    const QByteArray edited = fileBytes(path);
    EXPECT_FALSE(edited == first);
    // The same edit encoded by a save that never saw the picture: the same bytes.
    EncodedImageCache::clear();
    ASSERT_TRUE(f.handler->writeProjectFile(path));
    EXPECT_TRUE(fileBytes(path) == edited);

    ASSERT_TRUE(f.open(path));
    vxGraphics reread;
    ASSERT_TRUE(LrSectionData::sourcePict(DocumentData::model(f.canvas->document()), reread,
                                          false));
    // Read back from the file: an unnoticed edit would give the old pixel here.
    EXPECT_EQ(PictData::image(reread).pixel(7, 5), edit.expected) << edit.name;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SavedPictureEdits,
    ::testing::Values(
        PictureEdit{"a pixel set",
                    [](QImage &image, uchar *) { image.setPixel(7, 5, qRgb(1, 2, 3)); },
                    qRgb(1, 2, 3)},
        // Written through a pointer taken before the first save: the image never hears of it.
        PictureEdit{"written through an old pointer",
                    [](QImage &image, uchar *bits) {
                        // Rows may be padded, so row 5 is found by bytesPerLine(); index 7 in it
                        // is the pixel (7, 5).
                        auto *line =
                            reinterpret_cast<QRgb *>(bits + 5 * image.bytesPerLine());
                        line[7] = qRgb(9, 8, 7);
                    },
                    qRgb(9, 8, 7)},
        PictureEdit{"painted over",
                    [](QImage &image, uchar *) {
                        QPainter painter(&image);
                        painter.fillRect(QRect(0, 0, 16, 16), QColor(40, 50, 60));
                    },
                    qRgb(40, 50, 60)},
        PictureEdit{"replaced by an equal-sized copy of other pixels",
                    [](QImage &image, uchar *) {
                        QImage other = image.copy();
                        other.fill(qRgb(200, 100, 0));
                        // Puts other pixel data behind the same reference, with size and format
                        // unchanged.
                        image = other;
                    },
                    qRgb(200, 100, 0)}),
    [](const ::testing::TestParamInfo<PictureEdit> &info) {
        // GoogleTest takes letters, digits and underscores in these names: "a pixel set" becomes
        // "a_pixel_set".
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

// Pictures' texts are copied into the file as the writer prints them rather than through the
// tree: the file must be what printing its own tree gives, with every picture's text whole, in
// each place a picture is written (a section's picture shared with another section, a form's
// painted mask), whether the encodings are found from an earlier save or made anew.
TEST(ProjectFile, PicturesTextsPrintAsTheTreeWouldHoldThem)
{
    const vxGraphics document = fixtureDocument();
    const TreeDisposer disposer{{document, DocumentData::model(document)}};
    const vxGraphics model = DocumentData::model(document);
    FreeMeshData *form = nullptr;
    // Keeps the first child for which fromHandle gives a mesh.
    for (const vxGraphics &child : groupOf(model)->childList())
        form = form ? form : FreeMeshData::fromHandle(child);
    ASSERT_NE(form, nullptr);
    // Set in the field itself, with no rebuild after it, so the pixels compared at the end are the
    // ones written here.
    form->maskMap = gradientImage(24).convertToFormat(QImage::Format_ARGB32);
    // A fully transparent pixel, which shows whether alpha survives the encoding.
    form->maskMap.setPixel(3, 4, qRgba(0, 0, 0, 0));
    form->mask_enabled = true;

    // Emptied so that the first call has to encode and the second can find its texts.
    EncodedImageCache::clear();
    const QByteArray fresh = projectFileBytes(document, QColor("#123456"));
    const QByteArray reused = projectFileBytes(document, QColor("#123456"));
    EXPECT_TRUE(reused == fresh);
    // XML 1.0 does not allow this byte, so none may be left in the finished file.
    EXPECT_FALSE(fresh.contains('\x01'));

    QDomDocument dom;
    ASSERT_TRUE(dom.setContent(fresh));
    // Each picture's section holds what writing it into a tree holds, printed whole.
    const auto treeText = [](const QImage &image) {
        // A throwaway tree that holds the picture's text as an ordinary node, to compare with the
        // text copied into the file.
        QDomDocument tree;
        QDomElement element = tree.createElement(QStringLiteral("ImageData"));
        encodeImageData(element, tree, image);
        return element.text().toLatin1();
    };
    vxGraphics picture;
    ASSERT_TRUE(LrSectionData::sourcePict(model, picture, false));
    for (const QImage &image : {PictData::image(picture), form->maskMap}) {
        const QByteArray text = treeText(image);
        // A very short text could be found by chance and prove nothing.
        ASSERT_GT(text.size(), 100);
        // Searched with its section marks, so a text cut short or run together with another does
        // not count.
        EXPECT_GE(fresh.count("<![CDATA[" + text + "]]>"), 1);
    }

    // Each section decodes to the pixels written.
    const QDomNodeList data = dom.elementsByTagName(QStringLiteral("ImageData"));
    int gradients = 0;
    for (int i = 0; i < data.size(); ++i) {
        QImage decoded;
        ASSERT_TRUE(decodeImageData(data.at(i).toElement(), decoded)) << i;
        // Adds one for a match. QImage compares formats too, so the decoded image is converted
        // first.
        gradients += decoded.convertToFormat(QImage::Format_RGB32) == gradientImage();
    }
    EXPECT_GE(gradients, 1);
    const QDomNodeList masks = dom.elementsByTagName(QStringLiteral("MaskData"));
    ASSERT_EQ(masks.size(), 1);
    QImage mask;
    ASSERT_TRUE(decodeImageData(masks.at(0).toElement(), mask));
    // Converted to the format the mask was stored in, since images of unlike formats are not
    // equal; the transparent pixel is compared with the rest.
    EXPECT_EQ(mask.convertToFormat(QImage::Format_ARGB32), form->maskMap);
}
