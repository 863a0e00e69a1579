/*
 * Holds the XML writer to the bytes QDomDocument prints, over parsed texts and over trees built at
 * random through the DOM. Every tree goes to one comparison, which prints it at several indents
 * and, where the root allows it, prints it again child by child. The random trees come from
 * generators with fixed seeds, so a failing round comes back on the next run. The surrogate switch
 * is shared by the text maker and the tests, and has to be set before a tree is built.
 */
#include "model/XmlDomWrite.h"

#include <QDomDocument>
#include <QRandomGenerator>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// At -1 Qt adds no whitespace at all; at 0 it breaks lines but does not indent them.
const int Indents[] = {-1, 0, 1, 4};

// The root's children printed one at a time, between the root's own tags, as a long copy prints
// them.
QByteArray printedChildByChild(const QDomDocument &document, int indent)
{
    const QDomElement root = document.documentElement();
    // The tag is written bare, so the result can match only for a root without attributes.
    QByteArray out = "<" + root.tagName().toUtf8() + ">";
    if (indent != -1)
        out += '\n';
    // No depth is passed, yet at indent 4 Qt puts a child of the root four spaces in, so the
    // writer has to place the node one level down by itself.
    for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling())
        appendXmlNodeBytes(out, child, indent);
    out += "</" + root.tagName().toUtf8() + ">";
    if (indent != -1)
        out += '\n';
    return out;
}

bool onlyElementsUnderRoot(const QDomDocument &document)
{
    const QDomElement root = document.documentElement();
    // The child-by-child copy prints nothing ahead of the root or after it. An empty root is out
    // too, since Qt prints it as one closed tag where the copy writes two.
    if (root.isNull() || document.firstChild() != root || !root.nextSibling().isNull() ||
        !document.doctype().name().isEmpty() || !root.hasChildNodes() ||
        root.attributes().count() > 0)
        return false;
    for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // Text beside the elements changes where Qt breaks lines, so one such child rules the tree
        // out.
        if (!child.isElement())
            return false;
    }
    return true;
}

void expectPrintedAsQtPrints(const QDomDocument &document)
{
    for (const int indent : Indents) {
        SCOPED_TRACE(indent);
        const QByteArray expected = document.toByteArray(indent);
        EXPECT_EQ(xmlDocumentBytes(document, indent), expected);
        // Other trees skip this half silently; a test that relies on it has to assert the
        // condition itself.
        if (onlyElementsUnderRoot(document)) {
            EXPECT_EQ(printedChildByChild(document, indent), expected);
        }
    }
}

// Characters that QDom escapes, normalises, references or passes through, and the UTF-16 units
// that are not characters on their own.
const ushort Alphabet[] = {'a',    'Z',    '0',    ' ',    '<',    '>',    '&',
                           '"',    '\'',   ']',    ']',    '-',    '?',    '=',
                           0x9,    0xA,    0xD,    0xE9,   0x7FF,  0x800,  0x2713,
                           0xFFFD, 0xFFFE, 0xFFFF, 0xD83D, 0xDE00, 0xDBFF, 0xDC00};

// Surrogates send a tree to Qt's printing; most trees are made without them, so that the
// comparison is mostly of this writer's own printing.
bool withSurrogates = false;

QString randomText(QRandomGenerator &random, int maxLength, bool pairsOnly = false)
{
    // With the switch off no pair is added and single surrogates are skipped, so the text has
    // none. With it on, pairsOnly still keeps lone ones out.
    pairsOnly = pairsOnly || !withSurrogates;
    QString text;
    // bounded() leaves its upper bound out, so this runs from 0 to maxLength. It counts steps, not
    // units: a pair adds two units in one step and a skipped surrogate adds none, so a limit of 12
    // can give up to 24 units.
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i) {
        if (withSurrogates && pairsOnly && random.bounded(8) == 0) {
            text += QChar(0xD83D);
            text += QChar(0xDE00);
            continue;
        }
        const ushort u = Alphabet[random.bounded(int(sizeof Alphabet / sizeof *Alphabet))];
        if (pairsOnly && u >= 0xD800 && u <= 0xDFFF)
            continue;
        text += QChar(u);
    }
    return text;
}

QString randomName(QRandomGenerator &random)
{
    static const char *const names[] = {"a", "Node", "x", "Objects", "form_data", "n\xC3\xA9"};
    // The bound must equal the number of names.
    return QString::fromUtf8(names[random.bounded(6)]);
}

