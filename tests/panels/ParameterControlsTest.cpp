/*
 * Tests the small parameter controls and the template list by what they show and which signals
 * they send, in which order. SignalLog turns the three signals of a value control into lines of
 * text, so that order, id and value are compared in one go. The interval tests check clamping,
 * rounding and marker pixels, and the line properties test checks that retyping a shown value
 * leaves the undo stack empty. The list tests check that a choice and a cancel each report once
 * and never both.
 */
#include "panels/DoubleSpinControl.h"
#include "panels/IntervalControl.h"
#include "panels/TemplatesList.h"

#include "WidgetPagesSupport.h"

#include "model/PluginInterfaces.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The signals of a value control in the order they came.
struct SignalLog
{
    // Value must be named by the caller because it cannot be deduced from the pointer; it is
    // double for the spin control and bool for the check box. Ids are written in hex without a
    // prefix, so 0x1100000c appears as "1100000c", and true appears as 1.
    template <class Control, class Value>
    void watch(Control *control)
    {
        QObject::connect(control, &Control::editingStarted, &context,
                         [this](QWidget *) { lines.append(QStringLiteral("started")); });
        QObject::connect(control, &Control::valueChanged, &context, [this](uint id, Value value) {
            lines.append(QStringLiteral("value %1 %2").arg(id, 0, 16).arg(value));
        });
        QObject::connect(control, &Control::editingFinished, &context, [this](uint id, QWidget *) {
            lines.append(QStringLiteral("finished %1").arg(id, 0, 16));
        });
    }
    QStringList lines;
    // The connections end with this object. As the last member it is destroyed before the lines
    // that the lambdas write to.
    QObject context;
};

} // namespace

TEST(DoubleSpinControl, AStepReportsStartAndValueAndFinishingReportsOnlyTheEnd)
{
    // The arguments are the id, value, step, minimum, maximum, decimals and unit. The unit appears
    // in the suffix with a space before it.
    DoubleSpinControl control(0x11000001, 0.5, 0.1, 0, 2, 3, QStringLiteral("mm"));
    SignalLog log;
    log.watch<DoubleSpinControl, double>(&control);
    showWindow(&control, QSize(128, 25));
    EXPECT_EQ(control.spinBox->suffix(), QStringLiteral(" mm"));
    EXPECT_EQ(control.spinBox->decimals(), 3);
    EXPECT_EQ(control.value(), 0.5);
    control.spinBox->setFocus();
    // One step of 0.1 takes 0.5 to 0.6. The start is reported before the value, and no finish may
    // follow yet.
    QTest::keyClick(control.spinBox, Qt::Key_Up);
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("started"),
                                            QStringLiteral("value 11000001 0.6")}));
    // Emptied so that the next comparison holds only what leaving the box adds.
    log.lines.clear();
    // Leaving the box finishes the edit; the step was reported already.
    // (Return would run the box's own interpretation, which reports its value once more.)
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    // sendEvent delivers the event before it returns, so the log is complete on the next line.
    QApplication::sendEvent(control.spinBox, &leave);
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("finished 11000001")}));
}

TEST(DoubleSpinControl, DamagedRangeAndValueStayUsable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The minimum of 10 lies above the maximum of 2. The check asks only for an ordered range, not
    // for a particular way of repairing it.
    DoubleSpinControl inverted(1, 5, 1, 10, 2, 0, QString());
    EXPECT_LE(inverted.spinBox->minimum(), inverted.spinBox->maximum());
    DoubleSpinControl notANumber(1, nan, 1, 0, 10, 0, QString());
    // NaN compares false with every number, so a plain range check would let it through; the
    // control has to show 0 here.
    EXPECT_EQ(notANumber.value(), 0);
}

