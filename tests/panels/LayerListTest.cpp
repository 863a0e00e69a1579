// The list-based layers panel (LayersWidget with its ListWidget and rows) in a window of its own
// over a canvas holding a document, driven by clicks and keys on the window.
#include "panels/LayersWidget.h"
#include "panels/ListRowWidget.h"
#include "panels/ListWidget.h"

#include "../support/TestArtifacts.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Returns the child, so that a scene can be built by nesting calls. A null caption leaves the one
// the object was created with.
vxGraphics append(const vxGraphics &parent, const vxGraphics &child, const char *caption = nullptr)
{
    if (caption)
        child->caption = QString::fromLatin1(caption);
    parent.as<GraphicsBaseData>()->appendChild(child);
    return child;
}

vxGraphics section(const vxGraphics &parent, const char *caption)
{
    return append(parent, LrSectionData::create(QString::fromLatin1(caption)));
}

vxGraphics mesh(const vxGraphics &parent, const char *caption)
{
    return append(parent, FreeMeshData::create(QRectF(10, 10, 40, 30)), caption);
}

vxGraphics linear(const vxGraphics &parent, const char *caption)
{
    return append(parent, LinearStrokesTemplateData::create(), caption);
}

// A canvas that is never shown: the hub's selection requests reach it as they reach a shown one.
struct ListScene
{
    // Wires the canvas to the hub and makes the document, but installs nothing: a test fills the
    // tree under root first and then calls show().
    ListScene()
    {
        vEnvironment *hub = vEnvironment::instance();
        // The connections are kept so that the destructor can cut them. The hub is shared, and its
        // signals would otherwise go on reaching this canvas during the teardown.
        links << QObject::connect(hub, &vEnvironment::setSelectedRequest, canvas.get(),
                                  &vGLWidget::setSelected);
        links << QObject::connect(hub, &vEnvironment::unselectAll, canvas.get(),
                                  qOverload<bool>(&vGLWidget::unselectAll));
        // As the project handler does in the program: the row toggles mark this canvas's
        // document modified.
        hub->setGLWidget(canvas.get(), canvas.get());
        document = DocumentData::create(QSizeF(100, 80), 72);
        root = DocumentData::model(document);
    }
    ~ListScene()
    {
        // The panel goes first, as it was built on the canvas. The document is then taken from the
        // canvas, and pending deletions are run so that no widget of this scene is left for the
        // next test.
        panel.reset();
        for (const auto &c : qAsConst(links))
            QObject::disconnect(c);
        canvas->setDocument(vxGraphics());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Without install, the list alone hears of the document: the canvas's own walks are not
    // what a test of the list's bounds is about.
    void show(const QSize &size = QSize(420, 520), bool install = true)
    {
        // The panel exists before the document is installed, so it fills its list from the hub's
        // signals and not from its constructor.
        panel = std::make_unique<LayersWidget>(canvas.get());
        panel->resize(size);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        if (install) {
            canvas->setDocument(document);
        } else {
            // The list takes its new root from the first signal and builds its rows on the second,
            // so the order matters.
            emit vEnvironment::instance()->documentInstalled(document);
            emit vEnvironment::instance()->modelChanged();
        }
        settle();
    }
    void settle()
    {
        // processEvents() does not carry out deleteLater() by itself, so those deletions are sent
        // first. Rows and popups that were dropped are then really gone when a test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    ListWidget *list() const { return panel->list(); }
    ListRowWidget *row(int i) const { return list()->rowAt(i); }
    QVector<vxGraphics> shown() const
    {
        QVector<vxGraphics> objects;
        for (int i = 0; i < list()->rowCount(); ++i)
            objects << row(i)->object();
        return objects;
    }
    // A click on the row's caption as the window gets it.
    QPoint onCaption(ListRowWidget *r) const
    {
        // The panel is the top-level window, so a point mapped to it is also a point in the
        // window.
        return r->label->mapTo(panel.get(), r->label->rect().center());
    }
    void click(int i, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent to the window and not to the row, so Qt itself finds the widget under the point, as
        // for a real mouse. The row must therefore be within the visible part of the list.
        QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, modifiers, onCaption(row(i)));
        settle();
    }

    std::unique_ptr<vGLWidget> canvas = std::make_unique<vGLWidget>(nullptr, 0);
    QList<QMetaObject::Connection> links;
    vxGraphics document;
    vxGraphics root;
    std::unique_ptr<LayersWidget> panel;
};

// Reads the selected flag of the objects behind the rows, not how the rows look. Indexes run from
// the top, with the root at 0.
QVector<int> selectedRows(const ListScene &scene)
{
    QVector<int> indexes;
    for (int i = 0; i < scene.list()->rowCount(); ++i) {
        if (scene.row(i)->object()->selected)
            indexes << i;
    }
    return indexes;
}

} // namespace

