// The widget property controls edited with real input while the render thread is inside a pass
// over the very templates they hold: every edit breaks the pass off before it writes, and the
// pass that follows renders what was written. Run under ThreadSanitizer as well, where an edit
// written beside a pass that reads it is reported.
#include "panels/ColorControl.h"
#include "panels/LineAdvancedControl.h"
#include "panels/LineControl.h"
#include "panels/LineStyleControl.h"
#include "panels/ThicknessAdvancedControl.h"

#include "WidgetControlsSupport.h"

#include "model/DocumentGuard.h"
#include "strokes/vStrokesProcessor.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/PassGate.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>

#include <atomic>
#include <functional>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace EditsDuringAPassTestFile {

namespace {

void choose(QComboBox *box, int index)
{
    box->setFocus();
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

} // namespace

TEST(WidgetControlsDuringAPass, EveryEditBreaksThePassOffAndTheNextPassRendersIt)
{
    Gate gate;
    RecordingCanvas recording;
    // The held template is the mesh's first child: children render last first, so the pass has
    // read the edited templates before it waits.
    auto *held = new PassHoldingLinear;
    held->gate = &gate;
    held->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 3.0);
    const vxGraphics mesh = FreeMeshData::create(QRectF(8, 8, 48, 24));
    mesh.as<StrokesGroupData>()->setSourcePicture(gradientPicture(64, 48, 0));
    base(mesh)->appendChild(vxGraphics(static_cast<StrokesTemplateData *>(held)));
    QList<vxGraphics> edited;
    for (int i = 0; i < 2; ++i) {
        edited << linearTemplate(3.0 + i, 30.0 * i);
        templ(edited.last())->uplimit = 127;
        templ(edited.last())->downlimit = 227;
        base(mesh)->appendChild(edited.last());
    }
    base(recording.canvas.model())->appendChild(mesh);
    recording.canvas->validateObjects();

    LineAdvancedControl continuity;
    ThicknessAdvancedControl thickness;
    LineStyleControl style;
    ColorControl colour;
    const auto holdEdited = [&edited](auto &control, const QSize &size) {
        for (const vxGraphics &t : edited)
            control.addObject(t);
        showWindow(&control, size);
    };
    holdEdited(continuity, QSize(320, 28));
    holdEdited(thickness, QSize(320, 26));
    holdEdited(style, QSize(320, 28));
    holdEdited(colour, QSize(260, 29));

    vStrokesProcessor processor;
    processor.start();

    struct Edit
    {
        const char *what;
        std::function<void()> input;
        std::function<bool(const StrokesTemplateData *)> written;
    };
    QWidget *scale = continuity.lineControl->scaleWidget;
    const Edit edits[] = {
        {"continuity handle dragged", [&] { dragBy(continuity.lineControl->upButton, 30); },
         [](const StrokesTemplateData *t) { return t->uplimit < 127; }},
        {"continuity scale clicked",
         [&] {
             QTest::mouseClick(
                 scale->window()->windowHandle(), Qt::LeftButton, {},
                 inWindow(scale, QPoint(scale->width() * 4 / 5, scale->height() / 2)));
         },
         [](const StrokesTemplateData *t) { return t->invert_cont; }},
        {"thickness typed",
         [&] {
             thickness.thicknessEdit->setFocus();
             thickness.thicknessEdit->selectAll();
             QTest::keyClicks(thickness.thicknessEdit, QStringLiteral("1.5"));
             QTest::keyClick(thickness.thicknessEdit, Qt::Key_Return);
         },
         [](const StrokesTemplateData *t) { return t->multiplier == 1.5; }},
        {"line cup chosen", [&] { choose(style.curveCup, 1); },
         [](const StrokesTemplateData *t) { return t->curve_cup == 1; }},
        {"colour mode chosen", [&] { choose(colour.colorMode, 2); },
         [](const StrokesTemplateData *t) { return t->color_mode == 2; }},
    };
    for (const Edit &edit : edits) {
        processor.onStartRendering(false);
        gate.waitReached();
        const int broken = held->brokenOff.load();
        edit.input();
        EXPECT_GT(held->brokenOff.load(), broken) << edit.what << ": the pass broke off first";
        for (const vxGraphics &t : edited)
            EXPECT_TRUE(edit.written(templ(t))) << edit.what;
    }

    // Let the pass through: it renders the edited templates, whose values all stayed.
    const int passes = processor.passesDone();
    gate.openGate();
    processor.onStartRendering(false);
    QElapsedTimer waited;
    waited.start();
    while (processor.passesDone() == passes && waited.elapsed() < 60000)
        QTest::qWait(10);
    ASSERT_GT(processor.passesDone(), passes);
    // The pass's flags are read as the GUI thread reads the tree: under the guard.
    DocumentGuard::Hold hold(DocumentGuard::Read);
    for (const vxGraphics &t : edited) {
        EXPECT_FALSE(templ(t)->needsRender());
        for (const Edit &edit : edits)
            EXPECT_TRUE(edit.written(templ(t))) << edit.what;
    }
    held->gate = nullptr;
}

} // namespace EditsDuringAPassTestFile
