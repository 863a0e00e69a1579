// Gallery objects and gallery files: the folder tree, the id rule, the two writer option sets,
// and files that are not whole galleries.

#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "presets/PresetKinds.h"
#include "presets/StrokesGalleryData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TestArtifacts.h"
#include "tests/support/TreeDisposer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace StrokesGalleryFileTestFile {

namespace {

// Gets from a handle to the gallery object behind it, so that the tests can call gallery methods
// on plain handles.
StrokesGalleryData *G(const vxGraphics &g)
{
    return StrokesGalleryData::of(g);
}

// The link is made from both ends: the constructor is given the parent, and addGallery puts the
// folder into the parent's list.
vxGraphics folderIn(const vxGraphics &parent, const QString &title)
{
    const vxGraphics folder(new StrokesGalleryData(title, parent));
    G(parent)->addGallery(folder);
    return folder;
}

// The mesh gets one strokes template as its child; the round trip test counts that child again
// after reading, to see that items keep their content.
vxGraphics meshItem(const QString &caption)
{
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 100, 60));
    mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
    mesh->caption = caption;
    return mesh;
}

// A run that fails or exceeds ten seconds is not reported but gives an empty string. That differs
// from "0", so a missing result cannot pass for a count of zero.
QString xpath(const QString &file, const QString &expression)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool haveXmllint()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty();
}

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not the
// calling test. Opening for writing empties an existing file, so a path can be reused, and the
// bytes are flushed when the QFile closes on return.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// Builds T with folder A, and B inside A, with items at the top and at the deepest level only,
// then compares the tree read back with the one in memory.
TEST(StrokesGalleryFile, NestedFoldersRoundTripWithIdsTitlesItemsAndParents)
{
    registerPresetKinds();
    QTemporaryDir dir;
    TreeDisposer disposer;
    const vxGraphics top(new StrokesGalleryData(QStringLiteral("T")));
    disposer.roots << top;
    const vxGraphics a = folderIn(top, QStringLiteral("A"));
    const vxGraphics b = folderIn(a, QStringLiteral("B"));
    G(top)->addItem(meshItem(QStringLiteral("top item")));
    G(b)->addItem(meshItem(QStringLiteral("deep 1")));
    G(b)->addItem(meshItem(QStringLiteral("deep 2")));
    EXPECT_EQ(G(b)->root(), top);
    EXPECT_EQ(G(top)->root(), top);

    const QString path = dir.filePath(QStringLiteral("T.glrx"));
    XmlIoContext context;
    StrokesGalleryData::setSaveOptions(context);
    ASSERT_TRUE(G(top)->writeFile(path, &context));
    // A successful write records the path in the gallery, as a successful read does further down.
    EXPECT_EQ(G(top)->fileName(), path);
    QFile::copy(path, testArtifactPath(QStringLiteral("galleries"), QStringLiteral("nested.glrx")));

    vxGraphics read = StrokesGalleryData::create();
    // A second handle to the object made by create(), kept to show that a successful read puts a
    // new object into the caller's handle instead of filling the old one.
    const vxGraphics placeholder = read;
    ASSERT_TRUE(StrokesGalleryData::readFile(read, path));
    // After the read these are two separate trees, so both are registered for disposal.
    disposer.roots << read << placeholder;
    ASSERT_NE(read, placeholder);
    EXPECT_EQ(G(read)->fileName(), path);
    // The id has to survive the file unchanged, since addGallery recognises a folder by it.
    EXPECT_EQ(G(read)->galleryId(), G(top)->galleryId());
    EXPECT_EQ(G(read)->title(), QStringLiteral("T"));
    EXPECT_TRUE(G(read)->parentGallery().isNull());
    ASSERT_EQ(G(read)->items().size(), 1);
    EXPECT_EQ(G(read)->items().at(0)->caption, QStringLiteral("top item"));
    EXPECT_EQ(G(read)->items().at(0)->classId(), ClassIds::FreeMesh);

    ASSERT_EQ(G(read)->galleries().size(), 1);
    const vxGraphics ra = G(read)->galleries().at(0);
    EXPECT_EQ(G(ra)->galleryId(), G(a)->galleryId());
    EXPECT_EQ(G(ra)->title(), QStringLiteral("A"));
    EXPECT_EQ(G(ra)->parentGallery(), read);
    // Only the top gallery carries a file name; a folder lives inside the file of its root.
    EXPECT_TRUE(G(ra)->fileName().isEmpty());
    ASSERT_EQ(G(ra)->galleries().size(), 1);
    const vxGraphics rb = G(ra)->galleries().at(0);
    EXPECT_EQ(G(rb)->galleryId(), G(b)->galleryId());
    EXPECT_EQ(G(rb)->parentGallery(), ra);
    EXPECT_EQ(G(rb)->root(), read);
    ASSERT_EQ(G(rb)->items().size(), 2);
    EXPECT_EQ(G(rb)->items().at(1)->caption, QStringLiteral("deep 2"));
    EXPECT_EQ(G(rb)->items().at(1).as<GraphicsBaseData>()->childCount(), 1);
}