TEST(LayerList, RowsShowSectionsMeshesAndTemplatesLastChildFirstIndented20PerLevel)
{
    ListScene scene;
    const vxGraphics a = section(scene.root, "A");
    const vxGraphics inA = mesh(a, "in A");
    const vxGraphics m = mesh(scene.root, "M");
    const vxGraphics t1 = linear(m, "t1");
    const vxGraphics t2 = linear(m, "t2");
    const vxGraphics plain = append(scene.root, StrokesGroupData::create(), "plain");
    const vxGraphics b = section(scene.root, "B");
    // The flags are set before the installation to see which survive: the mesh is collapsed by it,
    // while section A simply stays collapsed.
    m->expanded = true; // collapsed again when the document is installed
    a->expanded = false;
    b->expanded = true;
    scene.show();

    EXPECT_TRUE(scene.root->expanded);
    EXPECT_FALSE(m->expanded);
    // The root's children were added as A, M, plain, B and are listed backwards. The plain group
    // has no row, and A's mesh is missing because A is collapsed.
    EXPECT_EQ(scene.shown(), (QVector<vxGraphics>{scene.root, b, m, a}));

    // Expanding the mesh by its arrow shows its templates one level further in.
    ListRowWidget *meshRow = scene.list()->rowOf(m);
    ASSERT_TRUE(meshRow->expandButton->isVisible());
    QTest::mouseClick(meshRow->expandButton, Qt::LeftButton);
    scene.settle();
    // Both templates appear right below their mesh, the later one first, and before A.
    EXPECT_EQ(scene.shown(), (QVector<vxGraphics>{scene.root, b, m, t2, t1, a}));
    EXPECT_EQ(scene.list()->rowOf(plain), nullptr);
    EXPECT_EQ(scene.list()->rowOf(inA), nullptr);
    for (int i = 0; i < scene.list()->rowCount(); ++i) {
        // Row 0 is the root at level 0, the two templates are at level 2 and the other rows at
        // level 1, which gives spacers 0, 40 and 20 pixels wide.
        const int level = i == 0 ? 0 : (scene.row(i)->object() == t1 || scene.row(i)->object() == t2) ? 2 : 1;
        EXPECT_EQ(scene.row(i)->level(), level) << i;
        EXPECT_EQ(scene.row(i)->indentSpacer->geometry().width(), 20 * level) << i;
        EXPECT_EQ(scene.row(i)->objectName(), QStringLiteral("ListRowTemlatesOdd"));
    }
    // Rows are kept across rebuilds.
    EXPECT_EQ(scene.list()->rowOf(m), meshRow);

    // The root has no arrow and no visibility or lock button to press.
    ListRowWidget *rootRow = scene.row(0);
    EXPECT_FALSE(rootRow->expandButton->isVisible());
    EXPECT_FALSE(rootRow->visibleButton->isEnabled());
    EXPECT_FALSE(rootRow->lockedButton->isEnabled());
    EXPECT_TRUE(scene.list()->rowOf(b)->visibleButton->isEnabled());
}

TEST(LayerList, ShiftClicksSelectFromTheAnchorAndPlainOrCtrlClicksAsTheySay)
{
    ListScene scene;
    QVector<vxGraphics> meshes;
    for (const char *caption : {"m1", "m2", "m3", "m4", "m5", "m6"})
        meshes << mesh(scene.root, caption);
    scene.show();
    // The root and six meshes. The last one added comes first, so row 1 is m6 and row 6 is m1.
    ASSERT_EQ(scene.list()->rowCount(), 7);

    scene.click(2);
    EXPECT_EQ(selectedRows(scene), (QVector<int>{2}));
    EXPECT_EQ(scene.list()->anchorRow(), scene.row(2));
    // With the anchor at row 2 a Shift-click on row 5 fills in 3, 4 and 5.
    scene.click(5, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(scene), (QVector<int>{2, 3, 4, 5}));

    // A plain click starts over; upwards the range stops short of the anchor, which stays
    // selected from its own click.
    scene.click(5);
    EXPECT_EQ(selectedRows(scene), (QVector<int>{5}));
    // The same range made upwards from the anchor at row 5: the click adds 2, 3 and 4, and 5 was
    // already selected.
    scene.click(2, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(scene), (QVector<int>{2, 3, 4, 5}));
    // The plain click clears the old range and leaves row 1 alone; the Ctrl-click then adds row 3
    // and nothing in between.
    scene.click(1);
    scene.click(3, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(scene), (QVector<int>{1, 3}));
    scene.click(3, Qt::ControlModifier); // a Ctrl-click never deselects
    EXPECT_EQ(selectedRows(scene), (QVector<int>{1, 3}));
}

TEST(LayerList, PressMoveReleaseSelectsNothing)
{
    ListScene scene;
    mesh(scene.root, "m1");
    mesh(scene.root, "m2");
    scene.show();
    // Spies on the row's own signal, so the test sees whether a click was recognised as well as
    // what it selected.
    QSignalSpy clicked(scene.row(1), &ListRowWidget::rowSelected);
    QWindow *window = scene.panel->windowHandle();
    const QPoint at = scene.onCaption(scene.row(1));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    // A move of 6 pixels between press and release is enough for the gesture not to count as a
    // click.
    QTest::mouseMove(window, at + QPoint(6, 0));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at + QPoint(6, 0));
    scene.settle();
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(selectedRows(scene), QVector<int>());

    // Without the move the same press and release is a click, with the release's modifiers.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    // Pressed without a key and released with Ctrl, so the two differ and the signal's second
    // argument shows which one was taken.
    QTest::mouseRelease(window, Qt::LeftButton, Qt::ControlModifier, at);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::ControlModifier);
}

