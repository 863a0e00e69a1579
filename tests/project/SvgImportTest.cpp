// SVG files read through Qt SVG into shapes and paths, imported as a form with an "Import"
// template, and added as halftone cell shapes.
#include "FreeCurveTestKind.h"
#include "ProjectFixture.h"

#include "project/SvgAdapter.h"
#include "project/SvgImport.h"
#include "templates/HalftoneStrokesTemplateData.h"

#include <QUndoStack>

namespace {

// The root attributes go into the tag as they are, with no escaping, so a caller passes
// well-formed attributes or an empty string. The namespace is written here already and must not be
// given a second time.
QByteArray svg(const QByteArray &root, const QByteArray &body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + root + ">" + body + "</svg>";
}

// A failed parse shows its reason but doesn't stop the test, because ASSERT macros can't be used
// in a function that returns a value. The image may then be short of shapes, so callers assert the
// shape count before they index into it.
SvgAdapter::Image parsed(const QByteArray &bytes)
{
    SvgAdapter::Image image;
    QString reason;
    EXPECT_TRUE(SvgAdapter::parse(bytes, image, &reason)) << reason.toStdString();
    return image;
}

// Keeps the nodes of state 1, the points the curve passes through, in drawing order. A closed
// rectangle gives four of them: its start isn't repeated at the end.
QVector<QPointF> anchors(const vxGraphics &curve)
{
    QVector<QPointF> out;
    for (const CurveNode &node : curve.as<CurveData>()->nodes) {
        if (node.state == 1)
            out << node.point();
    }
    return out;
}

// Counts the nodes of state 4, the control points between anchors. The comparison adds 0 or 1 per
// node.
int controls(const vxGraphics &curve)
{
    int n = 0;
    for (const CurveNode &node : curve.as<CurveData>()->nodes)
        n += node.state == 4;
    return n;
}

// A rectangle 100 wide and 50 high with its top left at (10, 20). The two paints differ, so a
// mix-up of stroke and fill shows. Drawing starts at the top left and goes by the top right, an
// order the corner checks below rely on.
const QByteArray RectanglePath =
    "<path d=\"M10 20 L110 20 L110 70 L10 70 Z\" stroke=\"#ff0000\" fill=\"#00ff00\"/>";

} // namespace

TEST(SvgAdapter, AClosedRectanglePathIsOneClosedCurveWithItsPaints)
{
    SvgImportData data;
    ASSERT_TRUE(parseSvgBytes(data, svg("width=\"200\" height=\"100\"", RectanglePath)));
    ASSERT_EQ(data.curves.size(), 1);
    const vxGraphics curve = data.curves[0];
    EXPECT_TRUE(curve.as<CurveData>()->closed);
    // With a root of 200 by 100 and no viewBox, one unit is one pixel, so the anchors keep the
    // numbers of the path data.
    EXPECT_EQ(anchors(curve),
              (QVector<QPointF>{{10, 20}, {110, 20}, {110, 70}, {10, 70}}));
    // Straight sides are held as cubic segments too, with two control nodes each: four sides, the
    // closing one included, make 8.
    EXPECT_EQ(controls(curve), 8);
    EXPECT_EQ(curve.as<CurveData>()->penColor(), QColor(255, 0, 0));
    EXPECT_EQ(curve.as<CurveData>()->brushColor(), QColor(0, 255, 0));
}