void addRandomChildren(QDomDocument &document, QDomElement &parent, QRandomGenerator &random,
                       int depth)
{
    const int count = random.bounded(5);
    for (int i = 0; i < count; ++i) {
        // Past depth 3 only 0 to 3 can be drawn, so no element is made and the recursion ends.
        // Before that 4 and 5 both reach the default case, which makes about one child in three an
        // element.
        switch (random.bounded(depth > 3 ? 4 : 6)) {
        case 0:
            parent.appendChild(document.createTextNode(randomText(random, 12)));
            break;
        case 1: {
            QString value = randomText(random, 12);
            value.replace(QLatin1String("]]>"), QLatin1String("]]"));
            parent.appendChild(document.createCDATASection(value));
            break;
        }
        case 2: {
            // The last argument keeps lone surrogates out of comments, and out of instructions
            // below; text, character sections and attribute values may hold them.
            QString value = randomText(random, 8, true);
            value.replace(QLatin1String("--"), QLatin1String("-"));
            parent.appendChild(document.createComment(value));
            break;
        }
        case 3:
            parent.appendChild(document.createProcessingInstruction(QStringLiteral("pi"),
                                                                    randomText(random, 6, true)));
            break;
        default: {
            QDomElement element = document.createElement(randomName(random));
            const int attributes = random.bounded(6);
            // Up to five draws from nine names: a name drawn twice overwrites its first value, so
            // the element can end with fewer attributes.
            for (int a = 0; a < attributes; ++a)
                element.setAttribute(QStringLiteral("at%1").arg(random.bounded(9)),
                                     randomText(random, 10));
            addRandomChildren(document, element, random, depth + 1);
            parent.appendChild(element);
        }
        }
    }
}

} // namespace

TEST(XmlDomWrite, PrintsHandWrittenTextsAsQtPrintsThem)
{
    const struct
    {
        const char *name;
        const char *text;
    } cases[] = {
        {"one empty element", "<r/>"},
        {"elements only", "<r><a x='1' y='2.5'/><b><c/></b></r>"},
        {"many attributes in hash order",
         "<r a='1' b='2' c='3' d='4' e='5' f='6' g='7' h='8' i='9' j='10' k='11' l='12'/>"},
        {"escapes in values", "<r a='&lt;&amp;&gt;&quot;]]&gt;' b='&#9;&#10;&#13;'/>"},
        {"text between elements", "<r>one<a/>two<b>three</b><c/></r>"},
        {"text with escapes", "<r>&lt;a&gt; &amp; \"q\" ]]&gt; &#13;</r>"},
        {"cdata", "<r><Nodes><![CDATA[eJzt<&>]]></Nodes><a><![CDATA[x]]>tail</a></r>"},
        {"comments", "<r><!-- one --><a/><!--a-b--></r>"},
        {"processing instruction", "<r><?pi some data?><a/></r>"},
        {"non-ASCII", "<r name='Gravure \xE2\x9C\x93 \xC3\xA9'>\xE2\x9C\x93<b\xC3\xA9/></r>"},
        {"surrogate pair", "<r caption='\xF0\x9F\x98\x80'>\xF0\x9F\x98\x80</r>"},
        {"xml declaration", "<?xml version='1.0' encoding='UTF-8'?><r><a/></r>"},
        {"document type", "<!DOCTYPE r><r><a/></r>"},
        {"namespaces", "<r xmlns:p='urn:p'><p:a p:b='1'/></r>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QByteArray(c.text)));
        expectPrintedAsQtPrints(document);
        // Namespace processing stores a prefix and a URI with a node, which can change what Qt
        // prints, so each text is compared both ways.
        QDomDocument withNamespaces;
        ASSERT_TRUE(withNamespaces.setContent(QByteArray(c.text), true));
        expectPrintedAsQtPrints(withNamespaces);
    }
}

// Trees made through the DOM, with values no parser gives (lone surrogates, carriage returns in
// text, characters the codec refuses), nested text, comments and instructions anywhere.
TEST(XmlDomWrite, PrintsRandomTreesAsQtPrintsThem)
{
    QRandomGenerator random(20261216);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // One round in four has surrogates: 3, 7, 11 and so on. It is set before the tree is built
        // because randomText reads it.
        withSurrogates = round % 4 == 3;
        QDomDocument document;
        QDomElement root = document.createElement(QStringLiteral("ClipboardData"));
        document.appendChild(root);
        addRandomChildren(document, root, random, 0);
        expectPrintedAsQtPrints(document);
    }
}

TEST(XmlDomWrite, PrintsElementsOnlyRootsChildByChild)
{
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        withSurrogates = round % 4 == 3;
        QDomDocument document;
        QDomElement root = document.createElement(QStringLiteral("ClipboardData"));
        document.appendChild(root);
        // From 1 to 4 children, never none, as an empty root would not qualify for the
        // child-by-child copy.
        for (int i = 0, n = 1 + random.bounded(4); i < n; ++i) {
            QDomElement element = document.createElement(randomName(random));
            element.setAttribute(QStringLiteral("caption"), randomText(random, 10));
            // Depth 1, because the element itself already stands one level under the root.
            addRandomChildren(document, element, random, 1);
            root.appendChild(element);
        }
        // Without this the child-by-child comparison could be skipped and the test would still
        // pass.
        ASSERT_TRUE(onlyElementsUnderRoot(document));
        expectPrintedAsQtPrints(document);
    }
}
