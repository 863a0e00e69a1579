// The tree-view layers panel in a window of its own beside the real main window: clicks on the
// tree's viewport at the rows' centres, its buttons, the chooser popup and the history.
#include "LayerPanelsSupport.h"

#include "model/ClassIds.h"
#include "model/TLayerData.h"
#include "panels/TemplatesList.h"
#include "panels/vLayersForm.h"
#include "panels/vProjectTreeModel.h"
#include "tests/support/TestArtifacts.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTreeView>

namespace {

// The tests act on one side and read the other: click() and the buttons work on the panel,
// select() on the canvas, and canvasSelection() and treeSelection() report what each side then
// holds.
struct LayersForm : LayerPanelWindow
{
    void SetUp() override
    {
        LayerPanelWindow::SetUp();
        // A fatal failure in the base SetUp() ends only that function, so without this check the
        // form would be built on a window that is not ready.
        if (HasFatalFailure())
            return;
        form = std::make_unique<vLayersForm>(canvas());
        form->setWindowTitle(QStringLiteral("Layers"));
        form->resize(420, 520);
        form->move(1040, 20);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        // The form was built on the window's canvas, so it goes while the window still exists.
        // Left to the unique_ptr's own destructor, it would outlive the base TearDown().
        form.reset();
        LayerPanelWindow::TearDown();
    }

    QTreeView *tree() const { return form->treeView; }
    // The index is looked up anew on each call, because one kept from before the tree was read
    // again would be stale. An object without a row gives an invalid index, whatever the column.
    QModelIndex rowOf(const vxGraphics &object, int column = 0) const
    {
        const QModelIndex at = form->treeModel()->indexOfObject(object);
        return at.isValid() ? at.sibling(at.row(), column) : at;
    }
    // Opens the rows down to the object, then clicks at the centre of its cell.
    void click(const vxGraphics &object, int column = 0, Qt::KeyboardModifiers keys = {})
    {
        const QModelIndex at = rowOf(object, column);
        // A failed ASSERT here leaves only click(); the calling test runs on, and its own checks
        // then fail as well.
        ASSERT_TRUE(at.isValid()) << GraphicsData::captionOf(object).toStdString();
        // A row under a collapsed parent has an empty visualRect(), so every ancestor is opened
        // first.
        for (QModelIndex p = at.parent(); p.isValid(); p = p.parent())
            tree()->expand(p);
        // Scrolling comes before visualRect(), since the rectangle is in viewport coordinates and
        // shifts with the scroll position.
        tree()->scrollTo(at);
        const QRect cell = tree()->visualRect(at);
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, keys, cell.center());
    }
    // The children keep the group's order, so comparing with a list checks order and duplicates as
    // well as membership.
    QList<vxGraphics> canvasSelection() const
    {
        QList<vxGraphics> list;
        for (const vxGraphics &o : groupOf(canvas()->selectionGroup(false))->childList())
            list << o;
        return list;
    }
    // There is one entry for each selected index, not for each row: an object selected through
    // four cells is listed four times. A test that expects a single entry therefore also checks
    // that the form selects one cell when it copies a selection into the tree.
    QList<vxGraphics> treeSelection() const
    {
        QList<vxGraphics> list;
        for (const QModelIndex &i : tree()->selectionModel()->selectedIndexes())
            list << vProjectTreeModel::nodeOf(i)->object();
        return list;
    }
    // Enabled buttons, in the panel's order, as letters: S(ection) T(emplate) R(emove) B(ack)
    // D(own) U(p) F(ront).
    QString enabledButtons() const
    {
        QString s;
        // The letters come out in the order of this list, so an expected string has to follow it:
        // "TRUF", not "TRFU".
        const QList<QPair<QPushButton *, QChar>> buttons = {
            {form->createSection, 'S'}, {form->createTemplate, 'T'}, {form->removeObject, 'R'},
            {form->sendToBack, 'B'},    {form->oneDown, 'D'},        {form->oneUp, 'U'},
            {form->sendToFront, 'F'}};
        for (const auto &b : buttons) {
            if (b.first->isEnabled())
                s += b.second;
        }
        return s;
    }

