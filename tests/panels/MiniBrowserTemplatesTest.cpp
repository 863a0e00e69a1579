// The preset mini-browser in a window of its own over a canvas holding a document of three
// strokes groups, driven by clicks.
#include "panels/MiniBrowserTemplates.h"

#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsFrame.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A canvas with a document of three captioned groups, each with one template, and the browser over
// it. objects[i] belongs to the i-th button until something is deleted; after that the handles
// keep their places while the buttons move up.
struct BrowserScene
{
    BrowserScene() : canvas(std::make_unique<vGLWidget>(nullptr, 0))
    {
        document = DocumentData::create(QSizeF(100, 80), 72);
        const vxGraphics model = DocumentData::model(document);
        for (const char *caption : {"first", "second", "third"}) {
            const vxGraphics mesh = FreeMeshData::create(QRectF(10, 10, 40, 30));
            mesh->caption = QString::fromLatin1(caption);
            mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
            model.as<GraphicsBaseData>()->appendChild(mesh);
            objects << mesh;
        }
        // The document is set before the browser is built, so that the browser finds the three
        // groups already there.
        canvas->setDocument(document);
        browser = std::make_unique<MiniBrowserTemplates>(canvas.get());
        browser->resize(520, 110);
        browser->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
    }
    ~BrowserScene()
    {
        // The browser was given a plain pointer to the canvas, so it has to go first. The canvas
        // is handed an empty document at the end, while it is still alive.
        browser.reset();
        // The canvas's history frees the trees it deleted only when nothing else names them.
        objects.clear();
        document.reset();
        canvas->setDocument(vxGraphics());
    }
    // Reads the row anew each time because deleting changes it. The add and remove buttons are not
    // checkable and drop out, and so does the spacer, whose widget() is null.
    QList<QPushButton *> objectButtons()
    {
        QList<QPushButton *> buttons;
        QLayout *row = browser->findChild<QWidget *>("buttonRow")->layout();
        for (int i = 0; i < row->count(); ++i) {
            auto *b = qobject_cast<QPushButton *>(row->itemAt(i)->widget());
            if (b && b->isCheckable())
                buttons << b;
        }
        return buttons;
    }
    void check(int i)
    {
        QTest::mouseClick(objectButtons().at(i), Qt::LeftButton);
        // Calls the slot directly, so the buttons are up to date when the test looks at them.
        browser->_selection_changed(vxGraphics(), true);
    }
    // Gives the flags of all objects in order, so that one comparison also catches an object
    // selected by mistake.
    QVector<bool> selectedFlags() const
    {
        QVector<bool> flags;
        for (const vxGraphics &o : objects)
            flags << o->selected;
        return flags;
    }

    std::unique_ptr<vGLWidget> canvas;
    vxGraphics document;
    QVector<vxGraphics> objects;
    std::unique_ptr<MiniBrowserTemplates> browser;
};

} // namespace

TEST(MiniBrowserTemplates, ThreeObjectsGiveThreeButtonsThenAddRemoveAndSpacer)
{
    BrowserScene scene;
    QLayout *row = scene.browser->findChild<QWidget *>("buttonRow")->layout();
    // Three object buttons, add, remove and the spacer. The test stops on another count because
    // the fixed positions below would then be wrong.
    ASSERT_EQ(row->count(), 6);
    for (int i = 0; i < 3; ++i) {
        auto *b = qobject_cast<QPushButton *>(row->itemAt(i)->widget());
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isCheckable());
        EXPECT_EQ(b->size(), QSize(70, 70));
        EXPECT_EQ(b->toolTip(), QStringLiteral("null")); // no preset linked
    }
    EXPECT_EQ(row->itemAt(3)->widget(), scene.browser->addButton());
    EXPECT_EQ(row->itemAt(4)->widget(), scene.browser->removeButton());
    EXPECT_NE(row->itemAt(5)->spacerItem(), nullptr);
    // Remove is offered only while something is selected.
    EXPECT_FALSE(scene.browser->removeButton()->isVisible());
}

TEST(MiniBrowserTemplates, CheckingAButtonSelectsOnlyThatObjectAndItsTemplates)
{
    BrowserScene scene;
    scene.check(1);
    EXPECT_EQ(scene.selectedFlags(), QVector<bool>({false, true, false}));
    // The template is the group's only child, and it has to be selected along with the group.
    const vxGraphics templ = scene.objects[1].as<GraphicsGroupData>()->childList().first();
    EXPECT_TRUE(templ->selected);
    EXPECT_TRUE(scene.browser->removeButton()->isVisible());
    // A second choice replaces the first one: the old object loses its selection and its button
    // loses the check.
    scene.check(2);
    EXPECT_EQ(scene.selectedFlags(), QVector<bool>({false, false, true}));
    EXPECT_EQ(scene.objectButtons().at(1)->isChecked(), false);
    EXPECT_EQ(scene.objectButtons().at(2)->isChecked(), true);
}

