#include "InputFixture.h"

#include "canvas/MaskToolData.h"
#include "curves/CurveData.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/MaskCommands.h"
#include "strokes/StrokesGroupData.h"

#include <QFile>
#include <QPainterPathStroker>
#include <QSettings>
#include <QSignalSpy>
#include <QUndoStack>

#include <cmath>
#include <limits>

// The mask brush on a shown canvas, driven by real mouse and keys: what it paints into the
// mask maps (read back as pictures), which form it makes or edits, what it shows.

namespace {

QSettings toolStore()
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
}

// A line of /proc/self/status in bytes, -1 when unreadable.
qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Starts the peak resident size afresh at what is resident now (Linux 4.0 and later).
bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

struct BrushCanvas : InputCanvas
{
    BrushCanvas()
    {
        toolStore().clear();
        canvas->setToolByType(AbstractToolData::MaskBrushTool);
        brush()->setRadius(10);
        QCoreApplication::processEvents();
    }
    ~BrushCanvas() { toolStore().clear(); }

    MaskToolData *brush() const { return MaskToolData::of(canvas->activeTool()); }
    QUndoStack *stack() const { return canvas->undoStack(); }
    QVector<vxGraphics> forms() const
    {
        QVector<vxGraphics> out;
        for (const vxGraphics &child : groupOf(model)->childList())
            if (child && child->classId() == 0x01004101u)
                out << child;
        return out;
    }
    // The form's mask as a picture of the page in picture pixels (black: strokes show).
    static QImage maskOf(const vxGraphics &form) { return renderMaskImage(form); }
    // Document points to the page picture's pixels.
    QTransform toPixels() const
    {
        const vxGraphics picture = DocumentData::docPict(document);
        const QImage &image = PictData::image(picture);
        const QRectF rect = picture.as<GraphicsBaseData>()->boundingRect();
        QTransform t;
        QTransform::quadToQuad(QPolygonF({rect.topLeft(), rect.topRight(), rect.bottomRight(),
                                          rect.bottomLeft()}),
                               QPolygonF({QPointF(0, 0), QPointF(image.width(), 0),
                                          QPointF(image.width(), image.height()),
                                          QPointF(0, image.height())}),
                               t);
        return t;
    }
    static bool black(const QImage &image, const QPointF &pixel)
    {
        return qGray(image.pixel(pixel.toPoint())) < 128;
    }
    // A form selected with its mask on and white (nothing shows): edits paint into it.
    vxGraphics selectedWhiteForm(const QRectF &rect, bool maskOn = true)
    {
        const vxGraphics form = addMesh(rect, QStringLiteral("form"));
        StrokesGroupData *g = StrokesGroupData::fromHandle(form);
        const vxGraphics picture = StrokesGroupData::sourcePicture(form);
        QImage white(PictData::image(picture).size(), QImage::Format_ARGB32);
        white.fill(Qt::white);
        {
            DocumentGuard::Hold hold;
            g->setMaskMap(white, QRectF(QPointF(0, 0), white.size()));
            g->setMaskEnabled(maskOn);
        }
        canvas->selectObjects({form}, true);
        return form;
    }
};

double iou(const QImage &painted, const QImage &expected)
{
    int both = 0, either = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) {
            const bool a = qGray(painted.pixel(x, y)) < 128;
            const bool b = qGray(expected.pixel(x, y)) < 128;
            both += a && b;
            either += a || b;
        }
    return either ? double(both) / either : 0.0;
}

} // namespace