    std::unique_ptr<vLayersForm> form;
};

} // namespace

// Rows run against the child order, row = count - 1 - index. Of the root's three children,
// "nested" (index 2) is row 0 and "mesh" (index 0) is row 2; among the four templates t3 is row 0.
TEST_F(LayersForm, ShowsTheTreeLastChildFirstWithTemplatesAsLeaves)
{
    // The top row is the root section itself, not its first child, and it is open from the start.
    const QModelIndex top = tree()->model()->index(0, 0);
    EXPECT_EQ(vProjectTreeModel::nodeOf(top)->object(), model);
    EXPECT_TRUE(tree()->isExpanded(top));
    ASSERT_EQ(tree()->model()->rowCount(top), 3);
    EXPECT_EQ(top.model()->index(0, 0, top).data().toString(), QStringLiteral("nested"));
    EXPECT_EQ(top.model()->index(2, 0, top).data().toString(), QStringLiteral("mesh"));
    const QModelIndex meshRow = rowOf(mesh);
    EXPECT_EQ(tree()->model()->index(0, 0, meshRow).data().toString(), QStringLiteral("t3"));
    EXPECT_EQ(tree()->model()->rowCount(rowOf(templates[0])), 0);
}

TEST_F(LayersForm, AClickSelectsItsObjectOnceAlsoThroughTwoColumns)
{
    // The tree selects whole rows: one click selects the object through all four columns.
    click(mesh);
    EXPECT_EQ(tree()->selectionModel()->selectedIndexes().size(), 4);
    EXPECT_EQ(canvasSelection(), QList<vxGraphics>{mesh});
    // This click lands in another cell of a row that is already selected; the canvas must still
    // hold the mesh once.
    click(mesh, vProjectTreeModel::ActiveColumn);
    EXPECT_EQ(canvasSelection(), QList<vxGraphics>{mesh});
    EXPECT_TRUE(mesh->selected);

    // Control adds to the selection, and the new object comes after the one selected earlier.
    click(templates[1], 0, Qt::ControlModifier);
    EXPECT_EQ(canvasSelection(), (QList<vxGraphics>{mesh, templates[1]}));

    // A plain click replaces both, and the object that drops out must lose its selected flag too.
    click(templates[1]);
    EXPECT_EQ(canvasSelection(), QList<vxGraphics>{templates[1]});
    EXPECT_FALSE(mesh->selected);
}

// A component (type code 0x502, no document object) shown in the tree is selected like any
// other row: the announced selection is always a group, holding it.
TEST_F(LayersForm, AComponentRowIsAnnouncedInsideTheSelectionGroup)
{
    // The class overrides just the class id, so the selection code has nothing but the type code
    // to tell it from other objects.
    struct Component : GraphicsBaseData
    {
        quint32 classId() const override { return ClassIds::Component; }
    };
    const vxGraphics component(new Component);
    component->caption = QStringLiteral("component");
    {
        DocumentGuard::Hold hold;
        baseOf(nested)->appendChild(component);
    }
    // The child was appended straight to the tree, without a step in the history, so the form is
    // told to read the tree anew before the click looks for the row.
    form->invalidateModel();
    QList<vxGraphics> announced;
    // The lambda holds a reference to the local list, and the environment object is shared beyond
    // this test, so the connection is cut right after the click.
    const auto link = QObject::connect(vEnvironment::instance(),
                                       &vEnvironment::selectionGroupChanged,
                                       [&](const vxGraphics &group) { announced << group; });
    click(component);
    QObject::disconnect(link);
    // last() on an empty list is undefined, hence a fatal check.
    ASSERT_FALSE(announced.isEmpty());
    const vxGraphics group = announced.last();
    ASSERT_NE(groupOf(group), nullptr);
    EXPECT_EQ(groupOf(group)->childList(), QVector<vxGraphics>{component});
    EXPECT_TRUE(component->selected);
    {
        // The component is taken out again, so "nested" is back as install() built it before the
        // window is torn down.
        DocumentGuard::Hold hold;
        baseOf(nested)->removeChild(component);
    }
}