TEST(LayerList, DoubleClickEditsTheCaptionEscapeKeepsItEnterSetsItWithoutAnUndoStep)
{
    ListScene scene;
    const vxGraphics m = mesh(scene.root, "before");
    scene.show();
    ListRowWidget *row = scene.list()->rowOf(m);
    // Counted before both edits and compared at the end, so neither the cancelled nor the accepted
    // one may add a step.
    const int steps = scene.canvas->undoStack()->count();

    QTest::mouseDClick(scene.panel->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       scene.onCaption(row));
    scene.settle();
    ASSERT_TRUE(row->edit->isVisible());
    EXPECT_FALSE(row->label->isVisible());
    EXPECT_EQ(row->edit->text(), QStringLiteral("before"));
    row->edit->selectAll();
    QTest::keyClicks(row->edit, QStringLiteral("dropped"));
    // Escape must throw the typed text away and bring back the label with the old caption.
    QTest::keyClick(row->edit, Qt::Key_Escape);
    scene.settle();
    EXPECT_EQ(m->caption, QStringLiteral("before"));
    EXPECT_FALSE(row->edit->isVisible());
    EXPECT_TRUE(row->label->isVisible());
    EXPECT_EQ(row->label->text(), QStringLiteral("before"));

    QTest::mouseDClick(scene.panel->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       scene.onCaption(row));
    scene.settle();
    ASSERT_TRUE(row->edit->isVisible());
    row->edit->selectAll();
    QTest::keyClicks(row->edit, QStringLiteral("after"));
    QTest::keyClick(row->edit, Qt::Key_Return);
    scene.settle();
    EXPECT_EQ(m->caption, QStringLiteral("after"));
    EXPECT_EQ(row->label->text(), QStringLiteral("after"));
    EXPECT_FALSE(row->edit->isVisible());
    // The new caption marks the document modified without an entry in the undo history. The mark
    // reaches this canvas because the scene set it as the hub's canvas.
    EXPECT_EQ(scene.canvas->undoStack()->count(), steps);
    EXPECT_TRUE(scene.canvas->isModified());
}

TEST(LayerList, CaptionsShowAsPlainTextAndLongOnesAreElided)
{
    ListScene scene;
    const vxGraphics html = mesh(scene.root, "<b>bold</b><img src=\"x.png\">");
    const vxGraphics longOne = mesh(scene.root, nullptr);
    // About a million characters (1 << 20 = 1048576). It is set directly because the helper takes
    // a C string, and the null caption passed to it leaves the field alone.
    longOne->caption = QString(1 << 20, QLatin1Char('w'));
    const vxGraphics unnamed = section(scene.root, "");
    scene.show();
    ListRowWidget *htmlRow = scene.list()->rowOf(html);
    // With plain text the label neither renders the tags nor tries to load the image; the caption
    // appears letter by letter.
    EXPECT_EQ(htmlRow->label->textFormat(), Qt::PlainText);
    EXPECT_EQ(htmlRow->label->text(), html->caption);

    ListRowWidget *longRow = scene.list()->rowOf(longOne);
    EXPECT_LE(longRow->label->text().size(), ListRowWidget::maxShownCaption);
    // U+2026 is the single ellipsis character, so the shown text is visibly cut.
    EXPECT_TRUE(longRow->label->text().endsWith(QChar(0x2026)));
    // The caption must not stretch the row beyond the panel.
    EXPECT_LE(longRow->width(), scene.panel->width());
    // An empty caption shows the type's default.
    EXPECT_FALSE(scene.list()->rowOf(unnamed)->label->text().isEmpty());
}

TEST(LayerList, ShowingARowShowsItsAncestorsAndHidingLeavesThem)
{
    ListScene scene;
    const vxGraphics s = section(scene.root, "S");
    const vxGraphics m = mesh(s, "M");
    const vxGraphics t = linear(m, "t");
    s->expanded = true;
    scene.show();
    QTest::mouseClick(scene.list()->rowOf(m)->expandButton, Qt::LeftButton);
    scene.settle();
    // The flags are written straight into the objects, so the rows do not know of it until the
    // signal below asks them to refresh. The template's own flag is left alone.
    s->visible = false;
    m->visible = false;
    emit vEnvironment::instance()->updateUIRequest();
    ListRowWidget *row = scene.list()->rowOf(t);
    ASSERT_NE(row, nullptr);
    // A checked button means hidden. It takes the ancestors into account, so it is checked
    // although the template's own flag was not cleared.
    EXPECT_TRUE(row->visibleButton->isChecked()); // hidden through its ancestors

    QSignalSpy workspace(vEnvironment::instance(), &vEnvironment::updateWorkspace);
    // The click goes by what the button shows, so it means show: the template, the mesh and the
    // section all end up visible.
    QTest::mouseClick(row->visibleButton, Qt::LeftButton);
    EXPECT_TRUE(t->visible);
    EXPECT_TRUE(m->visible);
    EXPECT_TRUE(s->visible);
    EXPECT_FALSE(row->visibleButton->isChecked());
    // One signal for the whole click, not one for each of the objects it changed.
    EXPECT_EQ(workspace.count(), 1);

    // Hiding is not the mirror image: it clears the template's flag and stops there.
    QTest::mouseClick(row->visibleButton, Qt::LeftButton);
    EXPECT_FALSE(t->visible);
    EXPECT_TRUE(m->visible);
    EXPECT_TRUE(s->visible);
}