TEST(MaskBrush, AClickMakesASelectedFormWithADiscOfTheBrushWidthAndAsksForARender)
{
    BrushCanvas c;
    QSignalSpy renders(vEnvironment::instance(), SIGNAL(startRender()));
    c.click(c.at(QPointF(50, 50)));
    ASSERT_EQ(c.forms().size(), 1);
    const vxGraphics form = c.forms().first();
    const QRectF bounds = InputCanvas::boundsOf(form);
    EXPECT_NEAR(bounds.x(), 44, 0.6);
    EXPECT_NEAR(bounds.y(), 44, 0.6);
    EXPECT_NEAR(bounds.width(), 12, 1.2);
    EXPECT_NEAR(bounds.height(), 12, 1.2);
    EXPECT_EQ(c.selected(), QList<vxGraphics>({form}));
    ASSERT_EQ(c.stack()->count(), 1);
    EXPECT_EQ(c.stack()->text(0), QStringLiteral("create form"));
    EXPECT_GE(renders.count(), 1); // a click asks for the render a drag asks for

    const QImage mask = BrushCanvas::maskOf(form);
    ASSERT_FALSE(mask.isNull());
    const QTransform px = c.toPixels();
    const QPointF centre = px.map(QPointF(50, 50));
    const double scale = px.m11();
    for (int angle = 0; angle < 360; angle += 30) {
        const QPointF dir(std::cos(angle * M_PI / 180), std::sin(angle * M_PI / 180));
        EXPECT_TRUE(BrushCanvas::black(mask, centre + dir * (5 - 1.2) * scale)) << angle;
        EXPECT_FALSE(BrushCanvas::black(mask, centre + dir * (5 + 1.2) * scale)) << angle;
    }
    EXPECT_FALSE(BrushCanvas::black(mask, px.map(QPointF(150, 100))));

    c.stack()->undo();
    EXPECT_TRUE(c.forms().isEmpty());
}

TEST(MaskBrush, ADragPaintsABandOfTheBrushWidthWithRoundEndsAndCorners)
{
    BrushCanvas c;
    // Points that fall on whole widget pixels (view scale 2), with a sharp corner.
    const QVector<QPointF> points = {{30, 30}, {60, 35}, {90, 40}, {120, 40}, {110, 70}, {100, 100}};
    c.press(c.at(points.first()));
    for (int i = 1; i < points.size(); ++i)
        c.move(c.at(points.at(i)));
    c.release(c.at(points.last()));
    ASSERT_EQ(c.forms().size(), 1);
    const QImage mask = BrushCanvas::maskOf(c.forms().first());

    QPainterPath line;
    line.moveTo(points.first());
    for (const QPointF &p : points)
        line.lineTo(p);
    QPainterPathStroker stroker;
    stroker.setWidth(10);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QImage expected(mask.size(), QImage::Format_ARGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setTransform(c.toPixels());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPath(stroker.createStroke(line).simplified());
    }
    mask.save(testArtifactPath(QStringLiteral("canvas"), QStringLiteral("brush-band.png")));
    EXPECT_GE(iou(mask, expected), 0.97);
}