TEST(BoolControl, AClickReportsStartedValueFinished)
{
    BoolControl control(0x1100000c, false);
    SignalLog log;
    log.watch<BoolControl, bool>(&control);
    showWindow(&control, QSize(19, 20));
    QTest::mouseClick(control.checkBox, Qt::LeftButton, {},
                      control.checkBox->rect().center());
    // Unlike the spin control, a check box has no open edit: one click sends start, value and
    // finish together.
    EXPECT_EQ(log.lines,
              QStringList({QStringLiteral("started"), QStringLiteral("value 1100000c 1"),
                           QStringLiteral("finished 1100000c")}));
}

TEST(IntervalControl, SetValueClampsAndRoundsToATenth)
{
    IntervalControl control;
    control.setMaximum(4);
    showWindow(&control, QSize(107, 20));
    QSignalSpy changed(&control, &IntervalControl::valueChanged);
    // With a maximum of 4, 2.46 rounds up to 2.5, -1 and 7 are moved to the ends of the range, and
    // 0.04 rounds down to 0.
    const struct
    {
        double in, out;
    } cases[] = {{2.46, 2.5}, {-1, 0}, {7, 4}, {0.04, 0}};
    for (const auto &c : cases) {
        control.setValue(c.in);
        EXPECT_DOUBLE_EQ(control.value(), c.out) << c.in;
    }
    // One signal for each call, also for values that were clamped or rounded.
    EXPECT_EQ(changed.count(), 4);
    control.setValue(2);
    // The usable width is 100, and a value of 2 out of 4 puts the marker at half of it.
    EXPECT_EQ(control.markerPosition(), 50); // u = 107 - 7
    // The bar grows with the value: 0.8 of the height of 20 is 16, and half of that is 8.
    EXPECT_EQ(control.bar->height(), int(20 * 0.8 * 0.5));

    control.resize(10, 20);
    control.updateLayout();
    // 10 - 7 would leave only 3, so the width is held at 7; half of it is 3.5, cut to 3.
    EXPECT_EQ(control.markerPosition(), int(7 * 0.5)) << "a narrow control keeps a width of 7";
}

TEST(IntervalControl, ZeroMaximumKeepsTheMarkerAtTheLeftEnd)
{
    IntervalControl control;
    control.setMaximum(0);
    showWindow(&control, QSize(100, 20));
    control.setValue(3);
    // With a maximum of 0 the value is clamped to 0, and value / maximum would be 0 / 0. The
    // marker must still get a usable position.
    EXPECT_EQ(control.value(), 0);
    EXPECT_EQ(control.markerPosition(), 0);
    // A negative maximum puts the upper limit below the lower one. The marker and the bar have to
    // stay at 0 all the same.
    control.setMaximum(-5);
    control.setValue(1);
    EXPECT_EQ(control.markerPosition(), 0);
    EXPECT_EQ(control.bar->height(), 0);
}

TEST(LinePropertiesControl, TypingTheShownIntervalAppliesNothing)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    // Stores 4.245 before addObject, so that the edit shows a text made from it.
    mesh.templates[0]->setDoubleProperty(0x11000001, 1.5 * 2.83);
    LinePropertiesControl control;
    control.addObject(mesh.templates[0]);
    showWindow(&control, QSize(200, 26));
    const QString shown = control.intervalEdit->text();
    control.intervalEdit->setFocus();
    control.intervalEdit->selectAll();
    // The shown text may be rounded, so reading it back need not give exactly the stored number.
    // Typing it again must still not count as a change.
    QTest::keyClicks(control.intervalEdit, shown);
    QTest::keyClick(control.intervalEdit, Qt::Key_Return);
    EXPECT_EQ(recording.stack()->count(), 0);
}

