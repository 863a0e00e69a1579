/*
 * Triggers the mask commands as actions of a shown main window and judges them by what they leave
 * behind: steps on the canvas's undo stack, rendered mask pixels and vector curves. The fixture
 * opens a fresh window, and install() then gives it a document whose forms carry a known mask;
 * forms are selected before a command that works on the selection is triggered. A command that
 * runs a dialog blocks, so its answer is armed beforehand with answerModal. The dialog's labels
 * and range are tested on their own, without a window.
 */
#include "app/MainWindow.h"
#include "app/MaskModifyDialog.h"
#include "canvas/AbstractToolData.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "project/MaskCommands.h"
#include "project/NewProjectWizard.h"
#include "project/vProjectHandler.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/ModalAnswer.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>

// The Mask menu of the real window: Invert, the width commands with their Modify Mask dialog,
// Create Vector, and the mask brush's tool action.

namespace {

struct MaskMenuFixture : ::testing::Test
{
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // Cleared before the window is built, so that settings stored by an earlier run cannot
        // shape it.
        QSettings("tessarin_config", "project_config").clear();
        window = std::make_unique<MainWindow>();
        vProjectAskers askers;
        // Answers the question about unsaved changes without a message box, which would otherwise
        // wait for a user when TearDown closes the window.
        askers.askSaveChanges = [] { return QMessageBox::Discard; };
        vProjectHandler::instance()->setAskers(askers);
        setNewProjectWizardMaker(nullptr);
        window->resize(1000, 760);
        window->show();
        // A fatal failure here makes gtest skip the test body, while TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window->close();
        // The window is destroyed while the fixture still holds the document and model handles.
        window.reset();
        QSettings("tessarin_config", "project_config").clear();
    }

    vGLWidget *canvas() const { return window->findChild<vGLWidget *>(); }
    QUndoStack *stack() const { return canvas()->undoStack(); }
    // The Mask menu's entry, enabled as the window enables it for a selection.
    QAction *maskEntry(const char *name) const
    {
        auto *menu = window->findChild<QMenu *>(QStringLiteral("menuMask_2"));
        // Matches the object name, not the visible text, and looks only at the menu's direct
        // entries. An unknown name gives nullptr.
        for (QAction *action : menu->actions())
            if (action->objectName() == QLatin1String(name))
                return action;
        return nullptr;
    }

    // Forms of the rectangles, each mask on with a black square (picture pixels 20..49).
    QVector<vxGraphics> install(const QVector<QRectF> &rects)
    {
        // The handles come back in the order of the rectangles, so forms.at(0) belongs to the
        // first one. The document and model stay in the fixture's members for the rest of the
        // test.
        document = DocumentData::create(QSizeF(100, 80), 72);
        model = DocumentData::model(document);
        QVector<vxGraphics> forms;
        {
            // This hold ends with the block, before the canvas receives the document.
            DocumentGuard::Hold hold;
            for (const QRectF &rect : rects) {
                const vxGraphics mesh = FreeMeshData::create(rect);
                mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
                model.as<GraphicsBaseData>()->appendChild(mesh);
                forms << mesh;
            }
        }
        canvas()->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
        for (const vxGraphics &form : forms) {
            StrokesGroupData *g = StrokesGroupData::fromHandle(form);
            // The map takes the pixel size of the form's source picture and is laid over all of
            // it, so map pixels and picture pixels coincide.
            const QSize size = PictData::image(StrokesGroupData::sourcePicture(form)).size();
            QImage map(size, QImage::Format_ARGB32);
            map.fill(Qt::white);
            // The temporary painter ends with this statement, so nothing is still painting on the
            // map when it is handed over below.
            QPainter(&map).fillRect(QRect(20, 20, 30, 30), Qt::black);
            DocumentGuard::Hold hold;
            // The mask is set on the group directly rather than through a menu command; the tests
            // count undo steps from zero after this.
            g->setMaskMap(map, QRectF(QPointF(0, 0), size));
            g->setMaskEnabled(true);
        }
        return forms;
    }
    // In picture pixels: the map itself may cover only part of the picture.
    static bool black(const vxGraphics &form, const QPoint &pixel)
    {
        // Grey levels below the middle count as black, so a softened edge still gives a yes or no.
        // The pixel must lie inside the rendered image.
        return qGray(renderMaskImage(form).pixel(pixel)) < 128;
    }

