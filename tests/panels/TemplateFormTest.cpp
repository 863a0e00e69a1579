/*
 * Tests the strip of halftone shapes and the parameter form built for the selected templates. Most
 * tests build templates, give them to a widget, drive it with real clicks and keys, and then
 * compare the template data, the undo stack and the signals of the shared vEnvironment instance.
 * Since that instance and the settings store outlive a test, spies are created just before the
 * action they measure and interval keys are removed afterwards. Editors are found by property id,
 * or by row label for the combo box.
 */
#include "panels/DoubleSpinControl.h"
#include "panels/HalftoneItemsList.h"
#include "panels/PropertyCaptions.h"
#include "panels/TemplatesList.h"
#include "panels/TemplatesParamsWidget.h"

#include "WidgetPagesSupport.h"

#include "curves/CurveData.h"
#include "model/PluginInterfaces.h"
#include "model/GraphicsGroupData.h"
#include "templates/HalftoneStrokesTemplateData.h"
#include "tests/support/TreeDisposer.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>

#include <limits>

namespace {

using Halftone = HalftoneStrokesTemplateData;

// Builds a closed black square with one corner at the origin. refresh() runs after the points are
// set, before the curve is handed to a template.
vxGraphics square(double size)
{
    vxGraphics c = CurveData::fromPoints({{0, 0}, {size, 0}, {size, size}, {0, size}}, true,
                                         Qt::black, Qt::black);
    c.as<CurveData>()->refresh();
    return c;
}

// Inserts squares with sides 1, 2, 3 and so on, each at the index equal to the number already
// there, so index and size stay in step: index 2 holds the square of side 3.
vxGraphics halftoneWithShapes(int count)
{
    const vxGraphics h = Halftone::create();
    for (int i = 0; i < count; ++i)
        Halftone::insertCellShape(h, i, square(1 + i));
    return h;
}

// Counts the shapes in the template itself, so that a test can compare the data with what the list
// widget shows.
int shapeCount(const vxGraphics &h)
{
    return groupOf(Halftone::cellShapes(h))->childCount();
}

// Collects the label texts from top to bottom. A row may have no label item or a widget that is no
// QLabel; such rows are skipped, hence the null check before the cast.
QStringList labelTexts(const TemplatesParamsWidget &form)
{
    QStringList texts;
    for (int row = 0; row < form.formLayout->rowCount(); ++row) {
        QLayoutItem *item = form.formLayout->itemAt(row, QFormLayout::LabelRole);
        if (auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr)
            texts << label->text();
    }
    return texts;
}

// Gives null both when the form has no editor for the id and when the editor is of another type,
// so a caller that may meet either checks the result before using it.
QDoubleSpinBox *spinOf(const TemplatesParamsWidget &form, uint id)
{
    auto *control = qobject_cast<DoubleSpinControl *>(form.editorFor(id));
    return control ? control->spinBox : nullptr;
}

// The interval range keys of the settings, removed again when the test ends.
struct IntervalSettings
{
    // Being a destructor, this also runs when a failed ASSERT leaves the test early, and the other
    // tests find the default range again.
    ~IntervalSettings()
    {
        QSettings store(QStringLiteral("tessarin_config"), QString());
        store.remove(QStringLiteral("intervalMin"));
        store.remove(QStringLiteral("intervalMax"));
    }
    // Takes variants, so that a test can store text that is no number.
    void set(const QVariant &minimum, const QVariant &maximum)
    {
        QSettings store(QStringLiteral("tessarin_config"), QString());
        store.setValue(QStringLiteral("intervalMin"), minimum);
        store.setValue(QStringLiteral("intervalMax"), maximum);
    }
};

} // namespace

// With no current row the requested position is the shape count, here 3, which is one past the
// last index. The button only emits a request.
TEST(HalftoneItemsList, WithoutASelectionAddAsksForTheEndAndRemoveIsHidden)
{
    const vxGraphics h = halftoneWithShapes(3);
    HalftoneItemsList list(h);
    showWindow(&list, QSize(343, 36));
    EXPECT_EQ(list.itemsList->count(), 3);
    EXPECT_FALSE(list.removeButton->isVisible());
    QSignalSpy asked(vEnvironment::instance(), &vEnvironment::addHalftoneItemToRequest);
    QTest::mouseClick(list.addButton, Qt::LeftButton);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toInt(), 3);
    savePageGrab(&list, QStringLiteral("halftone-items.png"));
}

