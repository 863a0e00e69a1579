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