TEST(MiniBrowserTemplates, DeletingPushesOneNamedStepAndNothingWhenNothingIsSelected)
{
    BrowserScene scene;
    QUndoStack *history = scene.canvas->undoStack();
    // Steps are counted from here, so it does not matter whether building the scene left some in
    // the history.
    const int before = history->count();
    // Nothing selected: no step.
    scene.browser->_remove_button_clicked();
    EXPECT_EQ(history->count(), before);

    scene.check(0);
    QTest::mouseClick(scene.browser->removeButton(), Qt::LeftButton);
    ASSERT_EQ(history->count(), before + 1);
    // A single deleted object is named by its caption; two or more share the general text checked
    // further down.
    EXPECT_EQ(history->text(history->count() - 1), QStringLiteral("delete 'first'"));
    EXPECT_EQ(scene.objectButtons().size(), 2);

    // Selected through the canvas, because a click on an object's button leaves only that object
    // selected. Indices 1 and 2 still name the second and third group, although the first is
    // deleted.
    scene.canvas->setSelected(scene.objects[1], true, false);
    scene.canvas->setSelected(scene.objects[2], true, false);
    scene.browser->_selection_changed(vxGraphics(), true);
    QTest::mouseClick(scene.browser->removeButton(), Qt::LeftButton);
    // Both objects go in one step, so the count rises by one and not by two.
    ASSERT_EQ(history->count(), before + 2);
    EXPECT_EQ(history->text(history->count() - 1), QStringLiteral("delete selected"));
    EXPECT_TRUE(scene.objectButtons().isEmpty());
}

// Deleting a group whose mask covers the others renders the rest again; a transparent mask does
// not.
TEST(MiniBrowserTemplates, DeletingAnOpaqueMaskedGroupRendersTheRestAgain)
{
    for (const bool transparent : {false, true}) {
        // A new scene for each run, so that the delete and the flags of one run cannot affect the
        // other.
        BrowserScene scene;
        StrokesGroupData *masked = StrokesGroupData::fromHandle(scene.objects[0]);
        masked->mask_enabled = true;
        masked->is_transparent = transparent;
        for (const vxGraphics &o : scene.objects) {
            for (const vxGraphics &t : o.as<GraphicsGroupData>()->childList()) {
                auto *templ = StrokesTemplateData::fromHandle(t);
                // Clears what creating the templates left dirty. Otherwise needsRender() below
                // could be true without the delete having caused it.
                templ->baseDirty = templ->basreliefDirty = templ->continuityDirty = false;
                templ->thicknessDirty = templ->colorDirty = false;
            }
        }
        // The spy starts before the selection, so the expected zero for the transparent mask also
        // covers the click that selects the group.
        QSignalSpy renders(vEnvironment::instance(), SIGNAL(startRender()));
        scene.check(0);
        QTest::mouseClick(scene.browser->removeButton(), Qt::LeftButton);
        const StrokesGroupData *rest = StrokesGroupData::fromHandle(scene.objects[1]);
        // The delete itself may mark what it uncovers; only the opaque mask asks for all.
        if (!transparent) {
            EXPECT_TRUE(rest->needsRender());
        }
        // This flag belongs to the group and is not cleared above, so the transparent run also
        // relies on a new group starting with it unset.
        EXPECT_EQ(rest->maskDirty, !transparent) << transparent;
        EXPECT_EQ(renders.size(), transparent ? 0 : 1) << transparent;
    }
}

// A picked preset enables the browser again and changes nothing in the document.
TEST(MiniBrowserTemplates, APickedPresetLeavesTheBrowserUsable)
{
    BrowserScene scene;
    QTest::mouseClick(scene.browser->addButton(), Qt::LeftButton);
    EXPECT_FALSE(scene.browser->isEnabled());
    // Asked for after the click that opens it. The test stops if there is none, as the signals
    // below are sent from it.
    PresetsFrame *chooser = scene.browser->presetChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    const int children = DocumentData::model(scene.document).as<GraphicsGroupData>()->childCount();
    // The test emits the chooser's own signal in place of a click on a preset. The child count
    // taken just before shows that no object is added.
    emit chooser->presetSelected(PresetTemplateData::create());
    EXPECT_TRUE(scene.browser->isEnabled());
    EXPECT_EQ(DocumentData::model(scene.document).as<GraphicsGroupData>()->childCount(),
              children);
    // Cancelling does the same.
    QTest::mouseClick(scene.browser->addButton(), Qt::LeftButton);
    // Uses the pointer from the first opening again, so the browser has to keep the same chooser
    // from one opening to the next.
    emit chooser->presetCanceled();
    EXPECT_TRUE(scene.browser->isEnabled());
}