TEST(HalftoneItemsList, ItemTwoAddsThereAndRemoveDeletesItAndRenders)
{
    const vxGraphics h = halftoneWithShapes(4);
    // Kept as a bare address to identify the shape. It is only compared, not dereferenced, after
    // the removal.
    const GraphicsData *third = Halftone::groupChildAt(Halftone::cellShapes(h), 2).data();
    HalftoneItemsList list(h);
    showWindow(&list, QSize(343, 36));
    QListWidget *strip = list.itemsList;
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {},
                      strip->visualItemRect(strip->item(2)).center());
    ASSERT_EQ(strip->currentRow(), 2);
    EXPECT_TRUE(list.removeButton->isVisible());
    QSignalSpy asked(vEnvironment::instance(), &vEnvironment::addHalftoneItemToRequest);
    // With row 2 current the request carries that row and not the end position 4.
    QTest::mouseClick(list.addButton, Qt::LeftButton);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toInt(), 2);

    // Row 2 is clicked again so that the removal has a known current row, whatever the add request
    // did to it.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {},
                      strip->visualItemRect(strip->item(2)).center());
    // Created after the add click, so only the removal is counted: one render start and one change
    // signal.
    RenderRequests renders;
    QSignalSpy changed(vEnvironment::instance(), &vEnvironment::halftoneItemsChanged);
    QTest::mouseClick(list.removeButton, Qt::LeftButton);
    EXPECT_EQ(shapeCount(h), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(Halftone::groupChildAt(Halftone::cellShapes(h), i).data(), third);
    EXPECT_EQ(strip->count(), 3);
    EXPECT_EQ(renders.starts, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(Halftone::of(h)->dirtyFlags().base);
}

TEST(HalftoneItemsList, FollowsShapesChangedElsewhereAndARowPastThemRemovesNothing)
{
    const vxGraphics h = halftoneWithShapes(2);
    HalftoneItemsList list(h);
    showWindow(&list, QSize(343, 36));
    // Inserting a shape directly leaves the list as it is here until the signal below makes it
    // read the template again.
    Halftone::insertCellShape(h, 2, square(5));
    emit vEnvironment::instance()->halftoneItemsChanged();
    EXPECT_EQ(list.itemsList->count(), 3);

    list.itemsList->setCurrentRow(2);
    // The higher index goes first, so that index 1 is still valid for the second call. The list
    // keeps three rows with row 2 current while the template has one shape.
    Halftone::removeCellShape(h, 2); // behind the list's back
    Halftone::removeCellShape(h, 1);
    RenderRequests renders;
    QTest::mouseClick(list.removeButton, Qt::LeftButton);
    // Row 2 no longer exists in the template, so the last shape stays and nothing is rendered, but
    // the list catches up with the data.
    EXPECT_EQ(shapeCount(h), 1);
    EXPECT_EQ(list.itemsList->count(), 1);
    EXPECT_EQ(renders.starts, 0);
}

// Compares the rows with a fixed list of labels and with one derived from the template's property
// ids, so both the set and the order of the rows are pinned.
TEST(TemplatesParamsWidget, LinearTemplateGivesFourRowsWithTheirRanges)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 2);
    TemplatesParamsWidget form;
    form.addObject(mesh.templates[0]);
    form.addObject(mesh.templates[1]);
    showWindow(&form, QSize(414, 200));
    QStringList expected;
    int editors = 0;
    for (int id : templ(mesh.templates[0])->propertyIds()) {
        // Only ids with this bit get a row: 0x11000001 has it, 0x2040000 does not.
        if (!(uint(id) & 0x1000000u))
            continue;
        expected << propertyTitle(uint(id)) + QStringLiteral(": ");
        ++editors;
    }
    // Each row adds its editor's height as made (before the form is laid out) and 2.
    const int editorHeight = DoubleSpinControl(1, 0, 1, 0, 1, 0, QString()).height();
    // Four rows give four times the editor height plus 8. The form never goes below 50, and equal
    // minimum and maximum fix its height.
    const int heights = editors * (editorHeight + 2);
    EXPECT_EQ(labelTexts(form), QStringList({QStringLiteral("Angle: "), QStringLiteral("Interval: "),
                                             QStringLiteral("Dispersion: "),
                                             QStringLiteral("Middle: ")}));
    EXPECT_EQ(labelTexts(form), expected);
    EXPECT_EQ(form.minimumHeight(), std::max(heights, 50));
    EXPECT_EQ(form.maximumHeight(), form.minimumHeight());
    QDoubleSpinBox *interval = spinOf(form, 0x11000001);
    // Stops here when the editor is missing, since the lines below dereference it.
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->minimum(), 0);
    EXPECT_EQ(interval->maximum(), 2);
    EXPECT_EQ(interval->decimals(), 3);
    EXPECT_EQ(interval->singleStep(), 0.1);
    EXPECT_EQ(interval->suffix(), QStringLiteral(" mm"));
    EXPECT_EQ(spinOf(form, 0x11000002)->suffix(), QStringLiteral(" ") + QChar(0x00B0));
    EXPECT_EQ(spinOf(form, 0x11000003)->maximum(), 100);
    EXPECT_EQ(spinOf(form, 0x11000004)->maximum(), 10);
    savePageGrab(&form, QStringLiteral("linear-parameters.png"));
}