// The seven rows: form selected or not, Alt, Shift; the keys at the release decide.
TEST(MaskBrush, TheModesFollowTheSelectionAndTheKeysAtTheRelease)
{
    const struct Row
    {
        bool formSelected;
        Qt::KeyboardModifiers keys;
        int mode;
        bool newForm;      // a form is made
        bool newSelected;  // the made form ends selected
        bool formPainted;  // the selected form's map is painted
        bool paintedBlack; // the band is black (strokes show) in the edited or made map
    } rows[] = {
        {true, Qt::ShiftModifier, 1, false, false, true, true},
        {true, Qt::AltModifier, 2, false, false, true, false},
        {true, {}, 3, true, true, false, true},
        {false, {}, 3, true, true, false, true},
        {true, Qt::AltModifier | Qt::ShiftModifier, 4, true, false, false, true},
        {false, Qt::ShiftModifier, 6, true, true, false, true},
        {false, Qt::AltModifier | Qt::ShiftModifier, 3, true, true, false, true},
    };
    for (const Row &row : rows) {
        BrushCanvas c;
        vxGraphics form;
        if (row.formSelected) {
            form = c.selectedWhiteForm(QRectF(10, 10, 180, 120));
            // Painted black first so that a hole shows.
            if (row.mode == 2) {
                StrokesGroupData *g = StrokesGroupData::fromHandle(form);
                QImage black = g->maskMap;
                black.fill(Qt::black);
                DocumentGuard::Hold hold;
                g->setMaskMap(black, g->mask_map_rect);
            }
        }
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(c.brush()->brushMode(row.keys & Qt::AltModifier, row.keys & Qt::ShiftModifier),
                  row.mode);
        // Pressed without keys; the keys come before the last move and stay to the release.
        c.press(c.at(QPointF(40, 60)));
        c.move(c.at(QPointF(80, 60)));
        c.move(c.at(QPointF(120, 60)), row.keys);
        c.release(c.at(QPointF(160, 60)), row.keys);
        const int made = c.forms().size() - (form ? 1 : 0);
        EXPECT_EQ(made, row.newForm ? 1 : 0);
        ASSERT_EQ(c.stack()->count(), 1);
        const QPointF mid = c.toPixels().map(QPointF(100, 60));
        if (row.formPainted) {
            EXPECT_EQ(BrushCanvas::black(BrushCanvas::maskOf(form), mid), row.paintedBlack);
        }
        if (row.newForm) {
            const vxGraphics added = c.forms().last();
            EXPECT_EQ(BrushCanvas::black(BrushCanvas::maskOf(added), mid), row.paintedBlack);
            EXPECT_EQ(c.selected().contains(added), row.newSelected);
            if (form) {
                EXPECT_EQ(BrushCanvas::black(BrushCanvas::maskOf(form), mid), false);
            }
        }
    }
}

TEST(MaskBrush, TheMaskIsSwitchedOnByTheStepThatPaintsAndOffByItsUndo)
{
    BrushCanvas c;
    const vxGraphics form = c.selectedWhiteForm(QRectF(10, 10, 180, 120), false);
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    // A press that paints nothing (no picture for the stroke) leaves the mask as it was.
    c.press(c.at(QPointF(40, 60)), Qt::ShiftModifier);
    EXPECT_FALSE(g->mask_enabled);
    c.move(c.at(QPointF(80, 60)), Qt::ShiftModifier);
    c.release(c.at(QPointF(120, 60)), Qt::ShiftModifier);
    ASSERT_EQ(c.stack()->count(), 1);
    EXPECT_EQ(c.stack()->text(0), QStringLiteral("edit mask"));
    EXPECT_TRUE(g->mask_enabled);
    c.stack()->undo();
    EXPECT_FALSE(g->mask_enabled);
    c.stack()->redo();
    EXPECT_TRUE(g->mask_enabled);
    EXPECT_TRUE(BrushCanvas::black(BrushCanvas::maskOf(form), c.toPixels().map(QPointF(80, 60))));
}

// The render lets strokes through only where the map lies and is dark: outside the map's
// rectangle nothing shows, whatever colour new maps of the form are filled with. A form whose
// map was cut to its first stroke keeps that for the rest of the picture at the next stroke.
TEST(MaskBrush, StrokesOnAFormWithACutMapLeaveTheRestOfThePictureHidden)
{
    BrushCanvas c;
    const vxGraphics form = c.selectedWhiteForm(QRectF(10, 10, 180, 120));
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    ASSERT_EQ(g->maskFillColor, 0xff000000u); // new maps of an ordinary form start black
    auto shown = [&](const QPointF &point) {
        const QPointF pixel = c.toPixels().map(point);
        const QRectF &rect = g->mask_map_rect;
        if (!rect.contains(pixel))
            return false;
        const QPoint at = (pixel - rect.topLeft()).toPoint();
        return g->maskMap.rect().contains(at) && qGray(g->maskMap.pixel(at)) < 128;
    };
    c.drag(c.at(QPointF(40, 40)), c.at(QPointF(80, 40)), Qt::ShiftModifier);
    ASSERT_EQ(c.stack()->count(), 1);
    EXPECT_TRUE(shown(QPointF(60, 40)));
    EXPECT_FALSE(shown(QPointF(150, 100)));
    c.drag(c.at(QPointF(40, 100)), c.at(QPointF(80, 100)), Qt::ShiftModifier);
    ASSERT_EQ(c.stack()->count(), 2);
    EXPECT_TRUE(shown(QPointF(60, 40)));
    EXPECT_TRUE(shown(QPointF(60, 100)));
    EXPECT_FALSE(shown(QPointF(150, 100)));
    EXPECT_FALSE(shown(QPointF(150, 40)));
    EXPECT_FALSE(shown(QPointF(60, 70)));
    c.stack()->undo();
    EXPECT_TRUE(shown(QPointF(60, 40)));
    EXPECT_FALSE(shown(QPointF(60, 100)));
    EXPECT_FALSE(shown(QPointF(150, 100)));
}