    std::unique_ptr<MainWindow> window;
    vxGraphics document;
    vxGraphics model;
};

} // namespace

TEST(MaskModifyDialog, FormLabelsAndRange)
{
    // The kind given to the constructor selects the label. Kind 7 covers a value outside 0 to 2,
    // for which the label reads TextLabel.
    const struct
    {
        int kind;
        QString label;
    } rows[] = {{0, QStringLiteral("Contract by:")},
                {1, QStringLiteral("Expand by:")},
                {2, QStringLiteral("Width:")},
                {7, QStringLiteral("TextLabel")}};
    for (const auto &row : rows) {
        MaskModifyDialog dialog(row.kind);
        EXPECT_EQ(dialog.size(), QSize(223, 99));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Modify Mask"));
        EXPECT_EQ(dialog.label()->text(), row.label);
        QSpinBox *spin = dialog.findChild<QSpinBox *>(QStringLiteral("modifyEdit"));
        ASSERT_TRUE(spin);
        EXPECT_EQ(spin->suffix(), QStringLiteral(" px"));
        EXPECT_EQ(dialog.value(), 1);
        EXPECT_LE(spin->maximumWidth(), 70);
        // Typed values outside 1..99 do not stay.
        spin->selectAll();
        // The selection makes the typing replace the old value. With a maximum of 99 the spin box
        // refuses the third digit, leaving 25; interpretText then commits the text without a
        // change of focus.
        QTest::keyClicks(spin, QStringLiteral("250"));
        spin->interpretText();
        EXPECT_LE(dialog.value(), 99);
        // setValue clamps to the range, so 0 becomes the minimum, 1.
        spin->setValue(0);
        EXPECT_EQ(dialog.value(), 1);
    }
}

TEST_F(MaskMenuFixture, InvertInvertsEverySelectedFormInAStepEach)
{
    const QVector<vxGraphics> forms = install({QRectF(10, 10, 80, 80), QRectF(120, 10, 80, 80)});
    canvas()->selectObjects({forms.at(0), forms.at(1)}, true);
    // Created after the setup, so it counts only the signals of the command under test.
    QSignalSpy masks(vEnvironment::instance(), SIGNAL(maskChanged()));
    QAction *invert = maskEntry("actionInvert");
    ASSERT_TRUE(invert);
    invert->trigger();
    ASSERT_EQ(stack()->count(), 2);
    EXPECT_EQ(stack()->text(0), QStringLiteral("invert"));
    EXPECT_EQ(stack()->text(1), QStringLiteral("invert"));
    for (const vxGraphics &form : forms)
        EXPECT_FALSE(black(form, QPoint(30, 30)));
    // Two forms give two undo steps but a single change signal for the whole command.
    EXPECT_EQ(masks.count(), 1);
    // The hub's request from the options panel reaches the same command.
    emit vEnvironment::instance()->inverseMaskRequest();
    // Another step for each of the two forms: 2 + 2 = 4. The second inversion brings the black
    // square back.
    EXPECT_EQ(stack()->count(), 4);
    EXPECT_TRUE(black(forms.first(), QPoint(30, 30)));
}