TEST(StrokesGalleryFile, NewFileHasIdTitleEmptyItemsAndNoFolders)
{
    if (!haveXmllint())
        GTEST_SKIP() << "xmllint is not installed";
    QTemporaryDir dir;
    const vxGraphics top(new StrokesGalleryData(QStringLiteral("Mine")));
    const QString path = dir.filePath(QStringLiteral("Mine.glrx"));
    XmlIoContext context;
    StrokesGalleryData::setNewFileOptions(context);
    ASSERT_TRUE(G(top)->writeFile(path, &context));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file starts directly with its root element, without an XML declaration.
    EXPECT_FALSE(f.readAll().startsWith("<?xml"));
    EXPECT_EQ(xpath(path, QStringLiteral("name(/*)")), QStringLiteral("Gallery"));
    EXPECT_EQ(xpath(path, QStringLiteral("string(/Gallery/@type)")), QStringLiteral("16809985"));
    EXPECT_EQ(xpath(path, QStringLiteral("string(/Gallery/@title)")), QStringLiteral("Mine"));
    // The id is made by the write and is the one the object keeps.
    EXPECT_EQ(xpath(path, QStringLiteral("string(/Gallery/@gallery_id)")),
              G(top)->galleryId().toString());
    // exactMatch tests the whole string: braces around groups of 8, 4, 4, 4 and 12 lower-case hex
    // digits, the three middle ones coming from the {3}.
    EXPECT_TRUE(QRegExp(QStringLiteral("\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}"))
                    .exactMatch(G(top)->galleryId().toString()));
    // An empty gallery still writes its items list with an empty Objects element; the refused
    // files below show that a gallery without items does not read. The galleries element, in
    // contrast, is left out when there are no folders.
    EXPECT_EQ(xpath(path, QStringLiteral("count(/Gallery/items/Objects)")), QStringLiteral("1"));
    EXPECT_EQ(xpath(path, QStringLiteral("count(/Gallery/items/Objects/*)")), QStringLiteral("0"));
    EXPECT_EQ(xpath(path, QStringLiteral("string(/Gallery/items/@type)")),
              QStringLiteral("16777472"));
    EXPECT_EQ(xpath(path, QStringLiteral("count(/Gallery/galleries)")), QStringLiteral("0"));
}