TEST(SvgAdapter, FillAndStrokeCallsMergeIntoOneShape)
{
    // One set of paint attributes with the paints the shape should report.
    struct Case
    {
        const char *paint;
        bool fill;
        bool stroke;
    };
    // The cases cover both paints, each one alone, and neither. The last still has to give a
    // shape: a path without paint is kept, with both flags false.
    for (const Case &c : {Case{"fill=\"#00f\" stroke=\"#f00\" stroke-width=\"4\"", true, true},
                          Case{"fill=\"none\" stroke=\"#f00\" stroke-width=\"4\"", false, true},
                          Case{"fill=\"#00f\"", true, false},
                          Case{"fill=\"none\"", false, false}}) {
        const SvgAdapter::Image image =
            parsed(svg("width=\"100\" height=\"100\"",
                       "<path d=\"M0 0 L50 0 L50 50 Z\" " + QByteArray(c.paint) + "/>"));
        // Also for the path with fill and stroke together, which must not come out as two shapes
        // with the same outline.
        ASSERT_EQ(image.shapes.size(), 1) << c.paint;
        const SvgAdapter::Shape &shape = image.shapes[0];
        EXPECT_EQ(shape.hasFill, c.fill) << c.paint;
        EXPECT_EQ(shape.hasStroke, c.stroke) << c.paint;
        if (c.stroke) {
            // The mask drops the top byte, so the comparison covers only the three colour bytes.
            EXPECT_EQ(shape.strokeColor & 0xffffff, 0x0000ffu) << c.paint; // red, lowest byte
            // The root has no viewBox and so no scale, and the width of 4 arrives unchanged.
            EXPECT_DOUBLE_EQ(shape.strokeWidth, 4.0) << c.paint;
        }
        if (c.fill) {
            EXPECT_EQ(shape.fillColor & 0xffffff, 0xff0000u) << c.paint; // blue, third byte
        }
    }
}

TEST(SvgAdapter, ElementShapesBecomePathsAsTheImporterMakesThem)
{
    const SvgAdapter::Image image = parsed(svg(
        "width=\"100\" height=\"100\"",
        "<ellipse cx=\"50\" cy=\"40\" rx=\"20\" ry=\"10\"/>"
        "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>"
        "<polyline points=\"0,0 10,0 10,10\" fill=\"none\" stroke=\"#000\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\" stroke=\"#000\"/>"
        "<path d=\"M0 0 L10 0 L10 10 Z\" fill-rule=\"evenodd\"/>"));
    // One shape per element, in file order; the indexes below count on that order.
    ASSERT_EQ(image.shapes.size(), 5);
    const SvgAdapter::Path &ellipse = image.shapes[0].paths[0];
    EXPECT_TRUE(ellipse.closed);
    // A path is its start point and then three points per cubic segment, two controls and an end.
    // An ellipse of four quarters has 1 + 3 * 4 = 13.
    EXPECT_EQ(ellipse.points.size(), 13);
    // The start is the rightmost point, cx + rx = 50 + 20 and cy = 40.
    EXPECT_EQ(ellipse.points[0], QPointF(70, 40));
    EXPECT_EQ(ellipse.points[3], QPointF(50, 50)); // the first quarter goes towards +y
    const SvgAdapter::Path &rect = image.shapes[1].paths[0];
    EXPECT_TRUE(rect.closed);
    // The fourth side is stored as a segment as well, so a rectangle also has 13 points and its
    // last equals its first.
    EXPECT_EQ(rect.points.size(), 13);
    EXPECT_EQ(rect.points.last(), rect.points.first());
    EXPECT_FALSE(image.shapes[2].paths[0].closed);
    // Three corners, left open, make two segments: 1 + 3 * 2 = 7. The single line below has 1 + 3
    // = 4.
    EXPECT_EQ(image.shapes[2].paths[0].points.size(), 7);
    EXPECT_EQ(image.shapes[3].paths[0].points.size(), 4);
    // Only the last element names a rule. The ellipse names none and gets the SVG default,
    // nonzero.
    EXPECT_EQ(image.shapes[4].fillRule, SvgAdapter::EvenOdd);
    EXPECT_EQ(image.shapes[0].fillRule, SvgAdapter::NonZero);
}

// A polygon's closing line ends at the path's own first point while the list grows under it:
// every point count, so that one of them closes exactly when the list must move (found by the
// fuzzer as a read of freed memory under AddressSanitizer).
TEST(SvgAdapter, APolygonClosesOnItsFirstPointAtEveryLength)
{
    // Starts at 3, the fewest corners that enclose an area, and runs far enough for the point list
    // to outgrow its storage several times.
    for (int corners = 3; corners <= 40; ++corners) {
        QByteArray points;
        // x grows by one per corner while y switches between 5 and 30, so no corner repeats and
        // only the closing line can come back to (10, 5).
        for (int i = 0; i < corners; ++i)
            points += QByteArray::number(10 + i) + "," + QByteArray::number(i % 2 ? 30 : 5) + " ";
        const SvgAdapter::Image image = parsed(svg(
            "width=\"100\" height=\"100\"", "<polygon points=\"" + points + "\" fill=\"#000\"/>"));
        ASSERT_EQ(image.shapes.size(), 1) << corners;
        const SvgAdapter::Path &path = image.shapes[0].paths[0];
        EXPECT_TRUE(path.closed) << corners;
        // The closing line counts as a segment: a triangle has 1 + 3 * 3 = 10 points, and 40
        // corners give 121.
        EXPECT_EQ(path.points.size(), 1 + 3 * corners) << corners;
        EXPECT_EQ(path.points.last(), QPointF(10, 5)) << corners;
    }
}

