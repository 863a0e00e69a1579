#include "model/XmlDomLoad.h"

#include <QBuffer>
#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

// The smallest count of the piece whose tree would pass the budget, inside one root.
QByteArray pastTheBudget(const QByteArray &piece, qint64 bytesEach)
{
    const int count = int(XmlDomLimits::maxTreeBytes / bytesEach) + 1;
    return "<r>" + piece.repeated(count) + "</r>";
}

} // namespace

TEST(XmlDomLoad, RefusesNestingAndSizeBeyondTheBoundsBeforeBuildingTheTree)
{
    using namespace XmlDomLimits;
    const struct
    {
        const char *name;
        QByteArray text;
        bool loads;
        const char *message;
    } cases[] = {
        {"nested to the bound", nested(maxDepth), true, ""},
        {"nested one deeper", nested(maxDepth + 1), false, "deeper than 1024"},
        // Built into a tree, this took over a minute and never let the reading thread go.
        {"nested 100000 deep", nested(100000), false, "deeper than 1024"},
        {"empty elements", pastTheBudget("<a/>", elementBytes), false, "more elements"},
        {"attributes", pastTheBudget("<a b='' c='' d='' e=''/>", elementBytes + 4 * attributeBytes),
         false, "more elements"},
        {"text", pastTheBudget("<a>x</a>", elementBytes + textBytes), false, "more elements"},
        {"comments", pastTheBudget("<!---->", textBytes), false, "more elements"},
        {"not well formed", "<r><a></r>", false, "line 1"},
        {"a few elements", "<r><a b='1'>text</a><!-- c --></r>", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument document;
        QString message;
        EXPECT_EQ(loadXmlDocument(c.text, document, false, &message), c.loads);
        EXPECT_EQ(document.isNull(), !c.loads);
        EXPECT_TRUE(message.contains(QLatin1String(c.message))) << qPrintable(message);
    }
}

TEST(XmlDomLoad, ReadsADeviceFromWhereItStands)
{
    QBuffer buffer;
    buffer.setData("junk<r xmlns:p='urn:x'><p:a k='v'/></r>");
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(buffer.seek(4));
    for (bool namespaces : {false, true}) {
        SCOPED_TRACE(namespaces);
        ASSERT_TRUE(buffer.seek(4));
        QDomDocument document;
        ASSERT_TRUE(loadXmlDocument(buffer, document, namespaces));
        const QDomElement a = document.documentElement().firstChildElement();
        EXPECT_EQ(a.attribute("k"), "v");
        EXPECT_EQ(a.localName(), namespaces ? "a" : QString());
        EXPECT_EQ(a.namespaceURI(), namespaces ? "urn:x" : QString());
    }
}

namespace {

// The element alone, as a tree of its own prints it: the text around it in its first tree does
// not change it.
QString printed(const QDomElement &element)
{
    QDomDocument alone;
    alone.appendChild(alone.importNode(element, true));
    return alone.toString(1);
}

} // namespace

// Each child is handed over as the whole tree holds it, whether the text was cut by its bytes or
// read whole, and however many children are parsed at a time.
TEST(XmlDomLoad, RootChildrenOneAtATimeAreTheChildrenOfTheWholeTree)
{
    const struct
    {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"indented", "<r>\n <a k='1'>\n  <b/>\n </a>\n <c>text</c>\n</r>\n"},
        {"side by side", "<r><a/><b>x</b><c k=\"&lt;&gt;\"/></r>"},
        {"wide characters before and inside",
         "<r k='\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80'>\xE2\x9C\x93<a c='Gravure \xE2\x9C\x93'/>"
         "\xF0\x9F\x98\x80<b>\xC3\xA9\xF0\x9F\x98\x80</b><c/></r>"},
        {"sections, comments and instructions between",
         "<r><!-- a > b --><a><![CDATA[<x>]]></a><?pi x?><b><![CDATA[a]]b]]></b></r>"},
        {"windows line ends", "<r>\r\n <a>\r\n  <b/>\r\n </a>\r\n <c/>\r\n</r>\r\n"},
        {"undeclared prefix", "<r><p:a k='v'/><q:b/></r>"},
        {"declared entity", "<!DOCTYPE r [<!ENTITY e 'expanded'>]><r><a>&e;</a><b/></r>"},
        {"another encoding",
         "<?xml version='1.0' encoding='ISO-8859-1'?><r><a k='\xE9'/><b>\xE9</b></r>"},
        {"byte-order mark", "\xEF\xBB\xBF<r><a/><b/></r>"},
        {"no children", "<r k='v'/>"},
        {"more children than are cut", "<r>" + QByteArray("<a/><b k='v'/>").repeated(2500) + "</r>"},
    };
    for (const auto &c : cases) {
        QDomDocument whole;
        ASSERT_TRUE(loadXmlDocument(c.text, whole, false)) << c.name;
        QStringList expected;
        for (QDomElement e = whole.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            expected << printed(e);
        for (int ahead : {1, 2, 8}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 ahead").arg(c.name).arg(ahead).toStdString());
            QStringList handed;
            QString root;
            EXPECT_TRUE(loadXmlRootChildren(c.text, root, ahead,
                                            [&](const QVector<QDomElement> &batch) {
                                                for (const QDomElement &e : batch)
                                                    handed << printed(e);
                                            }));
            EXPECT_EQ(root, QStringLiteral("r"));
            EXPECT_EQ(handed, expected);
        }
    }
}

TEST(XmlDomLoad, RootChildrenOfARefusedTextAreNeverHandedOver)
{
    const struct
    {
        const char *name;
        QByteArray text;
        const char *message;
    } cases[] = {
        {"broken after good children", "<r><a/><b/><c></r>", "line 1"},
        {"nested too deep in the last child",
         "<r><a/>" + nested(XmlDomLimits::maxDepth) + "</r>", "deeper than 1024"},
        {"not XML", "just text", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int handed = 0;
        QString root;
        QString message;
        EXPECT_FALSE(loadXmlRootChildren(
            c.text, root, 4, [&](const QVector<QDomElement> &) { ++handed; }, &message));
        EXPECT_EQ(handed, 0);
        EXPECT_TRUE(message.contains(QLatin1String(c.message))) << qPrintable(message);
    }
}

// The children are parsed on their own and the text around them is checked without them, so a
// fault anywhere is still a refusal: in the root's tag, between, inside or after the children,
// after the root, or a root never closed. A fault outside the children is found before any
// child is handed over; one inside a child once its turn comes.
TEST(XmlDomLoad, RootChildrenOfATextNotWellFormedAnywhereAreRefused)
{
    const QByteArray good = "<?xml version='1.0' encoding='UTF-8'?>\n<!-- head -->\n"
                            "<r k='v'>\n <a x='1 > 0'><b/>text</a>\n <a><![CDATA[</r>]]></a>\n"
                            " <!-- <a> --><?pi x?>\n <a y=\"2\"><c/></a>\n <a/>\n</r>\n";
    const struct
    {
        const char *name;
        const char *from; // the good text's bytes replaced
        const char *to;
        int handedBefore; // children handed over before the fault is found
    } cases[] = {
        {"declaration", "version='1.0'", "version=1.0", 0},
        {"before the root", "<!-- head -->", "<!-- head -- -->", 0},
        {"root's attributes", "<r k='v'>", "<r k='v' k='w'>", 0},
        {"root's tag", "<r k='v'>", "<r k='v'", 0},
        {"between children", "\n <!-- <a> -->", "\n & <!-- <a> -->", 0},
        {"stray byte between children", "<?pi x?>", "<?pi x?>\x01", 0},
        {"after the last child", " <a/>\n</r>", " <a/>\n<</r>", 0},
        {"root unclosed", "</r>\n", "\n", 0},
        {"root closed twice", "</r>\n", "</r></r>\n", 0},
        {"after the root", "</r>\n", "</r>\nx", 0},
        {"a second root", "</r>\n", "</r><r/>", 0},
        {"first child's attributes", "x='1 > 0'", "x='1 < 0'", 0},
        {"first child's nesting", "<b/>text</a>", "<b>text</a>", 0},
        {"character section", "]]></a>", "]]</a>", 0},
        {"a later child's text", "<c/></a>", "<c/>&nbsp;</a>", 2},
        {"stray byte in the last child", " <a/>\n", " <a \xFF/>\n", 0},
        {"invalid UTF-8 in a child", "<c/>", "<c>\xC3</c>", 2},
    };
    for (const auto &c : cases) {
        QByteArray text = good;
        ASSERT_TRUE(text.contains(c.from)) << c.name;
        text.replace(c.from, c.to);
        QDomDocument whole;
        ASSERT_FALSE(loadXmlDocument(text, whole, false)) << c.name;
        for (int ahead : {1, 2, 8}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 ahead").arg(c.name).arg(ahead).toStdString());
            int handed = 0;
            QString root;
            QString message;
            EXPECT_FALSE(loadXmlRootChildren(
                text, root, ahead,
                [&](const QVector<QDomElement> &batch) { handed += batch.size(); }, &message));
            EXPECT_TRUE(message.startsWith(QLatin1String("Parse error at line")))
                << qPrintable(message);
            // Every child before the fault, in any window, and nothing after it.
            EXPECT_EQ(handed, c.handedBefore);
        }
    }
    QString root;
    int handed = 0;
    EXPECT_TRUE(loadXmlRootChildren(
        good, root, 2, [&](const QVector<QDomElement> &batch) { handed += batch.size(); }));
    EXPECT_EQ(root, QStringLiteral("r"));
    EXPECT_EQ(handed, 4);
}