TEST(TemplatesParamsWidget, IntervalSettingsShapeTheNextForm)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    IntervalSettings settings;
    // The two limits are accepted or refused as a pair: "abc" with a valid "3" still gives 0 to 2.
    // The texts "nan" and "inf" do convert to doubles, so a successful conversion is not enough.
    const struct
    {
        QVariant minimum, maximum;
        double low, high;
    } cases[] = {
        {QStringLiteral("0.5"), QStringLiteral("6"), 0.5, 6},
        {QStringLiteral("5"), QStringLiteral("1"), 0, 2},      // inverted
        {QStringLiteral("abc"), QStringLiteral("3"), 0, 2},    // garbage
        {QStringLiteral("nan"), QStringLiteral("inf"), 0, 2},  // not finite
    };
    for (const auto &c : cases) {
        settings.set(c.minimum, c.maximum);
        // Each case needs a new form, because the range is taken from the settings when the editor
        // is built.
        TemplatesParamsWidget form;
        form.addObject(mesh.templates[0]);
        QDoubleSpinBox *interval = spinOf(form, 0x11000001);
        ASSERT_TRUE(interval);
        EXPECT_EQ(interval->minimum(), c.low) << c.minimum.toString().toStdString();
        EXPECT_EQ(interval->maximum(), c.high) << c.minimum.toString().toStdString();
    }
    EXPECT_EQ(recording.stack()->count(), 0) << "building a form writes nothing";
}