TEST(MaskBrush, ACtrlDragSetsTheWidthToTwiceTheDistanceAndPaintsNothing)
{
    BrushCanvas c;
    QSignalSpy announced(vEnvironment::instance(), SIGNAL(maskToolRadiusChanged(int)));
    c.press(c.at(QPointF(50, 50)), Qt::ControlModifier);
    c.move(c.at(QPointF(55, 50)), Qt::ControlModifier);
    c.move(c.at(QPointF(60, 50)), Qt::ControlModifier);
    c.release(c.at(QPointF(60, 50)), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(c.brush()->brushWidth(), 20);
    EXPECT_DOUBLE_EQ(toolStore().value(QStringLiteral("mask_radius")).toDouble(), 20);
    ASSERT_FALSE(announced.isEmpty());
    EXPECT_EQ(announced.last().at(0).toInt(), 20);
    EXPECT_EQ(c.stack()->count(), 0);
    EXPECT_TRUE(c.forms().isEmpty());

    // A Ctrl-drag that comes back to the press stores no width of zero.
    c.press(c.at(QPointF(50, 50)), Qt::ControlModifier);
    c.move(c.at(QPointF(55, 50)), Qt::ControlModifier);
    c.move(c.at(QPointF(50, 50)), Qt::ControlModifier);
    c.release(c.at(QPointF(50, 50)), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(c.brush()->brushWidth(), MaskToolData::MinWidth);
}

TEST(MaskBrush, WidthsFromTheStoreAndTheCallerAreHeldToTheirRange)
{
    const struct
    {
        QVariant stored;
        double width;
    } rows[] = {{0.0, 1.0}, {-5.0, 1.0}, {1e6, 1000.0}, {std::nan(""), 10.0},
                {QStringLiteral("x"), 1.0}, {25.0, 25.0}};
    for (const auto &row : rows) {
        toolStore().setValue(QStringLiteral("mask_radius"), row.stored);
        const vxGraphics held(new MaskToolData(nullptr));
        MaskToolData *tool = MaskToolData::of(held);
        EXPECT_DOUBLE_EQ(tool->brushWidth(), row.width) << row.stored.toString().toStdString();
        tool->setRadius(row.stored.toDouble());
        EXPECT_DOUBLE_EQ(tool->brushWidth(), row.width);
        held.as<GraphicsBaseData>()->dispose();
    }
    toolStore().clear();
}

TEST(MaskBrush, AShiftStrokeWithoutAFormMakesARibbonAndASelfCrossingOneARectangle)
{
    {
        BrushCanvas c;
        c.drag(c.at(QPointF(20, 50)), c.at(QPointF(180, 50)), Qt::ShiftModifier, 16);
        ASSERT_EQ(c.forms().size(), 1);
        const vxGraphics form = c.forms().first();
        const QRectF bounds = InputCanvas::boundsOf(form);
        EXPECT_NEAR(bounds.left(), 10, 2);
        EXPECT_NEAR(bounds.top(), 40, 2);
        EXPECT_NEAR(bounds.width(), 180, 2);
        EXPECT_NEAR(bounds.height(), 20, 2);
        FreeMeshData *mesh = FreeMeshData::fromHandle(form);
        EXPECT_FALSE(mesh->isRectangular());
        const QVector<vxGraphics> rows = FreeMeshData::rowEdgesOf(form);
        const QVector<vxGraphics> columns = FreeMeshData::columnEdgesOf(form);
        ASSERT_FALSE(rows.isEmpty());
        ASSERT_FALSE(columns.isEmpty());
        // Long sides: about one node per half brush width; short sides: two nodes.
        const int longSide = std::max(rows.first().as<CurveData>()->nodeCount(),
                                      columns.first().as<CurveData>()->nodeCount());
        const int shortSide = std::min(rows.first().as<CurveData>()->nodeCount(),
                                       columns.first().as<CurveData>()->nodeCount());
        EXPECT_NEAR(longSide, 180 / 5 + 1, 2)
            << rows.size() << " rows, " << columns.size() << " columns";
        EXPECT_EQ(shortSide, 2);
    }
    {
        // A loop that crosses itself: the band's outline has a hole.
        const QVector<QPointF> loop = {{40, 40}, {120, 40}, {120, 100}, {80, 100}, {80, 20}};
        const vxGraphics form = MaskToolData::ribbonForm(loop, 10);
        ASSERT_TRUE(form);
        for (const vxGraphics &edge :
             FreeMeshData::rowEdgesOf(form) + FreeMeshData::columnEdgesOf(form))
            EXPECT_EQ(edge.as<CurveData>()->nodeCount(), 2);
        QPainterPath centre;
        centre.moveTo(loop.first());
        for (const QPointF &p : loop)
            centre.lineTo(p);
        const QRectF bounds = form.as<GraphicsBaseData>()->boundingRect();
        EXPECT_NEAR(bounds.left(), 40 - 10 - 10, 3); // extended by a width, outline width + 10
        EXPECT_NEAR(bounds.bottom(), 100 + 10, 3);
        form.as<GraphicsBaseData>()->dispose();
    }
}

TEST(MaskBrush, TheDrawnCursorIsAsWideAsTheBrushAndMarksTheMode)
{
    BrushCanvas c;
    // No system pointer: the cursor is drawn.
    EXPECT_EQ(c.canvas->cursor().pixmap().size(), QSize(1, 1));
    const QPointF centre(100, 75);
    for (double zoom : {2.0, 3.0}) {
        c.canvas->setViewTransform(QTransform(zoom, 0, 0, zoom, 20, 20));
        c.move(c.at(centre));
        QCoreApplication::processEvents();
        const QImage frame = c.canvas.grab(QStringLiteral("brush-cursor-%1").arg(zoom));
        const double ratio = c.canvas->devicePixelRatioF();
        const QPointF middle = c.canvas->viewTransform().map(centre) * ratio;
        // Red ring at half the brush width times the zoom, nothing red inside.
        auto redNear = [&](const QPointF &p) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QColor colour = frame.pixelColor(p.toPoint() + QPoint(dx, dy));
                    if (colour.red() > 150 && colour.green() < 100 && colour.blue() < 100)
                        return true;
                }
            return false;
        };
        const double r = 5 * zoom * ratio;
        EXPECT_TRUE(redNear(middle + QPointF(r, 0))) << zoom;
        EXPECT_TRUE(redNear(middle + QPointF(0, -r))) << zoom;
        EXPECT_FALSE(redNear(middle + QPointF(r / 2, 0))) << zoom;
        EXPECT_FALSE(redNear(middle + QPointF(r + 4 * ratio, 0))) << zoom;
    }
}

