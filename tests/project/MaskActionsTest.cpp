/*
 * Drives the handler's mask operations and edge insertions on a canvas. A test builds a fresh
 * MaskFixture, selects objects or adds a curve control, calls the handler and then judges the
 * result by the undo stack and by what changed in the form: pixels of the rendered mask, or the
 * number of mesh edges. The stack comes from the fixture's canvas, so a new fixture starts the
 * step count again. The last test passes its request straight to recordMaskEdit instead of going
 * through the handler.
 */
#include "FreeCurveTestKind.h"
#include "ProjectFixture.h"

#include "canvas/MaskEditRequest.h"
#include "curves/CurveData.h"
#include "project/MaskActions.h"
#include "project/MaskCommands.h"
#include "strokes/StrokesGroupData.h"

#include <QPainter>
#include <QUndoStack>

// The Mask menu's raster operations and the Insert Edge actions of the handler, on a canvas with
// a handler of its own; the mask tools' requests as steps.

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace MaskActionsTestFile {

namespace {

GraphicsBaseData *baseOf(const vxGraphics &object)
{
    return object.as<GraphicsBaseData>();
}

// A layer with two forms whose masks are on: a black square in a white map each.
struct MaskFixture : HandlerFixture
{
    // Builds the tree first, then installs the document, then paints the masks. The forms stand
    // side by side at x 10 to 90 and 110 to 190, so they do not overlap.
    MaskFixture()
    {
        document = DocumentData::create(QSizeF(100, 80), 72);
        model = DocumentData::model(document);
        layer = LrSectionData::create(QStringLiteral("layer"));
        {
            DocumentGuard::Hold hold;
            baseOf(model)->appendChild(layer);
            for (int i = 0; i < 2; ++i) {
                const vxGraphics form = meshWithLinearTemplates(
                    QRectF(10 + 100 * i, 10, 80, 80), QStringLiteral("form %1").arg(i), 1);
                baseOf(layer)->appendChild(form);
                forms << form;
            }
        }
        install(document);
        for (const vxGraphics &form : forms)
            paintSquare(form, true);
    }

    // The map is the same whatever maskOn is, so a test can switch a mask off and still have a
    // square that an operation could have changed.
    static void paintSquare(const vxGraphics &form, bool maskOn)
    {
        StrokesGroupData *g = StrokesGroupData::fromHandle(form);
        const QSize size = PictData::image(StrokesGroupData::sourcePicture(form)).size();
        QImage map(size, QImage::Format_ARGB32);
        map.fill(Qt::white);
        {
            QPainter painter(&map);
            // Covers pixels 20 to 49 both ways; the pixels probed by the tests are chosen from
            // these limits.
            painter.fillRect(QRect(20, 20, 30, 30), Qt::black);
        }
        DocumentGuard::Hold hold;
        // Same size as the picture and placed at its origin, so map pixels and picture pixels
        // coincide.
        g->setMaskMap(map, QRectF(QPointF(0, 0), size));
        g->setMaskEnabled(maskOn);
    }
    // In picture pixels: the map itself may cover only part of the picture.
    static bool black(const vxGraphics &form, const QPoint &pixel)
    {
        return qGray(renderMaskImage(form).pixel(pixel)) < 128;
    }
    QUndoStack *stack() const { return canvas->undoStack(); }

    vxGraphics document;
    vxGraphics model;
    vxGraphics layer;
    QVector<vxGraphics> forms;
};

} // namespace

TEST(MaskActions, InvertOnALayerInvertsEachFormInAStepOfItsOwn)
{
    MaskFixture f;
    // Selects the layer and not its forms, so the operation has to find the forms beneath it.
    f.canvas->selectObjects({f.layer}, false);
    QSignalSpy renders(vEnvironment::instance(), SIGNAL(startRender()));
    f.handler->maskInvert();
    ASSERT_EQ(f.stack()->count(), 2);
    EXPECT_EQ(f.stack()->text(0), QStringLiteral("invert"));
    EXPECT_EQ(f.stack()->text(1), QStringLiteral("invert"));
    for (const vxGraphics &form : f.forms) {
        // (30, 30) lies inside the square and (5, 5) outside it, so both colours must have
        // swapped.
        EXPECT_FALSE(MaskFixture::black(form, QPoint(30, 30)));
        EXPECT_TRUE(MaskFixture::black(form, QPoint(5, 5)));
    }
    EXPECT_GE(renders.count(), 1);
    f.stack()->undo();
    f.stack()->undo();
    for (const vxGraphics &form : f.forms)
        EXPECT_TRUE(MaskFixture::black(form, QPoint(30, 30)));
}

TEST(MaskActions, NothingSelectedRecordsNothingButAsksForARender)
{
    MaskFixture f;
    f.canvas->unselectAll(false);
    QSignalSpy renders(vEnvironment::instance(), SIGNAL(startRender()));
    f.handler->maskInvert();
    f.handler->maskContract(3);
    EXPECT_EQ(f.stack()->count(), 0);
    // Two calls, two render signals, though neither had a form to change.
    EXPECT_EQ(renders.count(), 2);
}

TEST(MaskActions, WidthOperationsChangeTheMapByTheWidthWithTheirTexts)
{
    // The black square spans 20 to 49 and the width is 5. Contracting moves its left edge from 20
    // to 25, so x = 22 turns white; expanding moves it to 15, so x = 17 turns black; a border
    // keeps a band at the edge, so the centre at 35, about 15 pixels in, turns white.
    const struct
    {
        int mode;
        QString text;
        QPoint pixel; // a pixel whose colour the operation turns
        bool blackAfter;
    } rows[] = {{2, QStringLiteral("contract"), QPoint(22, 35), false},
                {3, QStringLiteral("expand"), QPoint(17, 35), true},
                {4, QStringLiteral("boder"), QPoint(35, 35), false}};
    for (const auto &row : rows) {
        MaskFixture f;
        f.canvas->selectObjects({f.forms.first()}, false);
        // The pixel must start in the other colour, or the check after the operation would prove
        // nothing.
        ASSERT_EQ(MaskFixture::black(f.forms.first(), row.pixel), !row.blackAfter);
        if (row.mode == 2)
            f.handler->maskContract(5);
        else if (row.mode == 3)
            f.handler->maskExpand(5);
        else
            f.handler->maskBorder(5);
        ASSERT_EQ(f.stack()->count(), 1) << row.mode;
        EXPECT_EQ(f.stack()->text(0), row.text);
        EXPECT_EQ(MaskFixture::black(f.forms.first(), row.pixel), row.blackAfter) << row.mode;
        f.stack()->undo();
        EXPECT_EQ(MaskFixture::black(f.forms.first(), row.pixel), !row.blackAfter) << row.mode;
    }
}

TEST(MaskActions, AFormWithItsMaskOffIsLeftAloneWithoutAStep)
{
    for (int mode = 1; mode <= 4; ++mode) {
        MaskFixture f;
        MaskFixture::paintSquare(f.forms.first(), false);
        // QImage shares its pixels until written to, so this keeps the old map even if the form's
        // own is changed.
        const QImage before = StrokesGroupData::fromHandle(f.forms.first())->maskMap;
        auto run = [&] {
            if (mode == 1)
                f.handler->maskInvert();
            else if (mode == 2)
                f.handler->maskContract(5);
            else if (mode == 3)
                f.handler->maskExpand(5);
            else
                f.handler->maskBorder(5);
        };
        // Alone: no step at all.
        f.canvas->selectObjects({f.forms.first()}, false);
        run();
        EXPECT_EQ(f.stack()->count(), 0) << mode;
        // Beside a form whose mask is on: that one's step only.
        f.canvas->selectObjects({f.layer}, false);
        run();
        // The run before added no step, so this one comes from the second form.
        EXPECT_EQ(f.stack()->count(), 1) << mode;
        const StrokesGroupData *g = StrokesGroupData::fromHandle(f.forms.first());
        EXPECT_FALSE(g->mask_enabled) << mode;
        EXPECT_EQ(g->maskMap, before) << mode;
        // (30, 30) is black before; inversion must turn it white on the form whose mask is on.
        if (mode == 1)
            EXPECT_FALSE(MaskFixture::black(f.forms.last(), QPoint(30, 30)));
    }
}

TEST(MaskActions, InsertEdgeActsOnTheCurveUnderTheCurveControl)
{
    FreeCurveTestKind::install();
    // Above and under need a row edge, left and right a column edge. The last two rows pair a side
    // with the wrong kind, where neither a step nor an edge may appear.
    const struct
    {
        int side;
        bool rowEdge; // the control's curve is a row edge (else a column edge)
        QString text; // empty: no step
    } rows[] = {{0, true, QStringLiteral("insert edge above")},
                {1, true, QStringLiteral("insert edge under")},
                {2, false, QStringLiteral("insert edge to left")},
                {3, false, QStringLiteral("insert edge to right")},
                {0, false, QString()},
                {2, true, QString()}};
    for (const auto &row : rows) {
        MaskFixture f;
        const vxGraphics form = f.forms.first();
        const QVector<vxGraphics> edges =
            row.rowEdge ? FreeMeshData::rowEdgesOf(form) : FreeMeshData::columnEdgesOf(form);
        ASSERT_FALSE(edges.isEmpty());
        // Rows and columns are counted together, so an edge added to the wrong list along with the
        // right one would show as well.
        const int before = FreeMeshData::rowEdgesOf(form).size() +
                           FreeMeshData::columnEdgesOf(form).size();
        // Nothing lies above the first row edge or left of the first column edge: the inner
        // side of a border edge is taken.
        const vxGraphics edge = row.side == 0 || row.side == 2 ? edges.last() : edges.first();
        f.canvas->addControl(FreeCurveTestKind::makeControl(f.canvas.get(), edge, QTransform()));
        switch (row.side) {
        case 0: f.handler->insertEdgeAbove(); break;
        case 1: f.handler->insertEdgeUnder(); break;
        case 2: f.handler->insertEdgeLeft(); break;
        default: f.handler->insertEdgeRight(); break;
        }
        const int after = FreeMeshData::rowEdgesOf(form).size() +
                          FreeMeshData::columnEdgesOf(form).size();
        SCOPED_TRACE(row.side);
        if (row.text.isEmpty()) {
            EXPECT_EQ(f.stack()->count(), 0);
            EXPECT_EQ(after, before);
        } else {
            ASSERT_EQ(f.stack()->count(), 1);
            EXPECT_EQ(f.stack()->text(0), row.text);
            EXPECT_EQ(after, before + 1);
        }
        f.canvas->clearControls();
    }
}

TEST(MaskActions, InsertEdgeWithoutACurveControlDoesNothing)
{
    MaskFixture f;
    // A selected form is not enough: the edge comes from the curve control, and none is added
    // here.
    f.canvas->selectObjects({f.forms.first()}, false);
    f.handler->insertEdgeAbove();
    f.handler->insertEdgeRight();
    EXPECT_EQ(f.stack()->count(), 0);
}

TEST(MaskActions, AWrinkleRequestAddsTheCurveToTheFormInOneStep)
{
    MaskFixture f;
    MaskEditRequest request;
    request.kind = MaskEditRequest::VectorCurve;
    request.text = QStringLiteral("Add wrinckle");
    request.curve = CurveData::fromPoints({{20, 20}, {40, 30}, {60, 20}}, false, Qt::green,
                                          Qt::transparent);
    request.mode = 10;
    request.section = f.layer;
    request.form = f.forms.first();
    recordMaskEdit(request, f.canvas.get());
    ASSERT_TRUE(request.pushed);
    ASSERT_EQ(f.stack()->count(), 1);
    EXPECT_EQ(f.stack()->text(0), QStringLiteral("add wrinckle"));

    // Without a form there is nothing to add the wrinkle to.
    MaskEditRequest none = request;
    none.form.reset();
    // The copy still has pushed set from the first call, so a false result shows that this call
    // writes it.
    recordMaskEdit(none, f.canvas.get());
    EXPECT_FALSE(none.pushed);
    EXPECT_EQ(f.stack()->count(), 1);
}

} // namespace MaskActionsTestFile