TEST(TemplatesParamsWidget, EachIntervalStepIsOneStepOnEveryTemplate)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 2);
    // Set directly on the first template, so no undo step is recorded and the stack count below
    // covers the key presses alone.
    mesh.templates[0]->setDoubleProperty(0x11000001, 1.0);
    TemplatesParamsWidget form;
    form.addObject(mesh.templates[0]);
    form.addObject(mesh.templates[1]);
    showWindow(&form, QSize(414, 200));
    QSignalSpy started(&form.notifier, &PropertiesControlNotifier::editingStarted);
    QSignalSpy done(&form.notifier, &PropertiesControlNotifier::editingFinished);
    QDoubleSpinBox *interval = spinOf(form, 0x11000001);
    const double shown = interval->value();
    // The second template may start from another value than the one shown, so its own value is
    // kept for the check after undo.
    const double secondBefore = mesh.templates[1]->doubleProperty(0x11000001, 0);
    interval->setFocus();
    QTest::keyClick(interval, Qt::Key_Up);
    QTest::keyClick(interval, Qt::Key_Up);
    // Two key presses must stay two commands; if they were merged, one undo would take back both
    // steps. Each command covers both templates.
    ASSERT_EQ(recording.stack()->count(), 2);
    EXPECT_EQ(recording.stack()->text(0), QStringLiteral("edit interval"));
    EXPECT_EQ(recording.stack()->command(0)->id(), 17);
    const double value = interval->value();
    EXPECT_NEAR(value, shown + 0.2, 1e-9);
    for (const vxGraphics &t : mesh.templates)
        EXPECT_NEAR(t->doubleProperty(0x11000001, 0), value, 1e-9);
    // The last value is stored under the property id written in decimal: 0x11000001 is 285212673.
    EXPECT_NEAR(QSettings(QStringLiteral("tessarin_config"), QString())
                    .value(QStringLiteral("285212673"))
                    .toDouble(),
                value, 1e-9);
    // Editing is announced once per step, while Return announces the end once and leaves the stack
    // alone.
    EXPECT_EQ(started.count(), 2);
    EXPECT_EQ(started.at(0).at(0).value<QWidget *>(), form.editorFor(0x11000001));
    QTest::keyClick(interval, Qt::Key_Return);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(recording.stack()->count(), 2) << "finishing records nothing";
    // Two undos take back the two steps. Each template returns to its own earlier value and not to
    // a common one.
    recording.canvas->undo();
    recording.canvas->undo();
    EXPECT_NEAR(mesh.templates[0]->doubleProperty(0x11000001, 0), shown, 1e-9);
    EXPECT_NEAR(mesh.templates[1]->doubleProperty(0x11000001, 0), secondBefore, 1e-9);
}

// Parity differs from the interval: only the first template is written, no undo step is recorded,
// and the rebuild request arrives later through the event loop.
TEST(TemplatesParamsWidget, ParityChoiceWritesTheFirstTemplateOnlyAndAsksForARebuild)
{
    RecordingCanvas recording;
    const vxGraphics first = halftoneWithShapes(2);
    const vxGraphics second = halftoneWithShapes(2);
    TemplatesParamsWidget form;
    form.addObject(first);
    form.addObject(second);
    showWindow(&form, QSize(414, 300));
    // Combo rows are found by their label.
    QComboBox *parity = nullptr;
    // Stops at the first match. Each row visited on the way must have a label item, because its
    // widget is taken without a check.
    for (int row = 0; row < form.formLayout->rowCount() && !parity; ++row) {
        auto *label = qobject_cast<QLabel *>(
            form.formLayout->itemAt(row, QFormLayout::LabelRole)->widget());
        if (label && label->text() == QStringLiteral("Parity: "))
            parity = qobject_cast<QComboBox *>(
                form.formLayout->itemAt(row, QFormLayout::FieldRole)->widget());
    }
    ASSERT_TRUE(parity);
    EXPECT_EQ(parity->size(), QSize(80, 22));
    QSignalSpy rebuild(vEnvironment::instance(), &vEnvironment::selectionChanged);
    parity->setFocus();
    QTest::keyClick(parity, Qt::Key_Down);
    EXPECT_EQ(parity->currentText(), QStringLiteral("Odd"));
    EXPECT_EQ(first->intProperty(Halftone::ParityPosId, -1), 1);
    EXPECT_EQ(second->intProperty(Halftone::ParityPosId, -1), 0);
    EXPECT_EQ(recording.stack()->count(), 0);
    // Still zero right after the key press; the signal comes only once wait() runs the event loop.
    EXPECT_EQ(rebuild.count(), 0);
    EXPECT_TRUE(rebuild.wait(1000));
    EXPECT_EQ(rebuild.count(), 1);
}

