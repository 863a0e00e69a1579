/*
 * Edits the basrelief values of strokes templates through a rise control, two combo boxes for
 * trembling and smoothing, and a power switch. load copies one template's values into the widgets
 * without setting off their slots. In the other direction, a user's edit reaches a slot that calls
 * apply, which writes the values of all four widgets into every template in objects. The notifier
 * tells listeners when an edit starts or ends; typing in a box is applied as it goes, but its end
 * is reported only on Enter.
 */
#include "panels/BasreliefControl.h"

#include "model/vEnvironment.h"
#include "panels/DashedLineAdvancedControl.h"
#include "panels/DeferredIconComboBox.h"
#include "panels/QuietLayout.h"
#include "panels/RiseControl.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesTemplateData.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Gives the fewest digits that read back as the same double, so 0.1 shows as 0.1 and not as a long
// row of digits.
QString shortestText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Makes a box with two fixed items: item 0 means "no" and item 1 carries the number. Other methods
// rely on these indexes, and the object name must match the on_ slots of the class.
QComboBox *numberBox(QWidget *parent, const char *name, const char *noIcon, const char *numberIcon,
                     const QString &number, const QString &toolTip)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItem(widgetControlIcon(QString::fromLatin1(noIcon)), QString());
    box->addItem(widgetControlIcon(QString::fromLatin1(numberIcon)), QString());
    box->setItemText(0, BasreliefControl::tr("no"));
    box->setItemText(1, number);
    box->setMaximumSize(60, 24);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    box->setFont(font);
    box->setStyleSheet(QString());
    box->setEditable(false);
    // Enter in the line edit must not add the typed text as a third item.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setComboIconSize(box, QSize(16, 16));
    box->setFrame(true);
    box->setToolTip(toolTip);
    return box;
}

// Item 1 takes the number; what the user is typing stays in the line edit as typed.
void setNumberText(QComboBox *box, const QString &text)
{
    QLineEdit *edit = box->isEditable() ? box->lineEdit() : nullptr;
    const QString typed = edit ? edit->text() : QString();
    const int cursor = edit ? edit->cursorPosition() : 0;
    const QSignalBlocker blocker(box);
    box->setItemText(1, text);
    // Changing the current item's text also rewrites the line edit. On the way to 1.05 the user
    // passes 1.0, whose item text is 1; without putting the typed text back, the edit would drop
    // to 1 and the number could not be finished.
    if (edit && edit->text() != typed) {
        const QSignalBlocker editBlocker(edit);
        edit->setText(typed);
        edit->setCursorPosition(cursor);
    }
}

void setBoxEditable(QComboBox *box, bool editable)
{
    // An unchanged state returns early, so a line edit in use keeps its text and cursor.
    if (box->isEditable() == editable)
        return;
    // Making a box editable gives it a line edit that shows the current item's text.
    const QSignalBlocker blocker(box);
    box->setEditable(editable);
    if (editable)
        box->lineEdit()->setText(box->itemText(box->currentIndex()));
}

} // namespace

BasreliefControl::BasreliefControl(QWidget *parent) : QWidget(parent)
{
    // Comes before the boxes, whose icons are loaded from resource paths.
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("BasreliefControl"));
    setWindowTitle(tr("Form"));
    resize(286, 26);
    setMaximumSize(16777215, 26);

    auto *layout = setQuietLayout<QHBoxLayout>(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto column = [layout](const char *name, QWidget *widget) {
        auto *holder = new QVBoxLayout();
        holder->setObjectName(QLatin1String(name));
        holder->addWidget(widget);
        layout->addLayout(holder);
    };
    riseAdvancedControl = new RiseAdvancedControl(this);
    riseAdvancedControl->setObjectName(QStringLiteral("riseAdvancedControl"));
    riseAdvancedControl->setMinimumWidth(80);
    riseAdvancedControl->setMaximumSize(16777215, 26);
    column("verticalLayout", riseAdvancedControl);
    tremblingBox = numberBox(this, "tremblingBox", ":/images/resources/straight.png",
                             ":/images/resources/trembling.png", QStringLiteral("1"),
                             tr("Trembling"));
    column("verticalLayout_2", tremblingBox);
    smoothBox = numberBox(this, "smoothBox", ":/images/resources/curv_hard_thickness.png",
                          ":/images/resources/curv_smooth_thickness.png", QStringLiteral("5"),
                          tr("Smoothing"));
    smoothBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column("verticalLayout_3", smoothBox);
    basreliefSwitcher = makePowerSwitch(this, "basreliefSwitcher");
    column("verticalLayout_4", basreliefSwitcher);
    // The rise column takes the spare width; the other three have no stretch.
    layout->setStretch(0, 100);

    // Finds the slots of the two boxes and the switch by object name, so it has to follow their
    // creation and naming.
    QMetaObject::connectSlotsByName(this);
    connect(riseAdvancedControl, &RiseAdvancedControl::editingStarted, this,
            &BasreliefControl::_rise_control_editing_started);
    connect(riseAdvancedControl, &RiseAdvancedControl::editingFinished, this,
            &BasreliefControl::_rise_control_editing_finished);
    connect(vEnvironment::instance(), &vEnvironment::changedTemplate, this,
            &BasreliefControl::_changed_object);
    tremblingBox->installEventFilter(this);
    smoothBox->installEventFilter(this);
}