TEST(LayerList, LockingASectionLocksAllBelowAndUnlockingUnlocksTheAncestors)
{
    ListScene scene;
    const vxGraphics s = section(scene.root, "S");
    const vxGraphics inner = section(s, "inner");
    const vxGraphics m = mesh(inner, "M");
    const vxGraphics t = linear(m, "t");
    // A picture has no row in the list, and the locking below must pass it over.
    const vxGraphics picture = append(s, PictData::create(QImage(4, 4, QImage::Format_RGB32), 1, 1));
    s->expanded = true;
    inner->expanded = true;
    scene.show();
    // Installing the document collapsed the mesh, so it is opened by its arrow to give the
    // template a row.
    QTest::mouseClick(scene.list()->rowOf(m)->expandButton, Qt::LeftButton);
    scene.settle();

    QTest::mouseClick(scene.list()->rowOf(s)->lockedButton, Qt::LeftButton);
    // Locking reaches through the inner section and the mesh down to the template, three levels
    // below the section, but does not go up to the root.
    for (const vxGraphics &o : {s, inner, m, t})
        EXPECT_TRUE(o->locked) << qPrintable(o->caption);
    EXPECT_FALSE(picture->locked);
    EXPECT_FALSE(scene.root->locked);
    ListRowWidget *row = scene.list()->rowOf(t);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->lockedButton->isChecked());

    // Unlocking the template has to clear its ancestors too, as a locked ancestor would keep it
    // locked.
    QTest::mouseClick(row->lockedButton, Qt::LeftButton);
    for (const vxGraphics &o : {s, inner, m, t})
        EXPECT_FALSE(o->locked) << qPrintable(o->caption);
}

TEST(LayerList, ThreePageClicksBringThePageBackAndNoPageButtonWithoutGathers)
{
    ListScene scene;
    const vxGraphics gathered = mesh(scene.root, "gathered");
    // The page button appears for templates under a mesh with this flag set. The second mesh keeps
    // its default and serves as the counterexample.
    FreeMeshData::fromHandle(gathered)->z_mask_enbl = true;
    const vxGraphics t = linear(gathered, "t");
    const vxGraphics plainMesh = mesh(scene.root, "plain");
    const vxGraphics u = linear(plainMesh, "u");
    scene.show();
    // Both meshes are collapsed after the installation. Events are settled between the two clicks,
    // because opening one mesh changes the rows and moves the other.
    QTest::mouseClick(scene.list()->rowOf(gathered)->expandButton, Qt::LeftButton);
    scene.settle();
    QTest::mouseClick(scene.list()->rowOf(plainMesh)->expandButton, Qt::LeftButton);
    scene.settle();

    ListRowWidget *row = scene.list()->rowOf(t);
    ASSERT_TRUE(row->tmplPage->isVisible());
    StrokesTemplateData *data = StrokesTemplateData::fromHandle(t);
    const int first = data->page_b;
    QVector<int> pages;
    for (int i = 0; i < 3; ++i) {
        // Cleared before each click, so that all three clicks have to raise the flag themselves.
        data->baseDirty = false;
        QTest::mouseClick(row->tmplPage, Qt::LeftButton);
        pages << data->page_b;
        EXPECT_TRUE(data->baseDirty);
    }
    // The page steps by one modulo 3, so a start at 0 gives 1, 2, 0: the third click is back at
    // the start.
    EXPECT_EQ(pages, (QVector<int>{(first + 1) % 3, (first + 2) % 3, first}));
    EXPECT_FALSE(scene.list()->rowOf(u)->tmplPage->isVisible());
    EXPECT_FALSE(scene.list()->rowOf(u)->tmplPage->isEnabled());
}

TEST(LayerList, SelectedRowsAreBlueWithWhiteTextAndOnlyChangedRowsAreRestyled)
{
    ListScene scene;
    for (const char *caption : {"first", "second", "third", "fourth"})
        mesh(scene.root, caption);
    scene.show();
    const int n = scene.list()->rowCount();
    QVector<int> restyled(n, 0);
    // Counts the style changes a row receives. The filter returns false, so the event still
    // reaches the row and the styling works as usual.
    struct Counter : QObject
    {
        int *count;
        Counter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::StyleChange)
                ++*count;
            return false;
        }
    };
    // The counters point into the elements of restyled, so that vector must not be resized or
    // copied while they live. It is declared earlier and so outlives them.
    std::vector<std::unique_ptr<Counter>> counters;
    QVector<ListRowWidget *> before;
    for (int i = 0; i < n; ++i) {
        counters.push_back(std::make_unique<Counter>(&restyled[i]));
        scene.row(i)->installEventFilter(counters.back().get());
        before << scene.row(i);
    }
    scene.click(2);
    for (int i = 0; i < n; ++i) {
        // Same widgets as before: a selection must not rebuild the rows, which would also leave
        // the filters behind.
        EXPECT_EQ(scene.row(i), before[i]);
        EXPECT_EQ(restyled[i] > 0, i == 2) << i;
    }
    restyled.fill(0);
    // Row 2 loses the selection and row 3 gains it, so these two change and the others must stay
    // untouched.
    scene.click(3);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(restyled[i] > 0, i == 2 || i == 3) << i;

    // The grab: the selected row's caption background is #248ac9 with white letters, the others
    // white with dark letters.
    const QImage image = scene.panel->grab().toImage();
    image.save(testArtifactPath(QStringLiteral("layer-widgets"), QStringLiteral("selected-row.png")));
    // The grab is in device pixels while widget geometry is in logical ones, so coordinates are
    // multiplied by this ratio before a pixel is read.
    const qreal ratio = image.devicePixelRatio();
    // Samples one row's caption. The background is read 3 pixels in from the label's right end,
    // where these short captions have no letters; light and dark pixels are counted in its first
    // 60 pixels.
    auto look = [&](int i, QRgb &background, int &white, int &dark) {
        ListRowWidget *r = scene.row(i);
        const QRect caption(r->label->mapTo(scene.panel.get(), QPoint(0, 0)), r->label->size());
        background = image.pixel(int((caption.right() - 3) * ratio), int(caption.center().y() * ratio));
        white = dark = 0;
        for (int y = caption.top(); y <= caption.bottom(); ++y) {
            for (int x = caption.left(); x < caption.left() + 60; ++x) {
                const QColor c = image.pixelColor(int(x * ratio), int(y * ratio));
                // The limits leave a wide gap between 80 and 235, so the blended edges of smoothed
                // letters mostly count as neither.
                if (c.red() > 235 && c.green() > 235 && c.blue() > 235)
                    ++white;
                if (c.red() < 80 && c.green() < 80 && c.blue() < 80)
                    ++dark;
            }
        }
    };
    QRgb background;
    int white, dark;
    look(3, background, white, dark);
    EXPECT_EQ(QColor(background), QColor(QStringLiteral("#248ac9")));
    EXPECT_GT(white, 10);
    // No dark pixel at all: the letters did change colour along with the background.
    EXPECT_EQ(dark, 0);
    // For an unselected row the light count says nothing, as the background itself is white, so
    // the dark letters are checked instead.
    look(1, background, white, dark);
    EXPECT_EQ(QColor(background), QColor(Qt::white));
    EXPECT_GT(dark, 10);
}