// The new-file set writes rendered strokes but no pictures or previews; the widget's save set
// writes source pictures and previews, so a later open need not render the icons again.
TEST(StrokesGalleryFile, TheTwoWriterOptionSets)
{
    if (!haveXmllint())
        GTEST_SKIP() << "xmllint is not installed";
    registerPresetKinds();
    QTemporaryDir dir;
    TreeDisposer disposer;
    const vxGraphics top(new StrokesGalleryData(QStringLiteral("Opts")));
    disposer.roots << top;
    const vxGraphics item = meshItem(QStringLiteral("m"));
    // The mesh is given both a source picture and a preview icon, so whatever is absent from a
    // file was left out by the option set and not by the item.
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::gray);
    item.as<StrokesGroupData>()->setSourcePicture(PictData::create(pixel, 1.0, 1.0));
    QImage icon(20, 10, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    item.as<GraphicsBaseData>()->setPreviewIcon(PictData::create(icon, 1.0, 1.0));
    G(top)->addItem(item);

    // Each case names its file, the function that fills the context, and the number of PreviewIcon
    // elements expected under the single mesh, as the text xpath() returns.
    struct Case
    {
        const char *name;
        void (*options)(XmlIoContext &);
        const char *previews;
    } cases[] = {{"new.glrx", &StrokesGalleryData::setNewFileOptions, "0"},
                 {"saved.glrx", &StrokesGalleryData::setSaveOptions, "1"}};
    // Filled in the order of the cases, 0 for the new-file set and 1 for the save set; the
    // comparison after the loop relies on that order.
    QString previewsOf[2];
    int i = 0;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        XmlIoContext context;
        c.options(context);
        ASSERT_TRUE(G(top)->writeFile(path, &context)) << c.name;
        EXPECT_EQ(xpath(path, QStringLiteral("count(//FreeMesh/PreviewIcon)")),
                  QString::fromLatin1(c.previews))
            << c.name;
        // Counts the pictures at any depth below the mesh by their class id, whatever their
        // element is called, so source pictures are counted along with previews. The id is taken
        // from a live picture, not written out as a number.
        previewsOf[i++] = xpath(path, QStringLiteral("count(//FreeMesh//*[@type='%1'])")
                                          .arg(PictData::create(pixel, 1, 1)->classId()));
    }
    // Without source pictures and previews the new file holds fewer pictures.
    EXPECT_LT(previewsOf[0].toInt(), previewsOf[1].toInt());
}

// The update state is set back to unchanged before each step under test, so each check sees the
// effect of that step alone.
TEST(StrokesGalleryFile, FolderIdsAddedOnceRemovalsMarkChangedClonesAreEmpty)
{
    TreeDisposer disposer;
    const vxGraphics top(new StrokesGalleryData(QStringLiteral("Top")));
    disposer.roots << top;
    const vxGraphics folder(new StrokesGalleryData(QStringLiteral("F"), top));
    G(top)->addGallery(folder);
    G(top)->updateState = UpdateUnchanged;

    // Same id (the same folder again, or a copy carrying its id): nothing is added or marked.
    G(top)->addGallery(folder);
    EXPECT_EQ(G(top)->galleries().size(), 1);
    EXPECT_EQ(G(top)->updateState, UpdateUnchanged);

    // A fresh folder gets its id on the way in and is added.
    G(top)->addGallery(vxGraphics(new StrokesGalleryData(QString(), top)));
    EXPECT_EQ(G(top)->galleries().size(), 2);
    EXPECT_EQ(G(top)->updateState, UpdateChanged);

    const vxGraphics stranger(new StrokesGalleryData(QStringLiteral("S")));
    G(top)->updateState = UpdateUnchanged;
    // The result tells whether something was removed, but the gallery is marked as changed even
    // when the folder was not in its list. removeItem below behaves the same way.
    EXPECT_FALSE(G(top)->removeGallery(stranger));
    EXPECT_EQ(G(top)->updateState, UpdateChanged);
    G(top)->updateState = UpdateUnchanged;
    EXPECT_FALSE(G(top)->removeItem(stranger));
    EXPECT_EQ(G(top)->updateState, UpdateChanged);
    EXPECT_TRUE(G(top)->removeGallery(folder));
    // Of the two folders, the one added without a title remains.
    EXPECT_EQ(G(top)->galleries().size(), 1);

    // The new instance takes over only the title, with " clone" appended; it has no parent,
    // folders or items, although the source still holds a folder.
    const vxGraphics clone(G(top)->newInstance());
    EXPECT_EQ(G(clone)->title(), QStringLiteral("Top clone"));
    EXPECT_TRUE(G(clone)->parentGallery().isNull());
    EXPECT_TRUE(G(clone)->galleries().isEmpty());
    EXPECT_TRUE(G(clone)->items().isEmpty());
    EXPECT_EQ(StrokesGalleryData::create()->caption, QString());
    EXPECT_EQ(G(StrokesGalleryData::create())->title(), QStringLiteral("empty"));
}