TEST(TemplatesParamsWidget, CellMinimumFollowsTheFreeMesh)
{
    TreeDisposer disposer;
    // Builds a mesh of the given size with one halftone in it and returns the range of the cell
    // size editor. A pair of -1 means the editor was not found, a value no expected range
    // contains.
    const auto cellBox = [&disposer](const QRectF &meshRect) {
        const vxGraphics mesh = FreeMeshData::create(meshRect);
        disposer.roots << mesh;
        const vxGraphics h = halftoneWithShapes(1);
        base(mesh)->appendChild(h);
        TemplatesParamsWidget form;
        form.addObject(h);
        QDoubleSpinBox *box = spinOf(form, Halftone::CellSizeId);
        return box ? std::make_pair(box->minimum(), box->maximum()) : std::make_pair(-1.0, -1.0);
    };
    // 200 x 100 mm: 20,000 mm² / 10,000.
    const auto a = cellBox(QRectF(0, 0, 200 * 2.83, 100 * 2.83));
    // The rectangles are given at 2.83 units per millimetre, so the minimum is 200 * 100 / 10,000
    // = 2, and the maximum keeps its usual 10.
    EXPECT_NEAR(a.first, 2, 0.005);
    EXPECT_EQ(a.second, 10);
    // A3 portrait: 124,740 mm², a minimum above 10 that the maximum follows.
    const auto b = cellBox(QRectF(0, 0, 297 * 2.83, 420 * 2.83));
    // 297 * 420 = 124,740, divided by 10,000 gives 12.474, shown as 12.47. With the maximum left
    // at 10 the range would be inverted.
    EXPECT_NEAR(b.first, 12.47, 0.005);
    EXPECT_EQ(b.second, b.first);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto c = cellBox(QRectF(0, 0, nan, nan));
    // A mesh without a usable area gives the smallest minimum, the same as a halftone outside any
    // mesh below.
    EXPECT_EQ(c.first, 0.01);

    TemplatesParamsWidget loose;
    const vxGraphics h = halftoneWithShapes(1);
    disposer.roots << h;
    loose.addObject(h);
    EXPECT_EQ(spinOf(loose, Halftone::CellSizeId)->minimum(), 0.01);
}

TEST(TemplatesParamsWidget, ChooserNearTheRightEdgeEndsTenPixelsInside)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // This rectangle would reach 249 pixels past the right edge; it is moved left and keeps a
    // margin of 10.
    EXPECT_EQ(placeInside(QRect(available.right() - 50, 100, 300, 300), available).right(),
              available.right() - 10);
    // Too far left and too low at once. QRect::bottom() is top + height - 1, so a height of 300
    // puts the top 299 above the wanted bottom row.
    EXPECT_EQ(placeInside(QRect(available.left() - 5, available.bottom() - 20, 300, 300),
                          available),
              QRect(available.left() + 10, available.bottom() - 10 - 299, 300, 300));
    const QRect inside(available.left() + 100, available.top() + 100, 300, 300);
    EXPECT_EQ(placeInside(inside, available), inside);

    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    TemplatesParamsWidget form;
    form.addObject(mesh.templates[0]);
    showWindow(&form, QSize(414, 150));
    // The form is 414 wide and starts 420 before the right edge, so it sits almost against it.
    form.windowHandle()->setPosition(available.right() - 420, available.top() + 200);
    // Gives the window system time to apply the move before the click places the popup.
    QTest::qWait(50);
    QTest::mouseClick(form.templateTypeButton, Qt::LeftButton);
    QWidget *popup = form.popup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->geometry().right(), available.right() - 10);
    EXPECT_EQ(popup->size(), QSize(300, 300));
    savePageGrab(popup, QStringLiteral("kind-chooser.png"));
    popup->close();
}