TEST(LayerList, AttachInfoWithNoSelectedRowIsTheBottomOfTheListsParent)
{
    ListScene scene;
    mesh(scene.root, "m");
    scene.show();
    QSignalSpy attach(scene.panel.get(), &LayersWidget::attachInfoChanged);
    // Nothing is selected, and a change of the model is enough to make the panel announce its
    // attachment point.
    emit vEnvironment::instance()->modelChanged();
    ASSERT_GE(attach.count(), 1);
    QWidget *frame = scene.list()->parentWidget();
    EXPECT_EQ(attach.last().at(0).toBool(), true);
    // The signal carries a flag and a global y. With no selected row the flag is true and y is the
    // lower edge of the list's parent.
    EXPECT_EQ(attach.last().at(1).toInt(), frame->mapToGlobal(QPoint(0, frame->height())).y());

    scene.click(1);
    ASSERT_GE(attach.count(), 2);
    EXPECT_EQ(attach.last().at(0).toBool(), false);
    ListRowWidget *row = scene.row(1);
    // With a selected row the flag turns false and y is the middle of that row.
    EXPECT_EQ(attach.last().at(1).toInt(), row->mapToGlobal(QPoint(0, row->height() / 2)).y());
}

TEST(LayerList, InstallingADocumentDropsTheOldRowsAndTheirHandlesAtOnce)
{
    ListScene scene;
    const vxGraphics m = mesh(scene.root, "old");
    scene.show();
    ASSERT_NE(scene.list()->rowOf(m), nullptr);
    // Taken while the row still holds its handle, so the count includes one reference from the
    // list.
    const int held = m->ref.loadRelaxed();

    const vxGraphics next = DocumentData::create(QSizeF(50, 50), 72);
    // Announced through the hub alone: the canvas still holds the old document, so the tree itself
    // stays alive and just the row's reference can go.
    emit vEnvironment::instance()->documentInstalled(next);
    // Checked without running any events, so a row left to deleteLater() must already have let go
    // of its object.
    EXPECT_EQ(m->ref.loadRelaxed(), held - 1);
    // The new root is known at once, but its rows wait for modelChanged, which is not emitted
    // here.
    EXPECT_EQ(scene.list()->rowCount(), 0);
    EXPECT_EQ(scene.list()->root(), DocumentData::model(next));
    EXPECT_EQ(scene.list()->anchorRow(), nullptr);
    // This document was not handed to the canvas, so the test disposes of it itself.
    next->dispose();
}

// Walks through a table of selections and compares eight buttons with each. The section holds m0,
// m1 and m2, with m0 at the back and m2 at the front.
TEST(LayersWidget, ButtonsFollowTheCanvasSelection)
{
    ListScene scene;
    const vxGraphics s = section(scene.root, "S");
    const vxGraphics m0 = mesh(s, "m0");
    const vxGraphics m1 = mesh(s, "m1");
    const vxGraphics t = linear(m1, "t");
    const vxGraphics m2 = mesh(s, "m2");
    m2->visible = false; // hidden objects are treated like visible ones
    LrSectionData::setSourcePict(scene.root, PictData::create(QImage(8, 8, QImage::Format_RGB32), 1, 1));
    scene.show();
    LayersWidget &p = *scene.panel;

    // One selection and the state it must give, with the flags in the order named below. The
    // vector read from the panel has to keep that same order.
    struct Case
    {
        QVector<vxGraphics> selected;
        // section, template, remove, back, down, up, front, mask
        QVector<bool> enabled;
    };
    // A mesh at the back cannot go further back and one at the front cannot go further forward.
    // The template is its mesh's sole child, so it cannot move at all. The root cannot be removed,
    // and with two objects selected removal is all that remains.
    const QVector<Case> cases{
        {{}, {false, false, false, false, false, false, false, false}},
        {{scene.root}, {true, false, false, false, false, false, false, true}},
        {{s}, {true, false, true, false, false, false, false, true}},
        {{m0}, {false, true, true, false, false, true, true, true}},
        {{m1}, {false, true, true, true, true, true, true, true}},
        {{m2}, {false, true, true, true, true, false, false, true}},
        {{t}, {false, true, true, false, false, false, false, false}},
        {{m0, m1}, {false, false, true, false, false, false, false, false}},
    };
    for (const Case &c : cases) {
        // The selection is built up quietly, and the signal is emitted by hand once it is
        // complete, so the panel judges the final state.
        scene.canvas->unselectAll(false);
        for (const vxGraphics &o : c.selected)
            scene.canvas->setSelected(o, true, false);
        emit vEnvironment::instance()->selectionChanged();
        const QVector<bool> enabled{p.createSection->isEnabled(), p.createTemplate->isEnabled(),
                                    p.removeObject->isEnabled(),  p.sendToBack->isEnabled(),
                                    p.oneDown->isEnabled(),       p.oneUp->isEnabled(),
                                    p.sendToFront->isEnabled(),   p.transparentMaskButton->isEnabled()};
        EXPECT_EQ(enabled, c.enabled) << c.selected.size() << " "
                                      << (c.selected.isEmpty() ? "" : qPrintable(c.selected[0]->caption));
    }
}