// Each column is clicked twice where it toggles, so both directions are checked and the object
// ends in the state it started in.
TEST_F(LayersForm, ColumnsToggleVisibilityLockAndTheActiveLayer)
{
    click(strokes, vProjectTreeModel::VisibleColumn);
    EXPECT_FALSE(strokes->visible);
    click(strokes, vProjectTreeModel::VisibleColumn);
    EXPECT_TRUE(strokes->visible);

    click(templates[2], vProjectTreeModel::LockColumn);
    EXPECT_TRUE(templates[2]->isLocked());
    click(templates[2], vProjectTreeModel::LockColumn);
    EXPECT_FALSE(templates[2]->isLocked());

    click(nested, vProjectTreeModel::ActiveColumn);
    EXPECT_TRUE(TLayerData::isActive(nested));
    // A mesh is no section: its column 1 changes no layer.
    click(mesh, vProjectTreeModel::ActiveColumn);
    EXPECT_FALSE(TLayerData::isActive(mesh));
}

TEST_F(LayersForm, ACanvasSelectionShowsInTheTreeWithItsParentsOpened)
{
    const vxGraphics deep = baseOf(inner)->childAt(0);
    // The section must start closed, or the later check that it was opened would prove nothing.
    ASSERT_FALSE(tree()->isExpanded(rowOf(nested)));
    select({deep});
    EXPECT_EQ(treeSelection(), QList<vxGraphics>{deep});
    EXPECT_TRUE(tree()->isExpanded(rowOf(nested)));
    EXPECT_TRUE(tree()->isExpanded(rowOf(inner)));
    // The form's copy did not echo back onto the canvas.
    EXPECT_EQ(canvasSelection(), QList<vxGraphics>{deep});

    select({templates[0], strokes});
    // The order of the selected indexes is not relied on here, only their number and one member.
    EXPECT_EQ(treeSelection().size(), 2);
    EXPECT_TRUE(treeSelection().contains(strokes));
}

// The first child is at the back, so t0 can only go up or to the front, and t3 only down or to the
// back. The strokes group is the middle one of three children and can move all four ways, but no
// template can be added from it.
TEST_F(LayersForm, ButtonsFollowTheTreeSelection)
{
    click(templates[1]);
    click(templates[2], 0, Qt::ControlModifier);
    EXPECT_EQ(enabledButtons(), QStringLiteral("R")) << "two rows";
    click(templates[0]);
    EXPECT_EQ(enabledButtons(), QStringLiteral("TRUF")) << "first child";
    click(templates[3]);
    EXPECT_EQ(enabledButtons(), QStringLiteral("TRBD")) << "last child";
    click(model);
    EXPECT_FALSE(form->removeObject->isEnabled()) << "root";
    click(strokes);
    EXPECT_EQ(enabledButtons(), QStringLiteral("RBDUF")) << "plain strokes group";
    // The field is set directly, which announces nothing. The click that follows changes the
    // selection, and the buttons are compared after that.
    mesh->visible = false;
    click(templates[2]);
    EXPECT_EQ(enabledButtons(), QStringLiteral("R")) << "below a hidden mesh";
    mesh->visible = true;
}

TEST_F(LayersForm, MoveButtonsMakeTheWindowsReorderSteps)
{
    click(templates[2]);
    QTest::mouseClick(form->oneDown, Qt::LeftButton);
    EXPECT_EQ(indexIn(mesh, templates[2]), 1);
    EXPECT_EQ(topText(), QStringLiteral("move down"));
    // The tree was read anew and still shows the moved template selected.
    EXPECT_EQ(treeSelection(), QList<vxGraphics>{templates[2]});
    // Child index 1 of four is row 4 - 1 - 1 = 2, so moving down the child order moves the row
    // down the tree.
    EXPECT_EQ(rowOf(templates[2]).row(), 2);

    QTest::mouseClick(form->oneUp, Qt::LeftButton);
    EXPECT_EQ(indexIn(mesh, templates[2]), 2);
    QTest::mouseClick(form->oneUp, Qt::LeftButton);
    EXPECT_EQ(indexIn(mesh, templates[2]), 3);
    EXPECT_EQ(topText(), QStringLiteral("move up"));
    QTest::mouseClick(form->sendToBack, Qt::LeftButton);
    EXPECT_EQ(indexIn(mesh, templates[2]), 0);
    EXPECT_EQ(topText(), QStringLiteral("send to back"));
    QTest::mouseClick(form->sendToFront, Qt::LeftButton);
    EXPECT_EQ(indexIn(mesh, templates[2]), 3);
    EXPECT_EQ(topText(), QStringLiteral("send to front"));
    // One undo takes back the last move alone, from 3 to 0, where "send to back" had put the
    // template.
    canvas()->undo();
    EXPECT_EQ(indexIn(mesh, templates[2]), 0);
}

