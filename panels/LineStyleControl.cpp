/*
 * Edits four line style settings through combo boxes. Two boxes store their row directly; the
 * terminals and smoothing boxes offer "no" or a number that can be typed over. load fills them
 * with signals blocked, and each user change runs through a slot into apply, which stores an undo
 * step and writes to all the edited templates. The flags terminalsEdited and smoothingEdited,
 * cleared by load and set by the number slots, keep apply from writing numbers the user has not
 * touched. Typing is applied as it happens but reported as finished only on Enter.
 */
#include "panels/LineStyleControl.h"

#include "model/vEnvironment.h"
#include "panels/DeferredIconComboBox.h"
#include "panels/QuietLayout.h"
#include "strokes/StrokesTemplateData.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

QFont smallArial()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    return font;
}

// The name is what connectSlotsByName uses to find the box's slots, so renaming a box here
// silently disconnects it.
QComboBox *styleBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaximumSize(70, 26);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setComboIconSize(box, QSize(16, 16));
    return box;
}

QIcon resourceIcon(const char *name)
{
    return widgetControlIcon(QStringLiteral(":/images/resources/") + QLatin1String(name));
}

// The number a terminals or smoothing box stands for: 0 for "no", else its second entry's text
// as a whole number (0 when it is not one).
int boxNumber(const QComboBox *box)
{
    // Covers row -1, no current entry, as well as row 0.
    if (box->currentIndex() <= 0)
        return 0;
    bool ok = false;
    // Takes whole numbers only: "5" gives 5, but "2.5" gives 0. load may show such a fraction,
    // which is one reason apply leaves an unedited number alone.
    const int value = box->itemText(1).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

LineStyleControl::LineStyleControl(QWidget *parent) : QWidget(parent)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LineStyleControl"));
    setWindowTitle(tr("Form"));
    resize(290, 28);
    setMaximumSize(16777215, 28);

    auto *layout = setQuietLayout<QHBoxLayout>(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Plain);
    frame->setLineWidth(0);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    frameLayout->setSpacing(2);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    layout->addItem(new QSpacerItem(40, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));

    const auto column = [frameLayout](const char *name, QWidget *box, bool vertical) {
        QBoxLayout *holder = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout())
                                      : static_cast<QBoxLayout *>(new QHBoxLayout());
        holder->setObjectName(QLatin1String(name));
        if (!vertical)
            holder->setSpacing(0);
        holder->setContentsMargins(0, -1, -1, -1);
        holder->addWidget(box);
        frameLayout->addLayout(holder);
    };

    curvatureBox = styleBox(frame, "curvatureBox");
    // The row is stored as width_mode and read back the same way, so the order of the icons is
    // part of the saved data. The same holds for curveCup below.
    for (const char *icon : {"curv_norm.png", "curv_sqr.png", "curv_sqrt.png"})
        curvatureBox->addItem(resourceIcon(icon), QString());
    curvatureBox->setFont(QFont(QStringLiteral("Arial")));
    curvatureBox->setToolTip(tr("Curvature of thickness"));
    column("verticalLayout", curvatureBox, true);

    terminalsBox = styleBox(frame, "terminalsBox");
    terminalsBox->addItem(resourceIcon("line_no_terms.png"), tr("no"));
    // The text of row 1 is the value itself, read by boxNumber. Until load or typing replaces it,
    // picking this row means 1 terminal; in the smoothing box it means 5.
    terminalsBox->addItem(resourceIcon("line_terms.png"), tr("1"));
    terminalsBox->setFont(smallArial());
    terminalsBox->setEditable(false);
    terminalsBox->setInsertPolicy(QComboBox::NoInsert);
    terminalsBox->setFrame(true);
    terminalsBox->setToolTip(tr("Line terminals"));
    column("verticalLayout_2", terminalsBox, true);

    curveCup = new QComboBox(frame);
    curveCup->setObjectName(QStringLiteral("curveCup"));
    curveCup->addItem(resourceIcon("style_quad_cup_black.png"), tr("quad"));
    curveCup->addItem(resourceIcon("style_round_cup_black.png"), tr("round"));
    curveCup->setMaximumSize(70, 16777215);
    curveCup->setFont(smallArial());
    curveCup->setToolTip(tr("Line cups"));
    curveCup->setCurrentIndex(0);
    column("horizontalLayout_3", curveCup, false);

    smoothThicknessBox = styleBox(frame, "smoothThicknessBox");
    smoothThicknessBox->addItem(resourceIcon("curv_hard_thickness.png"), tr("no"));
    smoothThicknessBox->addItem(resourceIcon("curv_smooth_thickness.png"), tr("5"));
    smoothThicknessBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    smoothThicknessBox->setFont(smallArial());
    smoothThicknessBox->setInsertPolicy(QComboBox::NoInsert);
    smoothThicknessBox->setFrame(true);
    smoothThicknessBox->setToolTip(tr("Smoothing"));
    column("verticalLayout_3", smoothThicknessBox, true);

    // Follows the filling of the boxes, because adding a first item changes the current index and
    // would already run apply.
    QMetaObject::connectSlotsByName(this);
    terminalsBox->installEventFilter(this);
    smoothThicknessBox->installEventFilter(this);
    connect(vEnvironment::instance(), &vEnvironment::changedTemplate, this,
            &LineStyleControl::_changed_object);
}

