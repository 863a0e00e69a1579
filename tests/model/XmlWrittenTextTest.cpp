#include "model/XmlWrittenText.h"

#include <QDomDocument>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

// Every node with its kind, name, value and (sorted) attributes, and the tree below it.
QString treeOf(const QDomNode &node)
{
    QString out;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        QStringList attributes;
        const QDomNamedNodeMap map = child.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes << map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue();
        attributes.sort();
        out += QStringLiteral("%1:%2|%3[%4]{%5}")
                   .arg(child.nodeType())
                   .arg(child.nodeName(), child.nodeValue(), attributes.join(QLatin1Char(',')),
                        treeOf(child));
    }
    return out;
}

// The reader gives what setContent gives: the same tree (written back the same, attribute order
// included) or the same error.
void expectAsSetContent(const QByteArray &text)
{
    QDomDocument expected;
    QString expectedMessage;
    int expectedLine = 0;
    int expectedColumn = 0;
    const bool expectedRead =
        expected.setContent(text, false, &expectedMessage, &expectedLine, &expectedColumn);
    QDomDocument read;
    QString message;
    int line = 0;
    int column = 0;
    const bool wasRead = loadWrittenXml(text, read, &message, &line, &column);
    SCOPED_TRACE(text.toPercentEncoding("<>=\"/ !?[]-:&;#").toStdString());
    EXPECT_EQ(wasRead, expectedRead);
    EXPECT_EQ(treeOf(read), treeOf(expected));
    EXPECT_EQ(read.toByteArray(-1), expected.toByteArray(-1));
    EXPECT_EQ(message, expectedMessage);
    EXPECT_EQ(line, expectedLine);
    EXPECT_EQ(column, expectedColumn);
}

} // namespace

TEST(XmlWrittenText, ReadsEveryShapeAsSetContentReadsIt)
{
    const char *const texts[] = {
        // White space only text is dropped, references and Unicode spaces included; mixed text
        // is kept whole, references resolved into it.
        "<a> </a>",
        "<a>\n\t </a>",
        "<a> &#32; </a>",
        "<a>\xc2\xa0</a>",
        "<a>&#x85;&#xb;</a>",
        "<a> b <c/> </a>",
        "<a>x&amp;y&#x41;z&#65;</a>",
        "<a>&lt;&apos;&quot;&gt;</a>",
        "<a>&#x000041;</a>",
        // Line ends are not normalised, in text or in values.
        "<a>a\r\nb\rc</a>",
        "<a v=\"a\tb\nc\r\nd\"/>",
        "<a v=\"&#x9;&#xa;&#xd;\"/>",
        // CDATA, comments and instructions, inside the root and around it.
        "<a>a<![CDATA[]]>b</a>",
        "<a> <![CDATA[ x ]]> </a>",
        "<a><![CDATA[]]]]></a>",
        "<a><?pi data?><!--c--></a>",
        "<!--x--><a/><!--t-->",
        "<?pi x?><a/><?pi y?>",
        "<a>x<!--c-->y</a>",
        "<a><!----></a>",
        // Markup spacing, names, duplicate attributes (the last wins), prefixes as plain names.
        " <a/>\n",
        "<a >x</a >",
        "<a\tv = \"1\"\n/>",
        "<A.b-c_1 d.e-f=\"2\"/>",
        "<_a/>",
        "<:a/>",
        "<a v=\"1\" v=\"2\"/>",
        "<x:a xmlns:x=\"u\" x:b=\"1\"/>",
        "<a b=\"\"/>",
        "<a v=\">\"/>",
        "<a>]]</a>",
        "<a>]></a>",
        "<a><b/>text<c>t2</c>tail</a>",
        // Bytes beyond ASCII, control characters and characters setContent reads its own way.
        "<a v=\"\xe4\xb8\xad\">\xe4\xb8\xad\xf0\x9f\x98\x80</a>",
        "<\xe4\xb8\xad/>",
        "<a>\x01</a>",
        "<a>&#1;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x10000;</a>",
        "<a>&#xFFFE;</a>",
        "<a>\xff\xfe</a>",
        "\xef\xbb\xbf<a/>",
        "<?xml version=\"1.0\"?><a/>",
        "<!DOCTYPE a><a/>",
        "<a>&foo;</a>",
        "<a>&AMP;</a>",
        "<a v='q'/>",
        // Malformed text: the same error at the same place.
        "",
        "<a>",
        "<a",
        "<a/",
        "<a b=\"1\"",
        "<a>x]]>y</a>",
        "<a><!--c--c--></a>",
        "<a><!---x--></a>",
        "<a>&#x;</a>",
        "<a>&#65</a>",
        "<a>&#X41;</a>",
        "<a>x&amp</a>",
        "<a v=\"<\"/>",
        "<a v/>",
        "<a b=\"1\"c=\"2\"/>",
        "<1a/>",
        "<a>x</b>",
        "<a><b></a></b>",
        "<a/>x",
        "<a/><b/>",
        "<a/ >",
        "<a><?xml x?></a>",
        "<a><?pi?></a>",
        "<a><?pi  x?></a>",
        "<a><?pi x ?></a>",
        "<a><![CDATA[x]]]></a>",
    };
    for (const char *text : texts)
        expectAsSetContent(QByteArray(text));
}

TEST(XmlWrittenText, ReadsWhatTheWriterWritesOfAnyCharacters)
{
    // Values and text of characters the writer escapes, passes through or cannot encode.
    const QString alphabet = QStringLiteral(" \t\n\r<>&\"'];?-!ab1") + QChar(0x01) + QChar(0x7f) +
                             QChar(0xa0) + QChar(0x2028) + QChar(0x4e2d) + QChar(0xd83d) +
                             QChar(0xde00);
    std::mt19937 random(7);
    auto someText = [&] {
        QString text;
        for (int n = int(random() % 8); n > 0; --n)
            text += alphabet.at(int(random() % uint(alphabet.size())));
        return text;
    };
    for (int i = 0; i < 500; ++i) {
        QDomDocument written;
        QDomElement root = written.createElement(QStringLiteral("object"));
        written.appendChild(root);
        root.setAttribute(QStringLiteral("caption"), someText());
        root.setAttribute(QStringLiteral("width"), 0.1 * i);
        QDomElement child = written.createElement(QStringLiteral("Nodes"));
        root.appendChild(child);
        child.appendChild(written.createTextNode(someText()));
        child.appendChild(written.createCDATASection(someText()));
        child.appendChild(written.createComment(someText()));
        child.appendChild(written.createTextNode(someText()));
        expectAsSetContent(written.toByteArray(-1));
    }
}
