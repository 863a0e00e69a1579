// A project text read with its pictures' texts left in the file gives every element the text the
// whole tree gives it, and the pictures' compressed bytes are read a block at a time exactly as
// QByteArray::fromBase64 reads them.
#include "model/ImageTextsAside.h"
#include "model/PictData.h"
#include "model/XmlDomLoad.h"

#include <QBuffer>
#include <QDomDocument>
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Base64 of `size` bytes of noise, long enough to be cut.
QByteArray longText(int size = 40000, quint32 seed = 7)
{
    // A fixed seed gives the same text on every run, and different seeds give texts that cannot be
    // mistaken for each other.
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    // Base64 turns three bytes into four characters, so 40000 bytes become 53336 characters.
    return bytes.toBase64();
}

// Every element's text, in document order, as Latin-1 bytes read through textOf.
QVector<QByteArray> elementTexts(const QDomDocument &dom)
{
    QVector<QByteArray> texts;
    // The asterisk matches elements of every name, so parents and elements that were not cut are
    // compared as well.
    const QDomNodeList all = dom.elementsByTagName(QStringLiteral("*"));
    for (int i = 0; i < all.count(); ++i)
        texts.append(ImageTextsAside::textOf(all.at(i).toElement()));
    return texts;
}

struct CutCase
{
    const char *name;
    QByteArray text;
    // How many texts are expected to be left in the file.
    int cuts;
};

} // namespace