TEST(LayersWidget, ASelectionOnTheCanvasExpandsAndScrollsTheListToIt)
{
    ListScene scene;
    QVector<vxGraphics> meshes;
    // Thirty rows do not fit into a window 300 pixels high, so the list has to scroll to bring the
    // bottom one into view.
    for (int i = 0; i < 30; ++i)
        meshes << mesh(scene.root, "m");
    const vxGraphics s = section(scene.root, "S");
    const vxGraphics inner = mesh(s, "inner");
    const vxGraphics deep = linear(inner, "deep");
    scene.show(QSize(420, 300));
    EXPECT_EQ(scene.list()->rowOf(deep), nullptr);

    scene.canvas->setSelected(meshes[0], true, false); // the bottom row
    emit vEnvironment::instance()->selectionChanged();
    const QRect viewport = scene.panel->scrollArea()->viewport()->rect();
    ListRowWidget *bottom = scene.list()->rowOf(meshes[0]);
    // Mapped into the viewport's own coordinates, where a row scrolled out of sight lies outside
    // the viewport's rectangle.
    const QPoint shown = bottom->mapTo(scene.panel->scrollArea()->viewport(), QPoint(0, 0));
    EXPECT_TRUE(viewport.contains(shown)) << shown.y();

    scene.canvas->unselectAll(false);
    scene.canvas->setSelected(deep, true, false);
    emit vEnvironment::instance()->selectionChanged();
    // The template had no row at first, so both of its ancestors had to be opened before the list
    // could show it.
    EXPECT_TRUE(s->expanded);
    EXPECT_TRUE(inner->expanded);
    EXPECT_EQ(scene.list()->currentObject(), deep);
    EXPECT_NE(scene.list()->rowOf(deep), nullptr);
}

TEST(LayersWidget, TheMaskTransparencyToggleActsOnOneSelectedObjectOnly)
{
    ListScene scene;
    const vxGraphics m0 = mesh(scene.root, "m0");
    const vxGraphics m1 = mesh(scene.root, "m1");
    scene.show();
    StrokesGroupData *g0 = StrokesGroupData::fromHandle(m0);
    StrokesGroupData *g1 = StrokesGroupData::fromHandle(m1);
    // The test needs this starting value, since the single click below is expected to switch it
    // off.
    ASSERT_TRUE(g0->is_transparent);

    QSignalSpy workspace(vEnvironment::instance(), &vEnvironment::updateWorkspace);
    QSignalSpy ui(vEnvironment::instance(), &vEnvironment::updateUIRequest);
    QSignalSpy render(vEnvironment::instance(), &vEnvironment::startRender);
    scene.canvas->setSelected(m0, true, false);
    scene.canvas->setSelected(m1, true, false);
    // Invoked by name, because the button is disabled while two objects are selected and would
    // take no click. The slot has to refuse by itself.
    QMetaObject::invokeMethod(scene.panel.get(), "on_transparentMaskButton_clicked",
                              Q_ARG(bool, false));
    EXPECT_TRUE(g0->is_transparent);
    EXPECT_TRUE(g1->is_transparent);
    // Counts cannot be negative, so a sum of zero means that none of the three signals was sent.
    EXPECT_EQ(workspace.count() + ui.count() + render.count(), 0);

    // Leaves m0 as the single selected object; the signal below then lets the panel enable the
    // button.
    scene.canvas->setSelected(m1, false, false);
    emit vEnvironment::instance()->selectionChanged();
    ASSERT_TRUE(scene.panel->transparentMaskButton->isEnabled());
    QTest::mouseClick(scene.panel->transparentMaskButton, Qt::LeftButton);
    EXPECT_FALSE(g0->is_transparent);
    EXPECT_TRUE(g0->maskDirty);
    EXPECT_TRUE(g1->is_transparent);
    // A real change sends each of the three signals once, and the object no longer selected keeps
    // its value.
    EXPECT_EQ(workspace.count(), 1);
    EXPECT_EQ(ui.count(), 1);
    EXPECT_EQ(render.count(), 1);
}