TEST(SvgAdapter, RootSizeAndViewBoxMapAt96DotsPerInch)
{
    // The attributes of a root element and the place where they should put one known point.
    struct Case
    {
        const char *root;
        QPointF expected; // where the path's point (10, 10) lands
    };
    // Pixels per millimetre: 96 to the inch, and 25.4 mm in an inch.
    const double mm = 96.0 / 25.4;
    // In the second case the box fits at scale min(200 / 100, 100 / 100) = 1, and the 100 pixels
    // left over in x are split evenly, so x is 50 + 10 = 60. With xMinYMin nothing is put on the
    // left, and x stays 10. With none, each axis has its own scale, 2 and 1, which gives (20, 10).
    // In the last case the origin of the box is taken off: 10 - 5 = 5.
    for (const Case &c :
         {Case{"width=\"100mm\" height=\"50mm\" viewBox=\"0 0 100 50\"", {10 * mm, 10 * mm}},
          Case{"width=\"200\" height=\"100\" viewBox=\"0 0 100 100\"", {60, 10}},
          Case{"width=\"200\" height=\"100\" viewBox=\"0 0 100 100\" "
               "preserveAspectRatio=\"xMinYMin meet\"",
               {10, 10}},
          Case{"width=\"200\" height=\"100\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\"",
               {20, 10}},
          Case{"width=\"1in\" height=\"1in\"", {10, 10}},
          Case{"viewBox=\"5 5 100 100\"", {5, 5}}}) {
        const SvgAdapter::Image image =
            parsed(svg(c.root, "<path d=\"M10 10 L20 10\" stroke=\"#000\"/>"));
        ASSERT_EQ(image.shapes.size(), 1) << c.root;
        const QPointF p = image.shapes[0].paths[0].points[0];
        EXPECT_NEAR(p.x(), c.expected.x(), 1e-4) << c.root;
        EXPECT_NEAR(p.y(), c.expected.y(), 1e-4) << c.root;
    }
    // A drawing without any shape still parses here and reports its size: 100 / 25.4 * 96 =
    // 377.953.
    EXPECT_NEAR(parsed(svg("width=\"100mm\" height=\"50mm\"", "")).width, 377.953, 1e-3);
}