TEST(ImageTextsAside, TreeOfTheCutTextReadsAsTheWholeText)
{
    const QByteArray a = longText(40000, 1);
    const QByteArray b = longText(30000, 2);
    // The breaks fall inside the Base64 text. They belong to the element's text and must come back
    // unchanged.
    const QByteArray wrapped = longText(40000, 3).replace(76, 0, "\n").replace(500, 0, "\r\n  ");
    // A count of 0 means the text has to stay in the tree, for instance when the section is split,
    // has a blank beside it, holds bytes beyond ASCII or only looks like an element inside another
    // section. Such cases must still parse to the same texts. In the comment case only the real
    // element after the comment is cut.
    const QList<CutCase> cases = {
        {"pictures, masks and unblurred images",
         "<Project><Pict a=\"1\"><ImageData width=\"3\" height=\"4\"><![CDATA[" + a +
             "]]></ImageData></Pict><MaskData tolerance=\"2\"><![CDATA[" + b +
             "]]></MaskData><UnblurredImage><![CDATA[" + a + "]]></UnblurredImage></Project>",
         3},
        {"a declaration and line breaks in the text",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project>\n  <ImageData><![CDATA[" + wrapped +
             "]]></ImageData  >\n</Project>\n",
         1},
        {"short texts stay",
         "<Project><ImageData><![CDATA[" + a.left(100) + "]]></ImageData></Project>", 0},
        {"inside a comment",
         "<Project><!-- <ImageData><![CDATA[" + a + "]]></ImageData> --><ImageData><![CDATA[" + b +
             "]]></ImageData></Project>",
         1},
        {"inside another section",
         "<Project><Caption><![CDATA[<ImageData><![CDATA[" + a + "]]></Caption></Project>", 0},
        {"an attribute holding '>' and markup",
         "<Project><Pict caption=\"a > b\">"
         "<ImageData><![CDATA[" +
             b + "]]></ImageData></Pict></Project>",
         1},
        {"a section split in two",
         "<Project><ImageData><![CDATA[" + a + "]]><![CDATA[" + b + "]]></ImageData></Project>", 0},
        {"text around the section",
         "<Project><ImageData> <![CDATA[" + a + "]]></ImageData></Project>", 0},
        {"other elements",
         "<Project><ImageDataX><![CDATA[" + a + "]]></ImageDataX><Curve><![CDATA[" + b +
             "]]></Curve></Project>",
         0},
        {"characters beyond ASCII",
         "<Project><ImageData><![CDATA[" + a + "\xc3\xa9" + b + "]]></ImageData></Project>", 0},
        {"a document type",
         "<!DOCTYPE Project><Project><ImageData><![CDATA[" + a + "]]></ImageData></Project>", 0},
        {"an empty picture element before",
         "<Project><ImageData/><ImageData><![CDATA[" + a + "]]></ImageData></Project>", 1},
    };
    for (const CutCase &c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument whole;
        ASSERT_TRUE(loadXmlDocument(c.text, whole, false));
        const QVector<QByteArray> expected = elementTexts(whole);

        QBuffer file;
        // The seven bytes in front shift the project text within the file, and cut is told so by
        // its second argument. A position taken without that shift would read seven bytes too
        // early.
        file.setData("padding" + c.text);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // This has to live as long as the cut tree is read, because textOf finds the texts only
        // while their list exists.
        ImageTextsAside aside(&file);
        const QByteArray cut = aside.cut(c.text, 7);
        EXPECT_EQ(aside.cutCount(), c.cuts);
        // The shortest text that is cut here has 40000 characters and a marker is short, so each
        // cut must save more than 20000 bytes.
        if (c.cuts > 0)
            EXPECT_LT(cut.size(), c.text.size() - c.cuts * 20000);
        QDomDocument tree;
        ASSERT_TRUE(loadXmlDocument(cut, tree, false));
        EXPECT_EQ(elementTexts(tree), expected);

        // A copy of the tree gets the texts back in place of the markers.
        QDomDocument copy;
        // Only the root element is imported, which drops a declaration in front of it. The whole
        // tree is copied in the same way below, so the two outputs can be compared byte for byte.
        copy.appendChild(copy.importNode(tree.documentElement(), true));
        ImageTextsAside::putTextsBack(copy);
        QDomDocument wholeCopy;
        wholeCopy.appendChild(wholeCopy.importNode(whole.documentElement(), true));
        EXPECT_EQ(copy.toByteArray(-1), wholeCopy.toByteArray(-1));
    }
}

TEST(ImageTextsAside, MarkersMeanNothingOutsideTheirList)
{
    const QByteArray text =
        "<Project><ImageData><![CDATA[" + longText() + "]]></ImageData></Project>";
    QBuffer file;
    file.setData(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray cut;
    QByteArray marker;
    {
        // The list ends with this block, while the cut text and the marker outlive it for the
        // checks that follow.
        ImageTextsAside aside(&file);
        cut = aside.cut(text);
        QDomDocument tree;
        ASSERT_TRUE(loadXmlDocument(cut, tree, false));
        // text() gives the marker as it stands in the tree; textOf would give the picture's text
        // in its place.
        marker = tree.documentElement().firstChildElement().text().toLatin1();
        // A list made inside knows its own markers alone.
        ImageTextsAside inner(&file);
        EXPECT_EQ(ImageTextsAside::textOf(tree.documentElement().firstChildElement()), marker);
    }
    QDomDocument tree;
    // The same cut text is parsed again with no list alive, so the marker now reads as ordinary
    // text.
    ASSERT_TRUE(loadXmlDocument(cut, tree, false));
    EXPECT_EQ(ImageTextsAside::textOf(tree.documentElement().firstChildElement()), marker);
    EXPECT_LT(marker.size(), 64);
}

TEST(ImageTextsAside, Base64IsInflatedAsFromBase64WouldGiveIt)
{
    QByteArray zeros(300000, '\0');
    // qCompress puts the unpacked length in front of the zlib data as four big-endian bytes, and
    // several of the texts below damage that prefix or cut the data after it.
    const QByteArray stream = qCompress(zeros).toBase64();
    QByteArray noise = longText(5000, 9);
    // Six characters hold just the four bytes of the length prefix, and AAAA holds only three
    // bytes. Replacing the first four characters by slashes sets the top three bytes of the length
    // to 0xFF, so it claims nearly 4 GB for 300000 bytes.
    const QList<QByteArray> texts = {
        stream,
        QByteArray(stream).insert(10, " \n\t").insert(4000, "\r\n"),
        QByteArray(stream).insert(20, "*?=#é"),
        stream.left(stream.size() / 2),
        stream.left(6),
        QByteArray("AAAA"),
        QByteArray(),
        QByteArray(stream).replace(0, 4, "////"),
        noise,
        qCompress(QByteArray("short")).toBase64() + "==garbage",
    };
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray expected, got;
        // The plain route, decoding everything and then inflating it, sets the expectation. The
        // outputs are compared after a failure too, so both routes must leave the same bytes
        // behind.
        const bool expectedOk = boundedUncompress(QByteArray::fromBase64(texts.at(i)), expected);
        EXPECT_EQ(boundedUncompressBase64(texts.at(i), got), expectedOk);
        EXPECT_EQ(got, expected);
    }
}

// A picture whose text is left in the file is decoded from the file a piece at a time, never
// whole: it must decode to the same pixels, or fail for the same reason, as from the whole tree.
TEST(ImageTextsAside, PicturesDecodeFromTheFileAsFromTheWholeText)
{
    // Noise does not compress: its text spans several of the pieces read from the file.
    QImage noise(300, 300, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000u);
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, "PNG");
    }
    QByteArray lyingLength = qCompress(png);
    // Overwrites the length prefix alone; the zlib data behind it stays sound.
    qToBigEndian(quint32(0xFFFFFFF0u), lyingLength.data());
    QByteArray hugeChunk = png;
    // The PNG signature takes 8 bytes and the IHDR chunk 25, namely length, type, 13 bytes of data
    // and checksum. Offset 33 is therefore the length field of the second chunk.
    qToBigEndian(quint32(0x7ffffff0u), hugeChunk.data() + 8 + 25);
    QByteArray shortPrefix = qCompress(png);
    // The prefix claims 10 bytes for a whole PNG. This case is expected to decode, so the prefix
    // must not be taken as the limit of the data.
    qToBigEndian(quint32(10), shortPrefix.data());
    const struct
    {
        const char *name;
        QByteArray payload;
        bool decodes;
    } cases[] = {
        {"sound", qCompress(png), true},
        {"stored, as the writer stores it", qCompress(png, 0), true},
        {"length prefix smaller than the data", shortPrefix, true},
        {"length prefix claiming 4 GB", lyingLength, false},
        {"zlib stream cut short", qCompress(png).left(png.size() / 2), false},
        {"PNG cut short", qCompress(png.left(png.size() - 100)), false},
        {"chunk length past the end", qCompress(hugeChunk), false},
        {"not a PNG", qCompress(QByteArray("GIF89a and then some bytes")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Line breaks as other writers wrap Base64, and blanks that make a short text long
        // enough to be cut: the decoder passes both by.
        QByteArray text = c.payload.toBase64();
        // The step is 78 because each line has 76 characters and the break just inserted adds two.
        for (int at = 76; at < text.size(); at += 78)
            text.insert(at, "\r\n");
        text += QByteArray(ImageTextsAside::minimumCut, ' ');
        const QByteArray file = "<Project><ImageData width=\"300\" height=\"300\"><![CDATA[" +
                                text + "]]></ImageData></Project>";

        QDomDocument whole;
        ASSERT_TRUE(loadXmlDocument(file, whole, false));
        QImage fromWhole;
        QString wholeWhy;
        // Decoding from the uncut tree gives the picture and the reason for failure that the file
        // route is measured against.
        const bool wholeDecoded =
            decodeImageData(whole.documentElement().firstChildElement(), fromWhole, &wholeWhy);
        EXPECT_EQ(wholeDecoded, c.decodes) << qPrintable(wholeWhy);

        QBuffer device;
        device.setData(file);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        // Must stay alive until decodeImageData has run on the cut tree, since the picture's text
        // is fetched through it.
        ImageTextsAside aside(&device);
        QDomDocument cut;
        ASSERT_TRUE(loadXmlDocument(aside.cut(file), cut, false));
        // Without a cut both decodes would read their text from the tree, and the comparison would
        // say nothing about reading from the file.
        ASSERT_EQ(aside.cutCount(), 1);
        QImage fromFile;
        QString fileWhy;
        EXPECT_EQ(decodeImageData(cut.documentElement().firstChildElement(), fromFile, &fileWhy),
                  wholeDecoded);
        // The message has to match as well, so a damaged picture is reported alike whichever way
        // it was read.
        EXPECT_EQ(fileWhy, wholeWhy);
        EXPECT_EQ(fromFile, fromWhole);
        if (c.decodes)
            EXPECT_EQ(fromFile.convertToFormat(QImage::Format_RGB32), noise);
    }
}