TEST(LayersWidget, TheContextMenuRequestCarriesAMouseEventAtThePoint)
{
    ListScene scene;
    scene.show();
    int reason = -1;
    QPoint where, global;
    // The function captures locals by reference, so the connection is kept and cut again before
    // they are checked and go out of scope.
    const auto c = QObject::connect(vEnvironment::instance(), &vEnvironment::contextMenuRequested,
                                    [&](QWidget *widget, QContextMenuEvent *event) {
                                        EXPECT_EQ(widget, scene.panel.get());
                                        reason = event->reason();
                                        where = event->pos();
                                        global = event->globalPos();
                                    });
    const QPoint at(30, scene.panel->height() - 5);
    // Carries the same point twice, in the panel's coordinates and in global ones, and both must
    // arrive unchanged.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, scene.panel->mapToGlobal(at));
    QCoreApplication::sendEvent(scene.panel.get(), &event);
    QObject::disconnect(c);
    EXPECT_EQ(reason, int(QContextMenuEvent::Mouse));
    EXPECT_EQ(where, at);
    EXPECT_EQ(global, scene.panel->mapToGlobal(at));
}

// A right click as the window gets it, on a row and on the empty list below the rows: each asks
// once for the menu, with an event that holds the point in the panel while the receivers run.
TEST(LayersWidget, ARightClickOnARowOrBelowAsksForTheMenuOnceAtThatPoint)
{
    ListScene scene;
    const vxGraphics m = mesh(scene.root, "m");
    linear(m, "t");
    scene.show();
    ASSERT_GE(scene.list()->rowCount(), 2);
    // A copy of the event's values, since the event itself is valid just while the signal's
    // receivers run.
    struct Request
    {
        QWidget *widget;
        int reason;
        QPoint pos, global;
    };
    QVector<Request> requests;
    const auto c = QObject::connect(vEnvironment::instance(), &vEnvironment::contextMenuRequested,
                                    [&](QWidget *widget, QContextMenuEvent *event) {
                                        requests.append({widget, event->reason(), event->pos(),
                                                         event->globalPos()});
                                    });
    // The first point is on the mesh's caption, the second 40 pixels above the panel's bottom
    // edge, below the few rows.
    const QPoint points[] = {scene.onCaption(scene.row(1)),
                             QPoint(scene.panel->width() / 2, scene.panel->height() - 40)};
    for (const QPoint &at : points) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        // Emptied before each click, so the size check below counts the requests of one click.
        requests.clear();
        QTest::mouseClick(scene.panel->windowHandle(), Qt::RightButton, {}, at);
        scene.settle();
        // Qt passes an ignored context menu event on to the parent widget, so more than one widget
        // on the way up could answer. Exactly one request may result.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].widget, scene.panel.get());
        EXPECT_EQ(requests[0].reason, int(QContextMenuEvent::Mouse));
        // The position is in the panel's coordinates even when the click landed on a row's label,
        // which has its own.
        EXPECT_EQ(requests[0].pos, at);
        EXPECT_EQ(requests[0].global, scene.panel->mapToGlobal(at));
    }
    QObject::disconnect(c);
}

TEST(LayersWidget, TheChooserPopupStaysTenPixelsInsideTheScreen)
{
    ListScene scene;
    const vxGraphics m = mesh(scene.root, "m");
    scene.show();
    scene.canvas->setSelected(m, true, false);
    emit vEnvironment::instance()->selectionChanged();
    QTest::mouseClick(scene.panel->createTemplate, Qt::LeftButton);
    QWidget *popup = scene.panel->templatesPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->size(), QSize(300, 300));
    // Shrunk by 9 pixels and not by 10, which leaves one pixel of slack at each edge.
    EXPECT_TRUE(popup->screen()->availableGeometry().adjusted(9, 9, -9, -9).contains(popup->geometry()));
    popup->close();
    scene.settle();
    // Closing must also delete the popup. The deletion is deferred, so it is seen after the events
    // have been settled.
    EXPECT_EQ(scene.panel->templatesPopup(), nullptr);
}

// Documents from files: nothing here may recurse without bound, loop or build rows without end.
TEST(LayerList, DeepNestingsCyclesAndHugeListsStayBounded)
{
    ListScene scene;
    vxGraphics deepest = scene.root;
    // Each section goes inside the one before it and is expanded, so nothing but the list's own
    // limit stops the rows from going 10000 levels deep.
    for (int i = 0; i < 10000; ++i) {
        deepest = section(deepest, "nested");
        deepest->expanded = true;
    }
    const vxGraphics a = section(scene.root, "a");
    const vxGraphics b = section(a, "b");
    a->expanded = b->expanded = true;
    // Closes a loop while a also stays below the root. A walk that follows children without a
    // limit would go round for ever.
    b.as<GraphicsBaseData>()->appendChild(a); // a holds b, which holds a
    // Shown without installing, so the canvas does not walk this tree; the list hears of it
    // through the hub.
    scene.show(QSize(420, 520), false);
    // The root, a and b have rows beside the capped chain, which the small allowance on top of
    // maxLevel makes room for.
    EXPECT_LE(scene.list()->rowCount(), ListWidget::maxLevel + 4);
    EXPECT_NE(scene.list()->rowOf(b), nullptr);

    // Selecting the deepest section walks down to it; locking the root walks everything below.
    scene.canvas->setSelected(deepest, true, false);
    emit vEnvironment::instance()->selectionChanged();
    // The current object is the selected one, 10000 levels down, and is compared by its handle,
    // not by a row.
    EXPECT_EQ(scene.list()->currentObject(), deepest);
    ListRowWidget::setLockedTree(scene.root, true);
    EXPECT_TRUE(deepest->locked);
    EXPECT_TRUE(ListRowWidget::isParentLocked(deepest));
    // Undoes the lock on the whole tree before the clicks on b's row below.
    ListRowWidget::setLockedTree(scene.root, false);
    EXPECT_TRUE(ListRowWidget::isParentVisible(a)); // a parent chain that loops ends
    // The first click hides b and the second shows it again. Showing goes up through the parents,
    // so it also has to come out of the loop.
    QTest::mouseClick(scene.list()->rowOf(b)->visibleButton, Qt::LeftButton);
    QTest::mouseClick(scene.list()->rowOf(b)->visibleButton, Qt::LeftButton);
    EXPECT_TRUE(b->visible);

    // A hundred thousand rows' worth of sections shows the first maxRows.
    const vxGraphics wide = section(scene.root, "wide");
    for (int i = 0; i < 100000; ++i)
        section(wide, "row");
    wide->expanded = true;
    emit vEnvironment::instance()->modelChanged();
    // Exactly the limit and no less: the 100000 sections are more than enough to fill the list,
    // which must stop there.
    EXPECT_EQ(scene.list()->rowCount(), ListWidget::maxRows);

    // Taken apart by hand, as the canvas was not given this document. The panel goes first, then
    // the loop is cut, since counted references that form a ring would not free themselves, and
    // then the tree is disposed.
    scene.panel.reset();
    b.as<GraphicsBaseData>()->removeChild(a);
    scene.document->dispose();
}