// Fills the widgets from one template; an object that is not a template leaves them as they are.
void BasreliefControl::load(const vxGraphics &object)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
    if (!t)
        return;
    {
        // Without the blockers, setting an index or text would run the box slots, and apply would
        // store an undo step and write half-loaded values back. The switch needs none, because
        // setChecked does not emit clicked.
        const QSignalBlocker trembling(tremblingBox);
        const QSignalBlocker smooth(smoothBox);
        // The stored rise serves as the maximum as well as the value.
        riseAdvancedControl->setMaximum(t->bsrf_rise);
        riseAdvancedControl->setValue(t->bsrf_rise);
        riseAdvancedControl->setColor(QColor::fromRgba(t->strokeColor()));
        basreliefSwitcher->setChecked(t->enbl_basrelief);
        if (t->bsrf_random != 0) {
            tremblingBox->setCurrentIndex(1);
            // The item text is set before the box becomes editable, because a new line edit starts
            // with the text of the current item. When the value is 0, item 1 keeps its earlier
            // number, which is offered again if the user picks it.
            tremblingBox->setItemText(1, shortestText(t->bsrf_random));
            setBoxEditable(tremblingBox, true);
        } else {
            tremblingBox->setCurrentIndex(0);
            setBoxEditable(tremblingBox, false);
        }
        if (t->bsrf_smoothness != 0) {
            smoothBox->setCurrentIndex(1);
            smoothBox->setItemText(1, QString::number(t->bsrf_smoothness));
            setBoxEditable(smoothBox, true);
        } else {
            smoothBox->setCurrentIndex(0);
            setBoxEditable(smoothBox, false);
        }
    }
    riseAdvancedControl->setEnabled(t->enbl_basrelief);
    tremblingBox->setEnabled(t->enbl_basrelief);
    smoothBox->setEnabled(t->enbl_basrelief);
}

// Writes all four values, not just the edited one: if the templates differ in rise, a click on the
// switch gives every one of them the rise shown here. The undo step is stored first, while the
// templates still hold their old values.
void BasreliefControl::apply()
{
    storeUndoStep(tr("Edit basrelief"), 15);
    const double rise = riseAdvancedControl->riseControl->value();
    const bool on = basreliefSwitcher->isChecked();
    int smoothing = 0;
    // The number is read from item 1 and not from the line edit, which may hold unfinished text.
    if (smoothBox->currentIndex() == 1)
        smoothing = smoothBox->itemText(1).toInt(); // 0 when it is not a whole number
    double trembling = 0;
    if (tremblingBox->currentIndex() == 1) {
        bool ok = false;
        const double typed = tremblingBox->itemText(1).toDouble(&ok);
        trembling = ok && std::isfinite(typed) ? typed : 0.0;
    }
    const PropertiesEditScope scope;
    for (const vxGraphics &object : qAsConst(objects)) {
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
        if (!t)
            continue;
        t->bsrf_rise = rise;
        t->bsrf_smoothness = smoothing;
        t->bsrf_random = trembling;
        t->enbl_basrelief = on;
        t->invalidate(Invalidation::BasreliefLevel);
    }
}

bool BasreliefControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && (watched == tremblingBox || watched == smoothBox)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter needs no apply, since each valid text was applied while it was typed. It only
        // drops the focus and reports the end of the edit, and the event goes no further.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QWidget *>(watched)->clearFocus();
            emit notifier.editingFinished(this);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BasreliefControl::_changed_object(TGraphicsBase oldObject, TGraphicsBase newObject)
{
    replaceObject(oldObject, newObject);
}

void BasreliefControl::_rise_control_editing_started(RiseControl *)
{
    emit notifier.editingStarted(this);
}

void BasreliefControl::_rise_control_editing_finished(RiseControl *)
{
    // The templates are written before listeners hear that the edit is over, so they find the new
    // values.
    apply();
    emit notifier.editingFinished(this);
}

void BasreliefControl::on_tremblingBox_currentIndexChanged(int index)
{
    setBoxEditable(tremblingBox, index > 0);
    apply();
    // Choosing "no" is a complete edit. Choosing the number applies it at once, but the user may
    // go on typing, so the end is left to Enter.
    if (index == 0)
        emit notifier.editingFinished(this);
}

void BasreliefControl::on_tremblingBox_editTextChanged(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Empty or unfinished text is ignored, and so is the "no" that appears in the line edit when
    // item 0 is picked. Item 1 and the templates then keep the last valid number.
    if (!ok || !std::isfinite(value))
        return;
    setNumberText(tremblingBox, shortestText(value));
    apply();
}

void BasreliefControl::on_basreliefSwitcher_clicked(bool checked)
{
    // Only the widgets are disabled, as in load. apply still writes their values when the switch
    // is off, so the numbers are kept for switching on again.
    tremblingBox->setEnabled(checked);
    smoothBox->setEnabled(checked);
    riseAdvancedControl->setEnabled(checked);
    apply();
    emit notifier.editingFinished(this);
}

void BasreliefControl::on_smoothBox_currentIndexChanged(int index)
{
    setBoxEditable(smoothBox, index > 0);
    apply();
    if (index == 0)
        emit notifier.editingFinished(this);
}

void BasreliefControl::on_smoothBox_editTextChanged(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Only whole numbers pass: typing 12 applies 1 and then 12, while typing 2.5 stays at the 2
    // applied first.
    if (!ok)
        return;
    setNumberText(smoothBox, QString::number(value));
    apply();
}