TEST_F(LayersForm, TheChooserAddsATemplateBelowTheSelectedOne)
{
    click(templates[2]);
    QTest::mouseClick(form->createTemplate, Qt::LeftButton);
    QWidget *popup = form->chooserPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    EXPECT_TRUE(popup->isWindow());
    EXPECT_EQ(popup->size(), QSize(300, 300));
    QListWidget *list = form->chooser()->listWidget;
    QListWidgetItem *linear = nullptr;
    // The entry is found by its type code, so the test does not depend on the list's order or
    // captions.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(TemplatesList::TypeRole).toUInt() == ClassIds::LinearTemplate)
            linear = list->item(i);
    }
    ASSERT_NE(linear, nullptr);
    list->scrollToItem(linear);
    // The position is read after the popup is open and before the choice, so the difference of one
    // counts just the added template.
    const int before = steps();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(linear).center());
    EXPECT_FALSE(popup->isVisible());
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(topText(), QStringLiteral("add linear"));
    // The new template is looked for at child index 1, one less than the index t2 had when the
    // button was clicked.
    const vxGraphics made = baseOf(mesh)->childAt(1);
    EXPECT_FALSE(templates.contains(made));
    // 45, 15, 35 and 0 are taken in this mesh.
    EXPECT_EQ(made->doubleProperty(PropertyIds::Angle, 0), -45.0);

    // The popup is kept and comes back with its list.
    QTest::mouseClick(form->createTemplate, Qt::LeftButton);
    EXPECT_EQ(form->chooserPopup(), popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(form->chooser()->isVisible());
    // The key goes to the chooser inside the popup, and the whole popup has to close on it.
    QTest::keyClick(form->chooser(), Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(LayersForm, AChooserThatWouldReachBelowTheScreenIsMovedUpTenPixelsInside)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // This puts the frame's last pixel row on the screen's last one. With a screen bottom of 1079
    // and a frame 560 high, the top is 1079 - 560 + 1 = 520, and 520 + 560 - 1 = 1079.
    form->move(screen.left() + 100, screen.bottom() - form->frameGeometry().height() + 1);
    // Moving a window is a request to the window system, and the popup's place depends on where
    // the form really is, so the move gets time to take effect.
    QTest::qWait(50);
    click(templates[1]);
    QTest::mouseClick(form->createTemplate, Qt::LeftButton);
    QWidget *popup = form->chooserPopup();
    ASSERT_TRUE(popup && QTest::qWaitForWindowExposed(popup));
    EXPECT_EQ(popup->geometry().bottom(), screen.bottom() - 10);
    // Only the height is corrected: the popup's left edge still lines up with the button.
    EXPECT_EQ(popup->geometry().left(), form->createTemplate->mapToGlobal(QPoint(0, 0)).x());
    popup->hide();
}

TEST_F(LayersForm, ExpandedRowsStayExpandedAndGoneOnesAreForgotten)
{
    tree()->expand(rowOf(nested));
    tree()->expand(rowOf(inner));
    tree()->expand(rowOf(mesh));
    EXPECT_EQ(form->expandedIds().size(), 4); // the root as well
    // What is open is remembered by object id, and ids stay valid when the tree is read anew,
    // while model indexes do not.
    form->invalidateModel();
    EXPECT_TRUE(tree()->isExpanded(rowOf(nested)));
    EXPECT_TRUE(tree()->isExpanded(rowOf(inner)));
    EXPECT_TRUE(tree()->isExpanded(rowOf(mesh)));
    tree()->collapse(rowOf(mesh));
    EXPECT_FALSE(form->expandedIds().contains(mesh->objectId()));

    // The inner mesh is removed as one step: the form reads the tree anew and drops its row.
    click(inner);
    QTest::mouseClick(form->removeObject, Qt::LeftButton);
    EXPECT_EQ(indexIn(nested, inner), -1);
    EXPECT_FALSE(form->expandedIds().contains(inner->objectId()));
    EXPECT_TRUE(form->expandedIds().contains(nested->objectId()));
    // The section stays open although its only child is gone and it has no rows left to show.
    EXPECT_TRUE(tree()->isExpanded(rowOf(nested)));
    EXPECT_EQ(tree()->model()->rowCount(rowOf(nested)), 0);
}

TEST_F(LayersForm, TheIconSizeControlSetsTheTreesIconSize)
{
    // The one number gives both sides, so the icons stay square.
    form->iconSize->setValue(40);
    EXPECT_EQ(tree()->iconSize(), QSize(40, 40));
}

TEST_F(LayersForm, SelectedRowsArePaintedSelected)
{
    click(mesh);
    QApplication::processEvents();
    const QImage grab = form->grab().toImage();
    grab.save(testArtifactPath(QStringLiteral("layer-widgets"), QStringLiteral("tree-form.png")));
    const QRect cell = tree()->visualRect(rowOf(mesh));
    // The sample is taken four pixels from the cell's right edge, away from the start of the row
    // where the caption is drawn.
    const QPoint inGrab = tree()->viewport()->mapTo(form.get(), QPoint(cell.right() - 4,
                                                                       cell.center().y()));
    // An inactive window may paint its selection in another colour, so the palette group follows
    // the window's state at the time.
    const QColor highlight = tree()->palette().color(
        tree()->isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    // The grab is in device pixels: at a ratio of 2, the point (100, 50) is pixel (200, 100).
    const QColor seen = grab.pixelColor(inGrab * grab.devicePixelRatio());
    // The three channel differences are added up, and a sum below 40 leaves room for a style that
    // shades the highlight.
    EXPECT_LT(qAbs(seen.red() - highlight.red()) + qAbs(seen.green() - highlight.green()) +
                  qAbs(seen.blue() - highlight.blue()),
              40)
        << seen.name().toStdString() << " vs " << highlight.name().toStdString();
    // A second, unselected row is the counter-check: a tree painted in the highlight colour
    // throughout would pass the first test.
    const QRect other = tree()->visualRect(rowOf(strokes));
    const QColor unselected = grab.pixelColor(
        tree()->viewport()->mapTo(form.get(), QPoint(other.right() - 4, other.center().y())) *
        grab.devicePixelRatio());
    EXPECT_NE(unselected.rgb(), seen.rgb());
}

// A document from a file with sections nested 10,000 deep: selecting the deepest one on the
// canvas opens every ancestor without running out of stack.
TEST_F(LayersForm, TenThousandDeepSectionsOpenToTheSelection)
{
    vxGraphics at = nested;
    {
        DocumentGuard::Hold hold;
        // The chain is built in a loop, each section going into the one before, so building it
        // needs no deep recursion either.
        for (int i = 0; i < 10000; ++i) {
            const vxGraphics next = LrSectionData::create(QString::number(i));
            baseOf(at)->appendChild(next);
            at = next;
        }
    }
    form->invalidateModel();
    select({at});
    ASSERT_EQ(treeSelection(), QList<vxGraphics>{at});
    // The two ends of the chain are checked: the direct parent of the deepest section, captioned
    // "9998", and "nested" at the top.
    EXPECT_TRUE(tree()->isExpanded(rowOf(baseOf(at)->parent())));
    EXPECT_TRUE(tree()->isExpanded(rowOf(nested)));
}