void LineStyleControl::load(const vxGraphics &object)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
    if (!t)
        return;
    // Without the blockers each change below would call apply, storing undo steps and writing
    // half-loaded boxes back to the templates.
    const QSignalBlocker b1(curvatureBox), b2(terminalsBox), b3(curveCup), b4(smoothThicknessBox);
    // A stored value with no row of its own leaves the box without a current entry, index -1,
    // which apply recognises and skips.
    curvatureBox->setCurrentIndex(t->width_mode);
    curveCup->setCurrentIndex(t->curve_cup);
    if (t->null_tails_count != 0) {
        terminalsBox->setCurrentIndex(1);
        // Row 1 is given the stored number before the box becomes editable, so the line edit
        // starts out with that number.
        terminalsBox->setItemText(1, QString::number(t->null_tails_count, 'g', 6));
        terminalsBox->setEditable(true);
    } else {
        terminalsBox->setCurrentIndex(0);
    }
    if (t->smooth_width != 0) {
        smoothThicknessBox->setCurrentIndex(1);
        smoothThicknessBox->setItemText(1, QString::number(t->smooth_width));
        smoothThicknessBox->setEditable(true);
    } else {
        smoothThicknessBox->setCurrentIndex(0);
    }
    // From here on the numbers count as untouched, whatever was typed for the object shown before.
    terminalsEdited = false;
    smoothingEdited = false;
}

void LineStyleControl::apply()
{
    // Comes before the first write, so that the undo step can hold the state before the edit.
    storeUndoStep(tr("Edit style"), 14);
    const int curvature = curvatureBox->currentIndex();
    const int cup = curveCup->currentIndex();
    const int terminals = boxNumber(terminalsBox);
    const int smoothing = boxNumber(smoothThicknessBox);
    const PropertiesEditScope scope;
    for (const vxGraphics &object : qAsConst(objects)) {
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
        if (!t)
            continue;
        // A box without a current entry shows a stored value it does not know: kept.
        if (curvature >= 0)
            t->width_mode = curvature;
        if (cup >= 0)
            t->curve_cup = cup;
        // With several templates holding 1, 2 and 4 terminals, a change of the cup leaves these
        // numbers as they are. Once the number itself is edited, all of them get the same one.
        if (terminalsEdited)
            t->null_tails_count = terminals;
        if (smoothingEdited)
            t->smooth_width = smoothing;
        // Runs for each template reached, also when the values written equal the old ones.
        t->invalidate(Invalidation::ContinuityLevel);
    }
}

void LineStyleControl::_changed_object(TGraphicsBase oldObject, TGraphicsBase newObject)
{
    replaceObject(oldObject, newObject);
}

void LineStyleControl::on_curvatureBox_currentIndexChanged(int)
{
    apply();
    emit notifier.editingFinished(this);
}

// Shared by both number boxes; edited refers to the box's own flag and must be set before apply,
// which tests it. Picking "no" completes the edit, so it is reported at once. Picking the number
// opens the text for typing, and the report waits for Enter.
void LineStyleControl::numberBoxIndexChanged(QComboBox *box, int index, bool &edited)
{
    box->setEditable(index > 0);
    edited = true;
    apply();
    if (index == 0)
        emit notifier.editingFinished(this);
}

// Applies the text on each change that leaves a whole number. An empty text, or "2." on the way to
// something else, is ignored and the last value stays in force.
void LineStyleControl::numberBoxTextChanged(QComboBox *box, const QString &text, bool &edited)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return;
    // Row 1 must hold the new number before apply, because boxNumber reads it from there and not
    // from the line edit. The text is also brought to its plain form: "007" becomes "7".
    const QString shown = QString::number(value);
    if (box->itemText(1) != shown) {
        // Setting the current entry's text writes it back into the line edit: not a new edit.
        const QSignalBlocker blocker(box);
        box->setItemText(1, shown);
    }
    edited = true;
    apply();
}

void LineStyleControl::on_terminalsBox_currentIndexChanged(int index)
{
    numberBoxIndexChanged(terminalsBox, index, terminalsEdited);
}

void LineStyleControl::on_terminalsBox_editTextChanged(const QString &text)
{
    numberBoxTextChanged(terminalsBox, text, terminalsEdited);
}

void LineStyleControl::on_smoothThicknessBox_currentIndexChanged(int index)
{
    numberBoxIndexChanged(smoothThicknessBox, index, smoothingEdited);
}

void LineStyleControl::on_smoothThicknessBox_editTextChanged(const QString &text)
{
    numberBoxTextChanged(smoothThicknessBox, text, smoothingEdited);
}

// A cup is chosen in one step, so unlike a typed number it is applied and reported together.
void LineStyleControl::on_curveCup_currentIndexChanged(int)
{
    apply();
    emit notifier.editingFinished(this);
}

bool LineStyleControl::eventFilter(QObject *watched, QEvent *event)
{
    // An editable combo box is the focus proxy of its line edit, so keys typed into the text
    // arrive at the box, where this filter sees them.
    if ((watched == terminalsBox || watched == smoothThicknessBox) &&
        event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Ends the typing. No apply is needed, since numberBoxTextChanged has already applied
            // each valid text; what remains is to drop the focus and report the edit as finished.
            // Returning true keeps the key release from the box.
            static_cast<QWidget *>(watched)->clearFocus();
            emit notifier.editingFinished(this);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