// Files that are not whole galleries are refused with a reason; the caller's handle stays.
TEST(StrokesGalleryFile, FilesThatAreNotWholeGalleriesAreRefused)
{
    registerPresetKinds();
    // The smallest items list that reads. The folder cases append it to the top gallery, so that
    // the folder is the only reason left to refuse them.
    const QByteArray items = "<items type=\"16777472\"><Objects/></items>";
    // The reason is a part of the expected message: "line" where the text is not well-formed XML,
    // "no whole gallery" where it parses but has the wrong shape. In the case of the folder listed
    // twice, href_id 7 refers back to the element with object_id 7, so both entries mean the same
    // folder.
    const struct
    {
        const char *name;
        QByteArray text;
        const char *reason;
    } cases[] = {
        {"not xml", "<Gallery type=\"16809985\"><items", "line"},
        {"another root", "<Presets type=\"16777491\"><Objects/></Presets>", "no whole gallery"},
        {"gallery of another type", "<Gallery type=\"16777472\"><Objects/></Gallery>",
         "no whole gallery"},
        {"no items", "<Gallery type=\"16809985\" title=\"x\"/>", "no whole gallery"},
        {"items of another kind",
         "<Gallery type=\"16809985\"><items type=\"16793856\"><Objects/></items></Gallery>",
         "no whole gallery"},
        {"a folder that is no gallery",
         "<Gallery type=\"16809985\"><galleries type=\"16777472\"><Objects>"
         "<GraphGroup type=\"16777472\"/></Objects></galleries>"
             + items + "</Gallery>",
         "no whole gallery"},
        {"a folder listed twice",
         "<Gallery type=\"16809985\"><galleries type=\"16777472\"><Objects>"
         "<Gallery type=\"16809985\" object_id=\"7\" title=\"f\">"
             + items + "</Gallery><Gallery type=\"16809985\" href_id=\"7\"/>"
                       "</Objects></galleries>"
             + items + "</Gallery>",
         "no whole gallery"},
        {"a folder that does not read",
         "<Gallery type=\"16809985\"><galleries type=\"16777472\"><Objects>"
         "<Gallery type=\"16809985\" title=\"no items\"/></Objects></galleries>"
             + items + "</Gallery>",
         "no whole gallery"},
        {"empty", "", "line"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.glrx"));
        writeText(path, c.text);
        vxGraphics gallery = StrokesGalleryData::create();
        // Comparing with this second handle shows that a refused read leaves the caller with the
        // very object it passed in.
        const vxGraphics before = gallery;
        QString error;
        EXPECT_FALSE(StrokesGalleryData::readFile(gallery, path, &error)) << c.name;
        EXPECT_EQ(gallery, before) << c.name;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason), Qt::CaseInsensitive))
            << c.name << ": " << qPrintable(error);
        // The message must also name the file.
        EXPECT_TRUE(error.contains(path)) << c.name;
    }

    vxGraphics gallery = StrokesGalleryData::create();
    QString error;
    EXPECT_FALSE(StrokesGalleryData::readFile(gallery, dir.filePath(QStringLiteral("none")), &error));
    EXPECT_FALSE(error.isEmpty());
    // The temporary folder itself is passed here: a path that exists but is not a file.
    EXPECT_FALSE(StrokesGalleryData::readFile(gallery, dir.path(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a regular file")));

    // A gallery id that is not a UUID reads as null and is made when first needed.
    const QString path = dir.filePath(QStringLiteral("noid.glrx"));
    writeText(path, "<Gallery type=\"16809985\" gallery_id=\"nonsense\">" + items + "</Gallery>");
    ASSERT_TRUE(StrokesGalleryData::readFile(gallery, path));
    // A missing title attribute reads as an empty title, not as the "empty" that create() gives.
    EXPECT_TRUE(G(gallery)->title().isEmpty());
    EXPECT_FALSE(G(gallery)->galleryId().isNull());
}

// A whole gallery followed by zeros (a sparse file, no disk used) one byte over 256 MiB is
// refused by its size before anything is read; the handle stays as it was.
TEST(StrokesGalleryFile, FilesOver256MiBAreRefusedUnread)
{
    registerPresetKinds();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.glrx"));
    writeText(path, "<Gallery type=\"16809985\" title=\"huge\"><items type=\"16777472\">"
                    "<Objects/></items></Gallery>");
    vxGraphics gallery = StrokesGalleryData::create();
    // The file is first read at its small size, which proves its content whole, so the later
    // refusal can only come from the size.
    ASSERT_TRUE(StrokesGalleryData::readFile(gallery, path));
    QFile file(path);
    // Growing a file with resize fills it with zeros. One byte more than the limit is the smallest
    // size above it.
    ASSERT_TRUE(file.resize(StrokesGalleryData::MaxFileSize + 1));
    // Ties the constant to the 256 MiB named in the message: 268435456 bytes, and 268435457 with
    // the extra one.
    ASSERT_EQ(QFileInfo(path).size(), qint64(256) * 1024 * 1024 + 1);

    // A fresh gallery is needed because the first handle already holds what was read. Its title
    // still being "empty" afterwards shows that nothing was filled in.
    vxGraphics other = StrokesGalleryData::create();
    const vxGraphics before = other;
    QString error;
    EXPECT_FALSE(StrokesGalleryData::readFile(other, path, &error));
    EXPECT_EQ(other, before);
    EXPECT_EQ(G(other)->title(), QStringLiteral("empty"));
    EXPECT_TRUE(error.contains(QStringLiteral("larger than 256 MiB"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(path));
}

// A refused file leaves nothing behind: here the top's items are of another kind after a folder
// that read whole, and that folder holds a folder of its own that points back at it.
TEST(StrokesGalleryFile, ARefusedFileFreesWhatItRead)
{
    registerPresetKinds();
    const QByteArray items = "<items type=\"16777472\"><Objects/></items>";
    // The folders stand before the items, so "inner" and "deeper" have been read by the time the
    // type of the top's items causes the refusal.
    const QByteArray text =
        "<Gallery type=\"16809985\"><galleries type=\"16777472\"><Objects>"
        "<Gallery type=\"16809985\" title=\"inner\"><galleries type=\"16777472\"><Objects>"
        "<Gallery type=\"16809985\" title=\"deeper\">" + items + "</Gallery>"
        "</Objects></galleries>" + items + "</Gallery></Objects></galleries>"
        "<items type=\"8388736\"><Objects/></items></Gallery>";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.glrx"));
    writeText(path, text);
    // Taken just before the read, and the handle below is not filled by create(), so any object
    // still alive afterwards was left by the refused read.
    const int before = GraphicsData::liveCount();
    vxGraphics gallery;
    EXPECT_FALSE(StrokesGalleryData::readFile(gallery, path));
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

// The folder is swapped for a regular file of its name, so the write cannot even make its
// temporary file (folder permissions do not stop a test run as root).
TEST(StrokesGalleryFile, AFailedWriteKeepsTheOldFileAndTheFileName)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("g"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/G.glrx");
    TreeDisposer disposer;
    const vxGraphics top(new StrokesGalleryData(QStringLiteral("G")));
    disposer.roots << top;
    XmlIoContext first;
    ASSERT_TRUE(G(top)->writeFile(path, &first));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    // Closed so that the same QFile can open the path again at the end, once the folder is back.
    f.close();

    const QString away = dir.filePath(QStringLiteral("g.away"));
    // The old file moves along with its folder and stays out of reach of the second write.
    ASSERT_TRUE(QDir().rename(folder, away));
    writeText(folder, "in the way");
    // With another item in the gallery, a write that did get through would not produce the old
    // bytes.
    G(top)->addItem(meshItem(QStringLiteral("new")));
    XmlIoContext second;
    QString error;
    EXPECT_FALSE(G(top)->writeFile(path, &second, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Can't open file %1 for writing").arg(path)))
        << qPrintable(error);
    EXPECT_EQ(G(top)->fileName(), path);
    // The file in the way has to go first, since QDir::rename does not replace an existing target.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(away, folder));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
}

// A short title must come back unchanged, while one of 5000 characters is cut to at most 80,
// counting whatever marks the cut.
TEST(StrokesGalleryFile, LongTitlesAreElided)
{
    EXPECT_EQ(elidedGalleryTitle(QStringLiteral("Mine")), QStringLiteral("Mine"));
    const QString longTitle(5000, QLatin1Char('x'));
    EXPECT_LE(elidedGalleryTitle(longTitle).size(), 80);
}

} // namespace StrokesGalleryFileTestFile