TEST(LayerList, AVisibilityToggleWaitsForTheRenderPassToLeaveTheDocument)
{
    ListScene scene;
    const vxGraphics m = mesh(scene.root, "m");
    scene.show();
    ListRowWidget *row = scene.list()->rowOf(m);

    // Both are atomic because the thread below and the test's own thread share them.
    std::atomic<bool> inside{false};
    std::atomic<bool> seenVisible{false};
    // Plays the render thread: it enters the document, reports that it is inside and stays there
    // until someone asks it to break off.
    std::thread pass([&] {
        DocumentGuard::Session session;
        if (!session.enter())
            return;
        inside = true;
        while (!session.cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Still what the pass began with: the toggle has not written yet.
        seenVisible = m->visible;
        // The flag is read after the cancellation but before leaving, which is the moment at which
        // a toggle that did not wait would already have written.
        session.leave();
    });
    // The click must not come before the pass is inside, or there would be nothing to wait for.
    while (!inside)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QTest::mouseClick(row->visibleButton, Qt::LeftButton);
    // Joined before the results are read, so the thread is finished when m and the locals are
    // checked.
    pass.join();
    EXPECT_TRUE(seenVisible);
    EXPECT_FALSE(m->visible);
}

TEST(LayersWidget, MovesAndNewTemplatesGoThroughTheSharedOperations)
{
    ListScene scene;
    const vxGraphics m = mesh(scene.root, "m");
    QVector<vxGraphics> templates;
    for (const char *caption : {"t0", "t1", "t2", "t3"})
        templates << linear(m, caption);
    scene.show();
    QSignalSpy reorder(vEnvironment::instance(), &vEnvironment::requestReorder);

    scene.canvas->setSelected(templates[2], true, false);
    emit vEnvironment::instance()->selectionChanged();
    ASSERT_TRUE(scene.panel->oneDown->isEnabled());
    QTest::mouseClick(scene.panel->oneDown, Qt::LeftButton);
    ASSERT_EQ(reorder.count(), 1);
    // The request names the parent, the objects to move, the target position and the text of the
    // step.
    EXPECT_EQ(reorder.at(0).at(0).value<vxGraphics>(), m);
    EXPECT_EQ(reorder.at(0).at(1).value<QList<TGraphicsBase>>(), (QList<TGraphicsBase>{templates[2]}));
    // Positions count from the front, where t3 is 0. With four children t2 is at 1 and t1 at 2, so
    // moving down one place means the gap behind t1, which is 3.
    EXPECT_EQ(reorder.at(0).at(2).toInt(), 4 - 2 + 1);
    EXPECT_EQ(reorder.at(0).at(3).toString(), QStringLiteral("Move down"));
    QTest::mouseClick(scene.panel->sendToFront, Qt::LeftButton);
    ASSERT_EQ(reorder.count(), 2);
    // The front is position 0, whatever the number of children.
    EXPECT_EQ(reorder.at(1).at(2).toInt(), 0);
    EXPECT_EQ(reorder.at(1).at(3).toString(), QStringLiteral("Send to front"));

    // A new template goes below the selected one, as one undo step.
    const int steps = scene.canvas->undoStack()->count();
    QMetaObject::invokeMethod(scene.panel.get(), "_template_selected",
                              Q_ARG(uint, 0x01001101u));
    EXPECT_EQ(scene.canvas->undoStack()->count(), steps + 1);
    ASSERT_EQ(m.as<GraphicsBaseData>()->childCount(), 5);
    // The two requests above moved nothing here, so t2 was still at index 2. The new template took
    // that index, which lies below t2 in the list, and pushed t2 to 3.
    EXPECT_EQ(m.as<GraphicsBaseData>()->indexOf(templates[2]), 3);
    // "Add Linear", lower-cased by the canvas as every step of its history.
    EXPECT_EQ(scene.canvas->undoStack()->text(steps), QStringLiteral("add linear"));
}