namespace {

// Returns null when no row has exactly this text, so callers that click must name an existing row.
QListWidgetItem *rowNamed(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void clickRow(QListWidget *list, QListWidgetItem *item)
{
    // A row outside the visible part has no point that could be clicked, so it is scrolled into
    // view first. The click goes to the viewport because that is the widget that receives an item
    // view's mouse events.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(item).center());
}

} // namespace

TEST(TemplatesList, NineKindsThenThePlugins)
{
    // The plug-ins have to be registered before the list is built, or their rows would be missing.
    registerTestPlugins();
    TemplatesList list;
    const QList<ICustomTemplatePlugin *> plugins = vPluginsManager::instance()->templatePlugins();
    ASSERT_EQ(list.listWidget->count(), 9 + plugins.size());
    ASSERT_GE(plugins.size(), 2);
    // The built-in codes follow each other from 0x1001101, so row 6, "Wireframes", carries
    // 0x1001107, the code the click test expects.
    for (int row = 0; row < 9; ++row)
        EXPECT_EQ(list.listWidget->item(row)->data(TemplatesList::TypeRole).toUInt(),
                  0x1001101u + uint(row));
    EXPECT_EQ(list.listWidget->item(6)->text(), QStringLiteral("Wireframes"));
    for (int i = 0; i < plugins.size(); ++i) {
        const QListWidgetItem *item = list.listWidget->item(9 + i);
        // A plug-in without a name (another test in this process may register one) is listed
        // by its type code.
        const QString caption =
            plugins[i]->name().isEmpty()
                ? QStringLiteral("Plug-in %1").arg(plugins[i]->typeId(), 8, 16, QLatin1Char('0'))
                : plugins[i]->name();
        // A code used as caption has eight hex digits, padded with zeros: 0x1001107 would read
        // "Plug-in 01001107".
        EXPECT_EQ(item->text(), caption);
        EXPECT_EQ(item->data(TemplatesList::TypeRole).toUInt(), plugins[i]->typeId());
    }
    EXPECT_TRUE(rowNamed(list.listWidget, QStringLiteral("Durevavoz")));
}

TEST(TemplatesList, ClickOnWireframesClosesThenReportsItsCode)
{
    TemplatesList list;
    showWindow(&list, QSize(289, 280));
    // Starts as true, so the check below also fails when the signal never comes.
    bool visibleAtSignal = true;
    QList<uint> chosen;
    QObject context;
    QObject::connect(&list, &TemplatesList::templateSelected, &context, [&](uint type) {
        // Visibility is read while the signal is being handled. After the click it would be false
        // in either order and prove nothing.
        visibleAtSignal = list.isVisible();
        chosen.append(type);
    });
    QSignalSpy canceled(&list, &TemplatesList::templatesCanceled);
    clickRow(list.listWidget, rowNamed(list.listWidget, QStringLiteral("Wireframes")));
    EXPECT_EQ(chosen, QList<uint>({0x1001107u}));
    EXPECT_FALSE(visibleAtSignal) << "the frame closes before it reports";
    // Closing the frame after a choice must not also count as a cancel.
    EXPECT_EQ(canceled.count(), 0);
}

TEST(TemplatesList, CloseButtonAndEscapeInAPopupCancelOnce)
{
    {
        TemplatesList list;
        showWindow(&list, QSize(289, 280));
        QSignalSpy canceled(&list, &TemplatesList::templatesCanceled);
        QSignalSpy chosen(&list, &TemplatesList::templateSelected);
        QTest::mouseClick(list.toolButton, Qt::LeftButton);
        EXPECT_EQ(canceled.count(), 1);
        EXPECT_EQ(chosen.count(), 0);
        EXPECT_FALSE(list.isVisible());
    }
    // As the parameter form shows it: inside a frameless popup, keys routed by Qt to the popup.
    QWidget popup(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(&popup);
    // The popup owns the list, so it is not deleted here.
    auto *list = new TemplatesList(&popup);
    layout->addWidget(list);
    QSignalSpy canceled(list, &TemplatesList::templatesCanceled);
    QSignalSpy chosen(list, &TemplatesList::templateSelected);
    popup.setGeometry(100, 100, 300, 300);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    list->listWidget->setFocus();
    // The key goes to the popup's window and not to the list, so that Qt finds the receiver as it
    // does for a real key. windowHandle() is null until the popup has been shown.
    QTest::keyClick(popup.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(canceled.count(), 1);
    EXPECT_EQ(chosen.count(), 0);
    QTest::keyClick(popup.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(canceled.count(), 1) << "other keys do nothing";
}