TEST(MaskBrush, TheCursorMarksFollowTheKeys)
{
    BrushCanvas c;
    c.selectedWhiteForm(QRectF(10, 10, 180, 120));
    const QPointF centre(100, 75);
    // The mark sits at the circle's bounding-box corner (x + w, y).
    const struct
    {
        Qt::KeyboardModifiers keys;
        QRgb colour; // pen of the cursor
        bool plusArm;  // a vertical arm of the plus sign
        bool minus;    // horizontal arms
    } rows[] = {{Qt::ShiftModifier, qRgb(255, 0, 0), true, true},
                {Qt::AltModifier, qRgb(0, 0, 255), false, true},
                {{}, qRgb(255, 0, 0), false, false}};
    c.move(c.at(centre + QPointF(1, 1)));
    c.move(c.at(centre));
    for (const auto &row : rows) {
        // The keys as real key presses: the tool redraws its cursor on them.
        const Qt::Key key = row.keys & Qt::ShiftModifier ? Qt::Key_Shift
                            : row.keys & Qt::AltModifier ? Qt::Key_Alt
                                                         : Qt::Key_unknown;
        if (key != Qt::Key_unknown)
            QTest::keyPress(c.window(), key, row.keys);
        QCoreApplication::processEvents();
        const QImage frame = c.canvas.grab();
        const double ratio = c.canvas->devicePixelRatioF();
        const QPointF corner = c.canvas->viewTransform().map(centre + QPointF(5, -5)) * ratio;
        auto near = [&](const QPointF &p) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QColor colour = frame.pixelColor(p.toPoint() + QPoint(dx, dy));
                    const QColor want = QColor::fromRgb(row.colour);
                    if (std::abs(colour.red() - want.red()) < 90 &&
                        std::abs(colour.blue() - want.blue()) < 90 && colour.green() < 100 &&
                        (colour.red() > 150 || colour.blue() > 150))
                        return true;
                }
            return false;
        };
        SCOPED_TRACE(int(row.keys));
        // 3 pixels out from the corner: the mark's arm ends there.
        EXPECT_EQ(near(corner + QPointF(2.5 * ratio, 0)), row.minus);
        EXPECT_EQ(near(corner + QPointF(0, -2.5 * ratio)), row.plusArm);
        if (key != Qt::Key_unknown)
            QTest::keyRelease(c.window(), key, {});
    }
}