TEST(SvgAdapter, HostileOrUnwantedInputIsRefusedBeforeTheParser)
{
    // The root is a level too, so 256 groups inside it reach level 257, one past the bound.
    QByteArray deep = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    for (int i = 0; i < 256; ++i)
        deep += "<g>";
    for (int i = 0; i < 256; ++i)
        deep += "</g>";
    deep += "</svg>";
    // 200,000 groups and the root make 200,001 elements, one too many.
    QByteArray many = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    for (int i = 0; i < 200000; ++i)
        many += "<g/>";
    many += "</svg>";
    // Nothing in the drawing uses the entity: the declaration alone is enough for a refusal.
    const QByteArray entity = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaa\">]>" +
                              svg("", "<path d=\"M0 0 L1 1\"/>");
    // Ten uses of ten uses ... eight levels down: a small file that stands for 10^8 paths.
    QByteArray laughs = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                        "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><defs>"
                        "<path id=\"p0\" d=\"M0 0 L1 1\"/>";
    // Group pN holds ten uses of the group one level below, so it stands for 10^N copies of the
    // path p0.
    for (int level = 1; level <= 8; ++level) {
        laughs += "<g id=\"p" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            laughs += "<use xlink:href=\"#p" + QByteArray::number(level - 1) + "\"/>";
        laughs += "</g>";
    }
    laughs += "</defs><use xlink:href=\"#p8\"/></svg>";
    // Each group uses the other, so following the references would never come to an end.
    const QByteArray loop = svg("", "<g id=\"a\"><use href=\"#b\"/></g>"
                                    "<g id=\"b\"><use href=\"#a\"/></g>");
    // The reason is a part of the expected message, not the whole of it.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    // The gzip bytes are given with their length, 8, because they contain a zero byte at which a
    // plain C string would end. The oversized input is one byte over the limit and nothing but
    // spaces, so it isn't well-formed either; its reason shows that the size is looked at first.
    for (const Case &c : {Case{"uses of uses", laughs, "uses expanded"},
                          Case{"uses in a loop", loop, "loop"},
                          Case{"deeper than 256", deep, "deeper"},
                          Case{"more than 200,000 elements", many, "elements"},
                          Case{"entity declaration", entity, "entities"},
                          Case{"gzip", QByteArray("\x1f\x8b\x08\x00rest", 8), "compressed"},
                          Case{"over 64 MiB", QByteArray(SvgAdapter::maxBytes + 1, ' '), "64 MiB"},
                          Case{"not well formed", "<svg><g></svg>", "well-formed"}}) {
        SvgAdapter::Image image;
        QString reason;
        EXPECT_FALSE(SvgAdapter::parse(c.bytes, image, &reason)) << c.name;
        // Matching the reason makes sure each input is refused by the check it was made for and
        // not by an earlier one.
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << c.name << reason.toStdString();
    }
    // At the bounds the file still reads.
    QByteArray atDepth = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    // The root, 254 groups and the path inside them make exactly 256 levels, the deepest that is
    // accepted.
    for (int i = 0; i < 254; ++i)
        atDepth += "<g>";
    atDepth += "<path d=\"M0 0 L1 1\" stroke=\"#000\"/>";
    for (int i = 0; i < 254; ++i)
        atDepth += "</g>";
    atDepth += "</svg>";
    EXPECT_EQ(parsed(atDepth).shapes.size(), 1);
}

TEST(SvgAdapter, TextAndPicturesAreDroppedAndShortPathsSkipped)
{
    SvgImportData data;
    // The last path only moves to a point and draws no segment, so no curve is left from the three
    // elements. parseSvgBytes then returns false, although the file itself is well formed.
    EXPECT_FALSE(parseSvgBytes(
        data, svg("width=\"100\" height=\"100\"",
                  "<text x=\"10\" y=\"10\">Gravure</text>"
                  "<image href=\"/etc/passwd\" width=\"10\" height=\"10\"/>"
                  "<path d=\"M10 10\" stroke=\"#000\"/>")));
    EXPECT_TRUE(data.curves.isEmpty());
}

TEST(SvgAdapter, AFileNameOutsideLatin1Reads)
{
    QTemporaryDir dir;
    // Cyrillic letters and a check mark: a conversion of the name to Latin-1 on the way to the
    // file would lose them, and the open would fail.
    const QString name = dir.filePath(QStringLiteral("Гравюра ✓.svg"));
    ASSERT_TRUE(writeFileBytes(name, svg("width=\"200\" height=\"100\"", RectanglePath)));
    SvgImportData data;
    EXPECT_TRUE(parseSvgFile(data, name));
    EXPECT_EQ(data.curves.size(), 1);
}

// Import into the document -----------------------------------------------------------------------