TEST_F(MaskMenuFixture, WidthCommandsAskTheDialogAndPassItsValue)
{
    const QVector<vxGraphics> forms = install({QRectF(10, 10, 80, 80)});
    canvas()->selectObjects({forms.first()}, true);

    // OK at once: 1 pixel.
    auto ok = answerModal<MaskModifyDialog>([](MaskModifyDialog *dialog) {
        EXPECT_EQ(dialog->label()->text(), QStringLiteral("Contract by:"));
        QTest::mouseClick(dialog->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Returns only once the dialog has closed, so the answer must already be armed, and its handle
    // kept, at this point.
    maskEntry("actionContract")->trigger();
    EXPECT_TRUE(ok->answered);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("contract"));
    // Contracting by 1 shrinks the black columns from 20..49 to 21..48: column 20 turns white and
    // 21 stays black. Row 35 is far from the top and bottom edges, so only the left edge decides.
    EXPECT_FALSE(black(forms.first(), QPoint(20, 35)));
    EXPECT_TRUE(black(forms.first(), QPoint(21, 35)));

    // Cancel: nothing.
    auto cancel = answerModal<MaskModifyDialog>([](MaskModifyDialog *dialog) {
        dialog->spinBox()->setValue(9);
        QTest::mouseClick(dialog->buttons()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    maskEntry("actionExpand")->trigger();
    EXPECT_TRUE(cancel->answered);
    EXPECT_EQ(stack()->count(), 1);

    // Border with a typed width: the step reads as the program always wrote it.
    auto border = answerModal<MaskModifyDialog>([](MaskModifyDialog *dialog) {
        EXPECT_EQ(dialog->label()->text(), QStringLiteral("Width:"));
        dialog->spinBox()->setValue(4);
        QTest::mouseClick(dialog->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    maskEntry("actionBorder")->trigger();
    EXPECT_TRUE(border->answered);
    ASSERT_EQ(stack()->count(), 2);
    // Index 1 directly follows the contract step, because the cancelled expansion added none.
    EXPECT_EQ(stack()->text(1), QStringLiteral("boder"));
}

TEST_F(MaskMenuFixture, CreateVectorGivesAnEllipseAndARectangleInsetByATenthAndFourTenths)
{
    const QVector<vxGraphics> forms = install({QRectF(10, 10, 100, 50)});
    canvas()->selectObjects({forms.first()}, true);
    maskEntry("actionAdd_Vector_2")->trigger();
    const StrokesGroupData *g = StrokesGroupData::fromHandle(forms.first());
    ASSERT_TRUE(g->hasCurves());
    const QRectF bounds = g->maskPath().boundingRect();
    // The form spans 10..110 by 10..60. A tenth of its height of 50 is 5, which puts the outer
    // shape at 15..105 by 15..55. The inner rectangle, inset by four tenths or 20, does not affect
    // these bounds.
    EXPECT_NEAR(bounds.left(), 15, 0.5);
    EXPECT_NEAR(bounds.top(), 15, 0.5);
    EXPECT_NEAR(bounds.right(), 105, 0.5);
    EXPECT_NEAR(bounds.bottom(), 55, 0.5);
    EXPECT_TRUE(g->maskPath().contains(QPointF(60, 35)));
    // Inside the bounds but outside the ellipse: with centre (60, 35) and radii 45 and 20,
    // (44/45)² + (19/20)² is about 1.86, more than 1.
    EXPECT_FALSE(g->maskPath().contains(QPointF(16, 16))); // the ellipse leaves the corners
    EXPECT_EQ(stack()->count(), 0); // no step, as the command always did

    // Without a single selected form nothing happens.
    canvas()->unselectAll(true);
    // Counted after the selection is dropped, so an equal count afterwards shows that no shapes
    // were added. A disabled action ignores trigger(), so this also holds if the entry is disabled
    // without a selection.
    const int curves = g->curves().size();
    maskEntry("actionAdd_Vector_2")->trigger();
    EXPECT_EQ(g->curves().size(), curves);
}

TEST_F(MaskMenuFixture, TheMaskPainterActionSelectsTheBrush)
{
    install({QRectF(10, 10, 80, 80)});
    QAction *painter = window->findChild<QAction *>(QStringLiteral("actionMask_Painter"));
    ASSERT_TRUE(painter);
    // trigger() does nothing on a disabled action, so the test enables it itself instead of
    // relying on the window's state.
    painter->setEnabled(true);
    painter->trigger();
    const vxGraphics tool = canvas()->activeTool();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->classId(), quint32(AbstractToolData::MaskBrushTool));
}