TEST(MaskBrush, AToolReplacedMidDragTakesItsControlsAway)
{
    BrushCanvas c;
    const vxGraphics tool = c.canvas->activeTool();
    c.press(c.at(QPointF(40, 60)));
    c.move(c.at(QPointF(60, 60)));
    c.move(c.at(QPointF(80, 60)));
    ASSERT_TRUE(c.canvas->isControl(c.brush()->previewGroup()));
    c.canvas->setToolByType(AbstractToolData::SelectionTool);
    auto *brush = MaskToolData::of(tool);
    EXPECT_FALSE(c.canvas->isControl(brush->previewGroup()));
    EXPECT_FALSE(c.canvas->isControl(brush->cursorGroup()));
    c.release(c.at(QPointF(80, 60)));
}

// Hostile input: long drags, far positions, forms without a picture, tiny pictures.
TEST(MaskBrush, HostileInputIsBoundedOrRefused)
{
    {
        // 100,000 moves and positions far off the page, handed to the tool as the canvas hands
        // them: the stroke stays within the page and holds no more points than the band needs.
        BrushCanvas c;
        MaskToolData *tool = c.brush();
        vCanvasEvent event;
        auto at = [&event](const QPointF &p) { event.advance(p, p, p); };
        at(QPointF(40, 60));
        at(QPointF(40, 60));
        event.setButtons(Qt::LeftButton, Qt::LeftButton);
        ASSERT_TRUE(tool->acceptsDrag(event));
        tool->dragStarted(event);
        for (int i = 0; i < 100000; ++i) {
            const double t = i * 0.01;
            at(i == 5000 ? QPointF(1e12, -1e12) : QPointF(100 + 60 * std::cos(t), 70 + 40 * std::sin(t)));
            tool->dragMoved(event);
        }
        EXPECT_LT(tool->strokePointCount(), 20000);
        tool->dragFinished(event);
        ASSERT_EQ(c.forms().size(), 1);
        const QRectF bounds = InputCanvas::boundsOf(c.forms().first());
        const QRectF page = InputCanvas::boundsOf(DocumentData::docPict(c.document));
        EXPECT_TRUE(page.adjusted(-12, -12, 12, 12).contains(bounds));
    }
    {
        // A selected form whose picture has no pixels: nothing is painted or pushed.
        BrushCanvas c;
        const vxGraphics form = c.addMesh(QRectF(10, 10, 100, 100));
        FreeMeshData::fromHandle(form)->setSourcePicture(PictData::create(QImage(), 1.0, 1.0));
        c.canvas->selectObjects({form}, true);
        c.drag(c.at(QPointF(40, 60)), c.at(QPointF(90, 60)), Qt::ShiftModifier);
        EXPECT_EQ(c.stack()->count(), 0);
        EXPECT_FALSE(c.canvas->isControl(c.brush()->previewGroup()));
    }
    {
        // A 1 x 1 picture: the stroke is painted into its one pixel, the map stays 1 x 1.
        BrushCanvas c;
        const vxGraphics form = c.addMesh(QRectF(10, 10, 100, 100));
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(Qt::gray);
        FreeMeshData::fromHandle(form)->setSourcePicture(PictData::create(one, 1.0, 1.0));
        c.canvas->selectObjects({form}, true);
        c.drag(c.at(QPointF(0, 0)), c.at(QPointF(1, 1)), Qt::ShiftModifier);
        EXPECT_EQ(c.stack()->count(), 1);
        const QImage map = StrokesGroupData::fromHandle(form)->maskMap;
        EXPECT_LE(map.width() * map.height(), 1);
    }
    {
        // A 10,000 x 10,000 picture under a white map: the stroke is painted where it was
        // drawn, and the step takes no more memory than one new map of the picture (from what
        // is resident before the drag to the peak after it).
        const qint64 mapBytes = qint64(10000) * 10000 * 4;
        BrushCanvas c;
        const vxGraphics form = c.addMesh(QRectF(0, 0, 100, 100));
        QImage big(10000, 10000, QImage::Format_Grayscale8);
        big.fill(128);
        FreeMeshData::fromHandle(form)->setSourcePicture(PictData::create(big, 100.0, 100.0));
        big = QImage();
        {
            QImage white(10000, 10000, QImage::Format_ARGB32);
            white.fill(Qt::white);
            DocumentGuard::Hold hold;
            StrokesGroupData *g = StrokesGroupData::fromHandle(form);
            g->setMaskMap(white, QRectF(white.rect()));
            g->setMaskEnabled(true);
        }
        c.canvas->selectObjects({form}, true);
        c.canvas->grabFramebuffer();
        ASSERT_TRUE(resetPeakResident());
        const qint64 before = statusBytes("VmRSS:");
        ASSERT_GT(before, 0);
        c.drag(c.at(QPointF(40, 60)), c.at(QPointF(90, 60)), Qt::ShiftModifier);
        const qint64 grown = statusBytes("VmHWM:") - before;
        EXPECT_EQ(c.stack()->count(), 1);
        // A sanitizer's shadow memory multiplies every figure: the bound holds only without one.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        EXPECT_LT(double(grown), 1.25 * double(mapBytes));
#else
        (void)grown;
        (void)mapBytes;
#endif
        const QImage &map = StrokesGroupData::fromHandle(form)->maskMap;
        ASSERT_LE(map.width(), 10000);
        ASSERT_LE(map.height(), 10000);
        const QRectF mapRect = StrokesGroupData::fromHandle(form)->mask_map_rect;
        auto blackAt = [&](const QPointF &point) {
            const QPoint p = (point * 100.0 - mapRect.topLeft()).toPoint();
            return map.rect().contains(p) && qGray(map.pixel(p)) < 128;
        };
        EXPECT_TRUE(blackAt(QPointF(65, 60)));
        EXPECT_TRUE(blackAt(QPointF(41, 60)));
        EXPECT_FALSE(blackAt(QPointF(65, 68)));
        EXPECT_FALSE(blackAt(QPointF(20, 20)));
    }
}