TEST(TemplatesParamsWidget, KindChoicePushesOneChangeThenAnnouncesIt)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 2);
    TemplatesParamsWidget form;
    form.addObject(mesh.templates[0]);
    form.addObject(mesh.templates[1]);
    showWindow(&form, QSize(414, 150));
    // Records the signals in order, with the stack count at the moment of modelChanged: "model 1"
    // shows that the command was already on the stack.
    QStringList order;
    // Receiver of the lambda connections. It is declared after the list they write to, so it is
    // destroyed first and the connections end with it.
    QObject context;
    QObject::connect(vEnvironment::instance(), &vEnvironment::modelChanged, &context,
                     [&] { order << QStringLiteral("model %1").arg(recording.stack()->count()); });
    QObject::connect(vEnvironment::instance(), &vEnvironment::selectionChanged, &context,
                     [&] { order << QStringLiteral("selection"); });
    QTest::mouseClick(form.templateTypeButton, Qt::LeftButton);
    // A QPointer turns null when the popup is deleted, which the last check relies on.
    QPointer<QWidget> popup = form.popup();
    ASSERT_TRUE(popup);
    auto *list = popup->findChild<TemplatesList *>();
    ASSERT_TRUE(list);
    QListWidgetItem *circles =
        list->listWidget->findItems(QStringLiteral("Circles"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(circles);
    QTest::mouseClick(list->listWidget->viewport(), Qt::LeftButton, {},
                      list->listWidget->visualItemRect(circles).center());
    ASSERT_EQ(recording.stack()->count(), 1);
    EXPECT_EQ(recording.stack()->text(0), QStringLiteral("change templates"));
    // The command itself may announce the selection it replaced; the form then tells the model,
    // then the selection.
    ASSERT_GE(order.size(), 2);
    EXPECT_EQ(order.mid(order.size() - 2),
              QStringList({QStringLiteral("model 1"), QStringLiteral("selection")}))
        << order.join(QLatin1Char(',')).toStdString();
    // The kinds are read from the mesh, because the change puts new objects in place of the
    // templates the test created.
    const GraphicsGroupData *meshGroup = groupOf(mesh.mesh);
    EXPECT_EQ(meshGroup->childAt(0)->classId(), 0x1001103u);
    EXPECT_EQ(meshGroup->childAt(1)->classId(), 0x1001103u);
    // Runs the event loop so that a deferred deletion can take place.
    QTest::qWait(20);
    EXPECT_TRUE(popup.isNull()) << "the popup goes once a kind is chosen";
}

// The halftone belongs to no canvas, so there is no stack to take the change: the class id stays
// and no model change is announced.
TEST(TemplatesParamsWidget, WithoutACanvasAKindChoiceChangesNothing)
{
    const vxGraphics h = halftoneWithShapes(1);
    TemplatesParamsWidget form;
    form.addObject(h);
    QSignalSpy model(vEnvironment::instance(), &vEnvironment::modelChanged);
    form._template_selected(0x1001103);
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(h->classId(), 0x1001106u);
}

TEST(TemplatesParamsWidget, PluginEditorButtonAsksForTheDockOfItsPlugin)
{
    registerTestPlugins();
    // The spy below stores the dock area in a QVariant, which needs the type to be registered.
    qRegisterMetaType<Qt::DockWidgetArea>();
    // Two plugins with different dock areas show that the area follows the plugin and is not fixed
    // in the form.
    for (const auto &c : {std::make_pair(DurevavozPluginId, Qt::BottomDockWidgetArea),
                          std::make_pair(SquaresPluginId, Qt::LeftDockWidgetArea)}) {
        const vxGraphics t = vPluginsManager::instance()->createTemplate(c.first);
        ASSERT_TRUE(t);
        TemplatesParamsWidget form;
        form.addObject(t);
        showWindow(&form, QSize(414, 150));
        auto *edit = form.findChild<EditorButton *>();
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text(), QStringLiteral("Edit"));
        QSignalSpy dock(vEnvironment::instance(), &vEnvironment::appendDockWidgetRequest);
        QTest::mouseClick(edit, Qt::LeftButton);
        // The request carries three arguments: the plugin's name, the editor widget and the dock
        // area.
        ASSERT_EQ(dock.count(), 1);
        EXPECT_EQ(dock.at(0).at(0).toString(),
                  vPluginsManager::instance()->pluginForType(c.first)->name());
        EXPECT_EQ(dock.at(0).at(2).value<Qt::DockWidgetArea>(), c.second);
        // No host takes over the widget in this test, so the test deletes it.
        delete dock.at(0).at(1).value<QWidget *>();
    }
}