namespace {

// Takes the place of the user for the import commands: it answers the file dialog and the question
// about shapes, and records the warnings. The callbacks hold a pointer to this fixture, so it must
// stay where it is while the handler can call them.
struct SvgFixture : HandlerFixture
{
    SvgFixture()
    {
        FreeCurveTestKind::install();
        install(fixtureDocument());
        vProjectAskers askers;
        // The path is read when the dialog would open, not when the callback is set, so a test can
        // change it between two imports. An empty path stands for a cancelled dialog.
        askers.askSvgPath = [this](QWidget *, const QString &folder) {
            folders << folder;
            return path;
        };
        // Title and text are joined into one string, so a test compares both at once.
        askers.warnTitled = [this](const QString &title, const QString &text) {
            warnings << title + ": " + text;
        };
        askers.askShapesNotEquivalent = [this] {
            ++questions;
            return answer;
        };
        handler->setAskers(askers);
    }
    // Each call overwrites the same file and makes it the next answer of the file dialog.
    QString write(const QByteArray &bytes)
    {
        path = dir.filePath(QStringLiteral("drawing.svg"));
        writeFileBytes(path, bytes);
        return path;
    }
    QTemporaryDir dir;
    QString path;
    QStringList folders;
    QStringList warnings;
    // Questions asked about shapes that don't match; a test sets it back to 0 between two runs.
    int questions = 0;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

} // namespace

TEST(SvgImport, ARectangleBecomesAFormOfItsBoundsInOneStep)
{
    SvgFixture f;
    f.write(svg("width=\"200\" height=\"100\"", RectanglePath));
    const vxGraphics model = f.canvas->model();
    // Counted before the import, so the check below shows that exactly one child was added.
    const int children = groupOf(model)->childCount();
    f.canvas->selectObjects({}, false);
    f.handler->importSVG();

    ASSERT_EQ(groupOf(model)->childCount(), children + 1);
    const vxGraphics form = groupOf(model)->childList().last();
    EXPECT_EQ(form->classId(), 0x01004101u);
    // SVG pixels are 96 to the inch, the page's points 72.
    const QRectF onPage(10 * 0.75, 20 * 0.75, 100 * 0.75, 50 * 0.75);
    const QRectF bounds = form.as<GraphicsBaseData>()->boundingRect();
    EXPECT_NEAR(bounds.left(), onPage.left(), 1e-9);
    EXPECT_NEAR(bounds.top(), onPage.top(), 1e-9);
    EXPECT_NEAR(bounds.width(), onPage.width(), 1e-9);
    EXPECT_NEAR(bounds.height(), onPage.height(), 1e-9);
    // For a form without children, value(0) gives an empty handle, which the next line catches
    // before it is used.
    const vxGraphics templ = groupOf(form)->childList().value(0);
    ASSERT_TRUE(templ);
    EXPECT_EQ(templ->caption, QStringLiteral("Import"));
    ASSERT_EQ(FreeCurveTemplate::curves(templ).size(), 1);
    // Template curves live in the form's unit square: the rectangle runs along its edge, and
    // mapped back by the form it lies where the file puts it.
    const vxGraphics curve = FreeCurveTemplate::curves(templ).first();
    const QVector<QPointF> unit = anchors(curve);
    const QVector<QPointF> corners{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both lists are indexed together in the loop, so their lengths must agree first.
    ASSERT_EQ(unit.size(), corners.size());
    QTransform fromUnit;
    ASSERT_TRUE(FreeMeshData::fromHandle(form)->fromUnitSquareTransform(fromUnit));
    const QVector<QPointF> page{onPage.topLeft(), onPage.topRight(), onPage.bottomRight(),
                                onPage.bottomLeft()};
    // Corner 1, for example, is (1, 0) in the unit square and must map to the top right on the
    // page, (82.5, 15).
    for (int i = 0; i < corners.size(); ++i) {
        EXPECT_NEAR(unit[i].x(), corners[i].x(), 1e-9) << i;
        EXPECT_NEAR(unit[i].y(), corners[i].y(), 1e-9) << i;
        EXPECT_NEAR(fromUnit.map(unit[i]).x(), page[i].x(), 1e-9) << i;
        EXPECT_NEAR(fromUnit.map(unit[i]).y(), page[i].y(), 1e-9) << i;
    }
    // The form, its template and the curve arrive as one entry, not as a step for each.
    ASSERT_EQ(f.canvas->undoStack()->count(), 1);
    EXPECT_EQ(f.canvas->undoStack()->text(0), QStringLiteral("import svg"));
    EXPECT_TRUE(f.warnings.isEmpty());
}

TEST(SvgImport, AFileWithoutPathsSaysSoAndChangesNothing)
{
    SvgFixture f;
    // A well-formed file with an empty group: it reads, but there is no curve to import.
    f.write(svg("width=\"10\" height=\"10\"", "<g/>"));
    f.handler->importSVG();
    EXPECT_EQ(f.warnings, QStringList{"Import SVG: Can's parse this file..."});
    EXPECT_EQ(f.canvas->undoStack()->count(), 0);

    // Cancelled: nothing at all.
    f.path.clear();
    f.handler->importSVG();
    // Still the one warning from the first import; a cancel adds none.
    EXPECT_EQ(f.warnings.size(), 1);
}

TEST(SvgImport, HalftoneShapesAskPerShapeAndComeInFileOrderAsOneStep)
{
    SvgFixture f;
    const vxGraphics templ = HalftoneStrokesTemplateData::create();
    const vxGraphics nested = groupOf(f.canvas->model())->childList().at(1);
    // The template is hung into the document, under the first child of a nested group, before
    // shapes are added to it.
    groupOf(nested)->childList().at(0).as<GraphicsBaseData>()->appendChild(templ);
    const vxGraphics group = HalftoneStrokesTemplateData::cellShapes(templ);
    // Make the first shape one of five nodes.
    while (groupOf(group)->childCount() > 0)
        HalftoneStrokesTemplateData::removeCellShape(templ, 0);
    // Five nodes against the four of each imported path, so no path matches the shape already
    // there and each one leads to a question.
    HalftoneStrokesTemplateData::insertCellShape(
        templ, 0, CurveData::fromPoints({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}}, false,
                                        Qt::black, Qt::black));
    // Three open one-segment paths of four nodes each, told apart by their first x.
    QByteArray body;
    // The paths start at x = 0, 10 and 20.
    for (int i = 0; i < 3; ++i)
        body += QByteArray("<path d=\"M") + QByteArray::number(i * 10) +
                " 0 L5 5\" stroke=\"#ff0000\" fill=\"none\"/>";
    f.write(svg("width=\"100\" height=\"100\"", body));
    // Index 1 puts the new shapes behind the five-node shape, which stays at 0.
    f.handler->addHalftoneItemTo(1, templ);

    EXPECT_EQ(f.questions, 3);
    ASSERT_EQ(groupOf(group)->childCount(), 4);
    // The insert position has to move on with each shape: putting all three in at index 1 would
    // reverse their order.
    for (int i = 0; i < 3; ++i) {
        const CurveData *shape = groupOf(group)->childList().at(1 + i).as<CurveData>();
        // Cell shapes keep the pixel coordinates of the file; the 0.75 of a form on the page isn't
        // applied to them.
        EXPECT_EQ(shape->nodes.first().x, i * 10) << i;
        // The paths have a red stroke and no fill, so the brush of a cell shape takes its colour
        // from the stroke here.
        EXPECT_EQ(shape->brushColor(), QColor(255, 0, 0)) << i;
    }
    ASSERT_EQ(f.canvas->undoStack()->count(), 1);
    f.canvas->undo();
    // One undo takes out all three and leaves the five-node shape.
    EXPECT_EQ(groupOf(group)->childCount(), 1);
    // The import remembers the folder of the chosen file, without the file name.
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    EXPECT_EQ(store.value(QStringLiteral("source_svg_path")).toString(), f.dir.path());

    // Answered No: that shape stays out.
    f.answer = QMessageBox::No;
    f.questions = 0;
    f.handler->addHalftoneItemTo(-1, templ);
    // A No counts for one shape only: the other two are still asked about.
    EXPECT_EQ(f.questions, 3);
    EXPECT_EQ(groupOf(group)->childCount(), 1);
}

TEST(SvgImport, AnEmptyCellShapeGroupAsksNothing)
{
    SvgFixture f;
    const vxGraphics templ = HalftoneStrokesTemplateData::create();
    const vxGraphics nested = groupOf(f.canvas->model())->childList().at(1);
    groupOf(nested)->childList().at(0).as<GraphicsBaseData>()->appendChild(templ);
    const vxGraphics group = HalftoneStrokesTemplateData::cellShapes(templ);
    // The group is emptied so that there is no shape to compare the new ones with.
    while (groupOf(group)->childCount() > 0)
        HalftoneStrokesTemplateData::removeCellShape(templ, 0);
    f.write(svg("width=\"100\" height=\"100\"", RectanglePath + RectanglePath));
    f.handler->addHalftoneItemTo(-1, templ);
    EXPECT_EQ(f.questions, 0);
    // Both rectangles are added though they are equal: duplicates in a file aren't merged.
    EXPECT_EQ(groupOf(group)->childCount(), 2);
}

TEST(SvgAdapter, ANamespaceNameWithAnAmpersandStillReads)
{
    // As editors write it: the rewritten text must escape the declaration again.
    const SvgAdapter::Image image =
        parsed("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:i=\"&amp;ns_ai;\" i:x=\"1\" "
               "width=\"10\" height=\"10\"><path d=\"M0 0 L5 5\" stroke=\"#000\"/></svg>");
    EXPECT_EQ(image.shapes.size(), 1);
}
