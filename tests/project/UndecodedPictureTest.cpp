// A project whose picture data does not decode opens all the same, says which pictures it could
// not read, and saves them back as they were in the file.
#include "ProjectFixture.h"

#include "model/ClassIds.h"

#include <QDomDocument>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>

namespace {

// An element with its attributes in name order, so that two writings of it compare as text.
QString canonicalElement(const QDomElement &element)
{
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes << map.item(i).nodeName() + "=" + map.item(i).nodeValue();
    std::sort(attributes.begin(), attributes.end());
    QString text = element.tagName() + "[" + attributes.join(' ') + "]";
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            text += canonicalElement(child.toElement());
        else
            text += "(" + child.nodeValue() + ")";
    }
    return text;
}

// The picture elements of a project file that carry picture data, by tag and object id; the
// page picture ("doc_pict") is made anew by every read and is left out.
QMap<QString, QString> pictureElements(const QByteArray &file)
{
    QDomDocument dom;
    EXPECT_TRUE(dom.setContent(file));
    QMap<QString, QString> out;
    const QDomNodeList data = dom.elementsByTagName("ImageData");
    for (int i = 0; i < data.count(); ++i) {
        const QDomElement picture = data.at(i).parentNode().toElement();
        if (picture.tagName() == "doc_pict")
            continue;
        out.insert(picture.tagName() + "#" + picture.attribute("object_id"),
                   canonicalElement(picture));
    }
    return out;
}

// Base64 of the stored bytes with their 4-byte length prefix replaced.
QString withLengthPrefix(const QString &base64, quint32 length)
{
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    qToBigEndian(length, bytes.data());
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

TEST(UndecodedPicture, ProjectOpensWithAWarningAndSavesThePictureBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.kvrx"));
    {
        HandlerFixture writer;
        const vxGraphics document = fixtureDocument();
        DocumentData::addImage(document, BigPictData::create(gradientImage(16), 1.0, 1.0));
        writer.install(document);
        ASSERT_TRUE(writer.handler->writeProjectFile(path));
    }
    // The section's picture gets a compressed length far beyond its data, the document's picture
    // a PNG header claiming 100000 x 100000 pixels.
    QDomDocument dom;
    ASSERT_TRUE(dom.setContent(fileBytes(path)));
    int damaged = 0;
    const QDomNodeList data = dom.elementsByTagName("ImageData");
    for (int i = 0; i < data.count(); ++i) {
        QDomElement element = data.at(i).toElement();
        const QString owner = element.parentNode().toElement().tagName();
        QDomNode text = element.firstChild();
        if (owner == "SourcePict") {
            text.setNodeValue(withLengthPrefix(text.nodeValue(), 0xFFFFFFF0u));
            ++damaged;
        } else if (owner == "BigPict") {
            QByteArray png = qUncompress(QByteArray::fromBase64(text.nodeValue().toLatin1()));
            ASSERT_EQ(png.mid(12, 4), "IHDR");
            qToBigEndian(quint32(100000), png.data() + 16);
            qToBigEndian(quint32(100000), png.data() + 20);
            text.setNodeValue(QString::fromLatin1(qCompress(png).toBase64()));
            element.setAttribute("width", 100000);
            element.setAttribute("height", 100000);
            ++damaged;
        }
    }
    ASSERT_EQ(damaged, 2);
    ASSERT_TRUE(writeFileBytes(path, dom.toByteArray(1)));
    const QMap<QString, QString> before = pictureElements(fileBytes(path));
    ASSERT_EQ(before.size(), 2);

    HandlerFixture f;
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(QTest::qWaitFor([&f] { return !f.log.warnings.isEmpty(); }, 10000));
    ASSERT_EQ(f.log.warnings.size(), 1);
    const QString warning = f.log.warnings.first();
    EXPECT_TRUE(warning.contains(QDir::toNativeSeparators(path))) << qPrintable(warning);
    EXPECT_TRUE(warning.contains("SourcePict")) << qPrintable(warning);
    EXPECT_TRUE(warning.contains("compressed data is damaged")) << qPrintable(warning);
    EXPECT_TRUE(warning.contains("BigPict")) << qPrintable(warning);
    EXPECT_TRUE(warning.contains("100000 x 100000")) << qPrintable(warning);

    // Both pictures are in the opened project, empty.
    const vxGraphics document = f.canvas->document();
    vxGraphics source;
    ASSERT_TRUE(LrSectionData::sourcePict(DocumentData::model(document), source, false));
    EXPECT_TRUE(PictData::isUndecoded(source));
    EXPECT_TRUE(PictData::image(source).isNull());

    const QString savedPath = dir.filePath(QStringLiteral("saved.kvrx"));
    ASSERT_TRUE(f.handler->writeProjectFile(savedPath));
    EXPECT_EQ(pictureElements(fileBytes(savedPath)), before);
}
