// The reader leaves the pictures' texts in the file while it parses the rest: the project it
// opens is the one the file's whole tree gives, picture for picture, and a picture that does not
// decode is written back as the file held it.
#include "ProjectFixture.h"

#include "model/ImageTextsAside.h"
#include "model/ThreadHandOff.h"
#include "model/XmlDomLoad.h"
#include "project/ProjectFileWriter.h"

#include <QDomDocument>
#include <QRandomGenerator>
#include <QtEndian>

namespace {

// Noise: its PNG, and so its text, is far longer than what the reader leaves in the tree.
QImage noiseImage(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

// The project as the reader thread opens it, saved again; empty when it does not open.
QByteArray openedAndSaved(const QString &path)
{
    vXProjectReader reader(path, nullptr);
    reader.start();
    if (!reader.wait(60000))
        return QByteArray();
    handOffAcquire(&reader);
    if (!reader.document())
        return QByteArray();
    return projectFileBytes(reader.document(), Qt::white);
}

// The project read from the file's whole tree, saved again.
QByteArray wholeTreeReadAndSaved(const QString &path)
{
    QDomDocument dom;
    if (!loadXmlDocument(fileBytes(path), dom, false))
        return QByteArray();
    vxGraphics model, document;
    QColor page;
    if (!readProjectDocument(dom, path, model, document, page))
        return QByteArray();
    const QByteArray saved = projectFileBytes(document, Qt::white);
    document->dispose();
    model->dispose();
    return saved;
}

// Texts of the "ImageData" elements of a file, in order.
QStringList pictureTexts(const QByteArray &file)
{
    QDomDocument dom;
    EXPECT_TRUE(dom.setContent(file));
    QStringList texts;
    const QDomNodeList data = dom.elementsByTagName(QStringLiteral("ImageData"));
    for (int i = 0; i < data.count(); ++i)
        texts.append(data.at(i).toElement().text());
    return texts;
}

} // namespace

TEST(ProjectOpenPictures, OpenedProjectIsTheOneTheWholeTreeGives)
{
    struct Case
    {
        const char *name;
        std::function<vxGraphics()> make;
    };
    const QList<Case> cases = {
        {"small pictures alone", [] { return fixtureDocument(); }},
        {"a large section picture",
         [] {
             const vxGraphics document = fixtureDocument();
             LrSectionData::setSourcePict(DocumentData::model(document),
                                          PictData::create(noiseImage(200, 1), 1.0, 1.0));
             return document;
         }},
        {"large pictures of both kinds",
         [] {
             const vxGraphics document = fixtureDocument();
             LrSectionData::setSourcePict(DocumentData::model(document),
                                          PictData::create(noiseImage(180, 2), 2.0, 2.0));
             DocumentData::addImage(document, BigPictData::create(noiseImage(150, 3), 1.0, 1.0));
             DocumentData::addImage(document, PictData::create(gradientImage(16), 1.0, 1.0));
             return document;
         }},
        // Its page shows the picture's own pixels, from the layout and from the read on.
        {"a page laid out on a picture",
         [] {
             return DocumentData::create(PictData::create(noiseImage(190, 5), 1.0, 1.0),
                                         vxGraphics());
         }},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("pictures.kvrx"));
        const vxGraphics document = c.make();
        const QByteArray file = projectFileBytes(document, Qt::white);
        document->dispose();
        ASSERT_TRUE(writeFileBytes(path, file));

        const QByteArray opened = openedAndSaved(path);
        ASSERT_FALSE(opened.isEmpty());
        EXPECT_EQ(opened, wholeTreeReadAndSaved(path));
        // Saved again unchanged, the pictures come out as they went in.
        EXPECT_EQ(pictureTexts(opened), pictureTexts(file));
    }
}

TEST(ProjectOpenPictures, ALargePictureThatDoesNotDecodeIsWrittenBackAsTheFileHeldIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.kvrx"));
    const vxGraphics document = fixtureDocument();
    DocumentData::addImage(document, BigPictData::create(noiseImage(160, 4), 1.0, 1.0));
    QByteArray file = projectFileBytes(document, Qt::white);
    document->dispose();

    // The large picture's compressed length is made far larger than its data.
    QDomDocument dom;
    ASSERT_TRUE(dom.setContent(file));
    const QStringList before = pictureTexts(file);
    QString damaged;
    for (const QString &text : before) {
        // The page picture is made anew by every read: the large picture added is the other.
        if (text.size() < ImageTextsAside::minimumCut || !damaged.isEmpty())
            continue;
        QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
        qToBigEndian(quint32(0x7fffffff), bytes.data());
        damaged = QString::fromLatin1(bytes.toBase64());
        file.replace(text.toLatin1(), damaged.toLatin1());
    }
    ASSERT_FALSE(damaged.isEmpty());
    ASSERT_TRUE(writeFileBytes(path, file));

    const QByteArray opened = openedAndSaved(path);
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(pictureTexts(opened).contains(damaged));
    EXPECT_EQ(opened, wholeTreeReadAndSaved(path));
}
