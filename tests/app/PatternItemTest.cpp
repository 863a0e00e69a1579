// A pattern item shown on its own: its selection frame, the question before removal and the
// Illustrator artwork its copy button puts on the clipboard.
#include "app/PatternItem.h"

#include "curves/CurveData.h"
#include "project/AicbReader.h"

#include "ModalAnswer.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Owns the two curves and the item showing them. The destructor's body disposes of the curves
// before the members go, the item first since it is declared last.
struct ShownPattern
{
    ShownPattern()
    {
        // One closed and one open curve, so that the copy test meets both kinds of path; neither
        // is symmetric top to bottom, so a flipped copy would show.
        triangle =
            CurveData::fromPoints({{10, 10}, {50, 10}, {10, 40}}, true, Qt::red, Qt::transparent);
        stroke = CurveData::fromPoints({{20, 70}, {60, 90}}, false, Qt::black, Qt::transparent);
        item.setPattern({triangle, stroke});
        item.resize(160, 80);
        item.show();
        // EXPECT, since googletest's ASSERT macros return from the function and cannot stand in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&item));
    }
    ~ShownPattern()
    {
        triangle->dispose();
        stroke->dispose();
    }
    QToolButton *button(const char *name)
    {
        // Looks the button up by object name; the result is null when no child has it.
        return item.findChild<QToolButton *>(QLatin1String(name));
    }

    vxGraphics triangle;
    vxGraphics stroke;
    PatternItem item;
};

QVector<QPointF> nodesOf(const vxGraphics &curve)
{
    QVector<QPointF> out;
    for (const CurveNode &node : curve.as<CurveData>()->nodes)
        out << node.point();
    return out;
}

// The path's nodes without the node that repeats the first to close it.
QVector<QPointF> withoutClosingNode(QVector<QPointF> nodes)
{
    // The size check keeps a lone node, which equals itself, from being removed. A triangle read
    // back as (10,10), (50,10), (10,40), (10,10) loses its last node and matches the three it was
    // drawn with.
    if (nodes.size() > 1 && nodes.last() == nodes.first())
        nodes.removeLast();
    return nodes;
}

} // namespace

TEST(PatternItem, AClickSelectsItAndTheSelectedItemWearsTheFrame)
{
    ShownPattern shown;
    QSignalSpy selected(&shown.item, &PatternItem::patternSelected);
    EXPECT_TRUE(shown.item.styleSheet().isEmpty());
    QTest::mouseClick(&shown.item, Qt::LeftButton, {}, QPoint(shown.item.width() - 3, 3));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<PatternItem *>(), &shown.item);
    EXPECT_EQ(shown.item.styleSheet(),
              QStringLiteral("QFrame {  border: 2px solid #A4CDFC;  border-radius: 3px;}"));
    shown.item.setSelected(false);
    EXPECT_TRUE(shown.item.styleSheet().isEmpty());
}

TEST(PatternItem, RemovalIsAskedFirst)
{
    ShownPattern shown;
    QSignalSpy removed(&shown.item, &PatternItem::patternRemove);
    // No comes before Yes because one spy counts for both passes: the count must still be 0 after
    // No and reach 1 after Yes.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString title, text;
        // Set up before the click, as the box opens during it.
        auto watch = answerModal<QMessageBox>([&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            box->button(answer)->click();
        });
        QTest::mouseClick(shown.button("removeButton"), Qt::LeftButton);
        // Without an answered box the title and text would be empty and the checks below would
        // mislead.
        ASSERT_TRUE(watch->answered);
        EXPECT_EQ(title, QStringLiteral("Remove pattern"));
        EXPECT_EQ(text, QStringLiteral("Remove pattern ?"));
        EXPECT_EQ(removed.size(), answer == QMessageBox::Yes ? 1 : 0);
    }
}

TEST(PatternItem, CopyPutsTheCurvesUprightAsIllustratorArtwork)
{
    ShownPattern shown;
    // Emptied first, so that what is read afterwards can only come from the button.
    QApplication::clipboard()->clear();
    QTest::mouseClick(shown.button("copyButton"), Qt::LeftButton);
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->formats(), QStringList{QStringLiteral("application/x-adobe-aicb")});
    const QByteArray text = mime->data(QStringLiteral("application/x-adobe-aicb"));
    EXPECT_TRUE(text.startsWith("%!PS-Adobe-3.0")) << text.left(40).constData();
    EXPECT_TRUE(text.trimmed().endsWith("%%EOF"));

    // The text is y-up; mirrored within the pattern's band first, the curves come out at the
    // coordinates they were drawn at, in their order.
    QList<vxGraphics> paths;
    QRectF box;
    ASSERT_TRUE(readAICBPaths(text, paths, box));
    ASSERT_EQ(paths.size(), 2);
    // Only the parsed side is stripped: the fixture's closed triangle holds its three points
    // without a repeat. The open stroke below is compared node for node.
    EXPECT_EQ(withoutClosingNode(nodesOf(paths.at(0))), nodesOf(shown.triangle));
    EXPECT_EQ(nodesOf(paths.at(1)), nodesOf(shown.stroke));
    // The reader's curves are separate from the fixture's, so they are disposed of here.
    for (const vxGraphics &path : paths)
        path->dispose();

    // The item's own curves are not turned.
    EXPECT_EQ(nodesOf(shown.item.pattern().at(0)), nodesOf(shown.triangle));
}
