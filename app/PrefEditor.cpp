/*
 * Edits the editor's preferences on one tab and the keyboard shortcuts on another. The constructor
 * builds the form, connects the slots by name and loads the stored numbers and colours, which are
 * written back when saveSettings is called. Shortcuts work differently: fillShortcutTable receives
 * the actions and remembers their state, and an edit in the table changes the live action at once.
 * The owner therefore ends with saveSettings to keep the edits or restoreShortcuts to undo them.
 * The filling flag separates the code's own table changes from the user's.
 */
#include "app/PrefEditor.h"

#include "model/ActionShortcutKey.h"
#include "model/vEnvironment.h"
#include "panels/ColorPicker.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The store "--reset_settings" clears: organisation-wide, no application name.
struct EditorStore : QSettings
{
    EditorStore() : QSettings(QStringLiteral("tessarin_config"), QString()) {}
};

// The object name matters beyond styling: connectSlotsByName uses it to find the boxes that have
// slots. The box keeps QDoubleSpinBox's default of two decimals, so 0.01 is the smallest step
// above zero it can hold.
QDoubleSpinBox *numberBox(QWidget *parent, const char *name, double low, double high, double step,
                          const QString &suffix)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setFont(QFont(QStringLiteral("Arial"), 9));
    return box;
}

// Starts from the label's current font, so only size and weight change and the family stays.
QLabel *label(QWidget *parent, const char *name, const QString &text, int points = 11,
              bool bold = false)
{
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(QLatin1String(name));
    QFont font = shown->font();
    font.setPointSize(points);
    font.setBold(bold);
    shown->setFont(font);
    return shown;
}

// Portable text reads the same in every language and on every platform, for example "Ctrl+S", so
// what is shown and stored here can be read back by shortcutFromText.
QString portable(const QKeySequence &shortcut)
{
    return shortcut.toString(QKeySequence::PortableText);
}

} // namespace

// Written to the store by name() as "#a4cdfd"; it is the fallback for both the selection and the
// frame colour.
const QColor PrefEditor::DefaultSelectionColor(164, 205, 253);

PrefEditor::PrefEditor(QWidget *parent) : QWidget(parent)
{
    // The form comes first because connecting by name needs the named children to exist. The
    // connection comes before the loading, so setting a minimum below already runs its slot.
    buildForm();
    QMetaObject::connectSlotsByName(this);

    EditorStore store;
    // Each minimum is loaded before its maximum. With a stored minimum of 3 and a maximum of 2,
    // setting the first raises the lower limit of thicknessMax to 3, and storedNumber then lifts
    // the 2 to 3.
    thicknessMin->setValue(storedNumber(store.value(QStringLiteral("thicknessMin")), 0.0,
                                        thicknessMin->minimum(), thicknessMin->maximum()));
    thicknessMax->setValue(storedNumber(store.value(QStringLiteral("thicknessMax")), 2.0,
                                        thicknessMax->minimum(), thicknessMax->maximum()));
    intervalMin->setValue(storedNumber(store.value(QStringLiteral("intervalMin")), 0.1,
                                       intervalMin->minimum(), intervalMin->maximum()));
    intervalMax->setValue(storedNumber(store.value(QStringLiteral("intervalMax")), 2.0,
                                       intervalMax->minimum(), intervalMax->maximum()));
    maxTerminalEdit->setValue(storedNumber(store.value(QStringLiteral("termNodesMax")), 10.0,
                                           maxTerminalEdit->minimum(),
                                           maxTerminalEdit->maximum()));
    saveBackup->setChecked(store.value(QStringLiteral("saveBackup"), false).toBool());
    // Set explicitly because a spin box signals only a real change: a stored minimum thickness of
    // 0 equals the box's initial value, so the slot does not run and the limit would stay at 0.01.
    thicknessMax->setMinimum(thicknessMin->value());
    intervalMax->setMinimum(intervalMin->value());
    boxPaintingQuality->setCurrentIndex(0);

    selectedColor->insertPaletteColors();
    frameColor->insertPaletteColors();
    selectedColor->setCurrentColor(
        storedColor(store.value(QStringLiteral("selected_color")), DefaultSelectionColor));
    frameColor->setCurrentColor(
        storedColor(store.value(QStringLiteral("frame_color")), DefaultSelectionColor));
    boxPaintingQuality->hide();
    labelPaintingQuality->hide();
}

// Creates widgets and ranges only; the constructor loads the values afterwards. The object names
// given here are part of the wiring, as the on_..._... slots are found through them.
void PrefEditor::buildForm()
{
    setObjectName(QStringLiteral("PrefEditor"));
    setWindowTitle(tr("Editor"));
    setStyleSheet(QStringLiteral("background: #5b5c6b; color: #ffffff;"));
    auto *verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    editorPrefs = new QTabWidget(this);
    editorPrefs->setObjectName(QStringLiteral("editorPrefs"));
    editorPrefs->setTabShape(QTabWidget::Rounded);
    verticalLayout_2->addWidget(editorPrefs);

    // Made without a parent; addTab below hands the page to the tab widget, which then owns it.
    auto *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("editorPrefsPage1_2"));
    auto *verticalLayout = new QVBoxLayout(page1);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(5, 20, 5, 5);
    verticalLayout->setSpacing(6);
    verticalLayout->addWidget(label(page1, "label_3", tr("General options:"), 11, true));
    // The suffix the save writes its backup copy with ("%1.~kvrx").
    saveBackup = new QCheckBox(tr("Save backup (*.~kvrx)"), page1);
    saveBackup->setObjectName(QStringLiteral("saveBackup"));
    saveBackup->setMinimumHeight(20);
    verticalLayout->addWidget(saveBackup);

    auto *gridLayout_2 = new QGridLayout;
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(4);
    gridLayout_2->setContentsMargins(0, 12, 0, 4);
    gridLayout_2->addWidget(label(page1, "label_12", tr("Parameters:"), 11, true), 0, 0);
    const QString mm = tr("mm");
    thicknessMin = numberBox(page1, "thicknessMin", 0, 10, 0.1, mm);
    thicknessMax = numberBox(page1, "thicknessMax", 0.01, 10, 0.1, mm);
    intervalMin = numberBox(page1, "intervalMin", 0.01, 10, 0.1, mm);
    intervalMax = numberBox(page1, "intervalMax", 0.01, 10, 0.1, mm);
    maxTerminalEdit = numberBox(page1, "maxTerminalEdit", 1, 100, 1, mm);
    gridLayout_2->addWidget(label(page1, "label_7", tr("Min thickness:")), 1, 0);
    gridLayout_2->addWidget(thicknessMin, 1, 1);
    gridLayout_2->addWidget(label(page1, "label_8", tr("Max thickness:")), 1, 2);
    gridLayout_2->addWidget(thicknessMax, 1, 3);
    gridLayout_2->addWidget(label(page1, "label_9", tr("Min interval:")), 2, 0);
    gridLayout_2->addWidget(intervalMin, 2, 1);
    gridLayout_2->addWidget(label(page1, "label_10", tr("Max interval:")), 2, 2);
    gridLayout_2->addWidget(intervalMax, 2, 3);
    gridLayout_2->addWidget(label(page1, "labelTerminal", tr("Max terminal length:")), 3, 2);
    gridLayout_2->addWidget(maxTerminalEdit, 3, 3);
    labelPaintingQuality = label(page1, "labelPaintingQuality", tr("Painting quality:"));
    boxPaintingQuality = new QComboBox(page1);
    boxPaintingQuality->setObjectName(QStringLiteral("boxPaintingQuality"));
    boxPaintingQuality->addItems({tr("Fast"), tr("Normal"), tr("Best")});
    gridLayout_2->addWidget(labelPaintingQuality, 4, 0);
    gridLayout_2->addWidget(boxPaintingQuality, 4, 1);
    selectedColor = new QtColorPicker(page1);
    selectedColor->setObjectName(QStringLiteral("selectedColor"));
    frameColor = new QtColorPicker(page1);
    frameColor->setObjectName(QStringLiteral("frameColor"));
    for (QtColorPicker *picker : {selectedColor, frameColor}) {
        picker->setFixedSize(22, 22);
        picker->setText(QStringLiteral("..."));
    }
    gridLayout_2->addWidget(label(page1, "label_2", tr("Selected color:")), 4, 2);
    gridLayout_2->addWidget(selectedColor, 4, 3);
    gridLayout_2->addWidget(label(page1, "label_4", tr("Frame color:")), 5, 2);
    gridLayout_2->addWidget(frameColor, 5, 3);
    verticalLayout->addLayout(gridLayout_2);

    verticalLayout->addWidget(
        label(page1, "label_6", tr("Default action for vector mask tool:")));
    comboBox = new QComboBox(page1);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    comboBox->addItems({tr("Create new form"), tr("Add mask to layer")});
    comboBox->setEnabled(false);
    verticalLayout->addWidget(comboBox);
    verticalLayout->addStretch();
    editorPrefs->addTab(page1, tr("Editor"));

    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("editorPrefsPage2_2"));
    auto *verticalLayout_3 = new QVBoxLayout(page2);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(5, 20, 5, 5);
    verticalLayout_3->addWidget(label(page2, "label_13", tr("Keyboard shortcuts:"), 11, true));
    // Starts with no rows: fillShortcutTable adds one per action, with the command in column 0 and
    // the shortcut in column 1.
    tableWidget = new QTableWidget(0, 2, page2);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setHorizontalHeaderLabels({tr("Command"), tr("Shortcut")});
    tableWidget->horizontalHeader()->hide();
    tableWidget->verticalHeader()->hide();
    tableWidget->setMinimumSize(482, 150);
    tableWidget->setFont(QFont(QStringLiteral("Arial"), 10));
    tableWidget->horizontalHeader()->setMinimumSectionSize(30);
    // The headers are hidden but still set the cell sizes: two columns of 230 take 460 of the 482
    // pixels of minimum width.
    tableWidget->horizontalHeader()->setDefaultSectionSize(230);
    tableWidget->verticalHeader()->setDefaultSectionSize(30);
    tableWidget->setCornerButtonEnabled(false);
    verticalLayout_3->addWidget(tableWidget);
    // Tells the user why a shortcut was refused; the next accepted edit or a reset clears it.
    shortcutNote = new QLabel(page2);
    shortcutNote->setObjectName(QStringLiteral("shortcutNote"));
    shortcutNote->setWordWrap(true);
    verticalLayout_3->addWidget(shortcutNote);
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 12, 0, 0);
    horizontalLayout->addStretch();
    pushButton = new QPushButton(tr("Reset Shortcuts"), page2);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    horizontalLayout->addWidget(pushButton);
    verticalLayout_3->addLayout(horizontalLayout);
    editorPrefs->addTab(page2, tr("Shortcuts"));
    editorPrefs->setCurrentIndex(0);
}

// Accepts both forms a store may hold, a colour object or text such as "#a4cdfd". The colour type
// is tested first, so such a value needs no detour through text. A missing entry or an unreadable
// name leaves the colour invalid and gives the fallback.
QColor PrefEditor::storedColor(const QVariant &value, const QColor &fallback)
{
    QColor colour;
    if (value.userType() == QMetaType::QColor)
        colour = value.value<QColor>();
    else if (value.canConvert<QString>())
        colour = QColor(value.toString().trimmed());
    return colour.isValid() ? colour : fallback;
}

double PrefEditor::storedNumber(const QVariant &value, double fallback, double low, double high)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Text such as "nan" or "inf" can convert successfully, and NaN cannot be ordered by qBound,
    // so the finite test must come before the clamp. With limits 0 and 10, a stored 25 becomes 10,
    // while "abc" gives the fallback.
    if (!ok || !std::isfinite(number))
        return fallback;
    return qBound(low, number, high);
}

// A sequence can hold several key presses, each stored as a key combined with its modifiers. The
// modifiers are masked off to compare the bare key, and one unknown key rejects the whole
// sequence. Callers cannot tell unreadable text from empty text: both give an empty sequence.
QKeySequence PrefEditor::shortcutFromText(const QString &text)
{
    const QKeySequence read = QKeySequence::fromString(text, QKeySequence::PortableText);
    for (int i = 0; i < read.count(); ++i) {
        if ((read[i] & ~Qt::KeyboardModifierMask) == Qt::Key_unknown)
            return QKeySequence();
    }
    return read;
}

bool PrefEditor::storeIfChanged(QSettings &store, const QString &key, const QVariant &value)
{
    // Compared as text because a settings file may return a string where a bool or number was
    // written: a stored "true" equals the bool true. A missing key counts as a change, so a first
    // save writes the value even if it is the default.
    if (store.contains(key) && store.value(key).toString() == value.toString())
        return false;
    store.setValue(key, value);
    return true;
}

void PrefEditor::on_thicknessMin_valueChanged(double value)
{
    // Raising the limit also pulls up a smaller value: with a maximum of 2, setting the minimum to
    // 3 makes the maximum 3. The minimum can therefore not pass the maximum.
    thicknessMax->setMinimum(value);
}

void PrefEditor::on_intervalMin_valueChanged(double value)
{
    intervalMax->setMinimum(value);
}

void PrefEditor::setToolTipFor(QAction *action)
{
    // An action "Save" with Ctrl+S gets the tool tip "Save (Ctrl+S)".
    if (!action->shortcut().isEmpty())
        action->setToolTip(QString("%1 (%2)").arg(action->text(), portable(action->shortcut())));
}

void PrefEditor::fillShortcutTable(QList<QAction *> actions)
{
    actionList = actions;
    // What Cancel gives back is what the actions had when the dialog first showed them: a
    // second fill (after Reset Shortcuts) must not overwrite it.
    if (before.isEmpty()) {
        for (QAction *action : qAsConst(actions)) {
            if (action)
                before.append({action, action->shortcut(), action->toolTip()});
        }
    }
    // Adding and changing cells emits itemChanged, which would otherwise be handled as the user's
    // edit.
    filling = true;
    tableWidget->clear();
    tableWidget->setRowCount(0);
    int row = 0;
    for (QAction *action : qAsConst(actions)) {
        if (!action)
            continue;
        tableWidget->insertRow(row);
        auto *command = new QTableWidgetItem;
        auto *shortcut = new QTableWidgetItem(portable(action->shortcut()));
        // The shortcut cell carries its action under role 1, and on_tableWidget_itemChanged reads
        // it back under the same role, so the two must change together. It is stored as a QObject
        // pointer and cast back there.
        shortcut->setData(1, QVariant::fromValue(static_cast<QObject *>(action)));
        // An action that opens a menu serves as a bold heading; without the editable flag its
        // shortcut cannot be changed here.
        if (action->menu()) {
            command->setText(action->text());
            QFont bold(QStringLiteral("Arial"), 10);
            bold.setWeight(75);
            for (QTableWidgetItem *item : {command, shortcut}) {
                item->setFont(bold);
                item->setFlags(Qt::ItemIsEnabled);
            }
        } else {
            // Indented by three spaces to sit under its menu heading. The command cell is not
            // editable, while the shortcut cell keeps the default flags, which allow editing.
            command->setText(QStringLiteral("   %1").arg(action->text()));
            command->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        tableWidget->setItem(row, 0, command);
        tableWidget->setItem(row, 1, shortcut);
        // Advances only for real actions, so null entries in the list leave no empty rows.
        ++row;
    }
    filling = false;
}

// Returns the first other action with exactly this shortcut, or null. Leaving out the edited
// action lets the user retype its own shortcut without a conflict.
QAction *PrefEditor::holderOf(const QKeySequence &shortcut, const QAction *except) const
{
    for (QAction *action : actionList) {
        if (action && action != except && action->shortcut() == shortcut)
            return action;
    }
    return nullptr;
}

void PrefEditor::on_tableWidget_itemChanged(QTableWidgetItem *item)
{
    if (filling || !item)
        return;
    auto *action = qobject_cast<QAction *>(item->data(1).value<QObject *>());
    if (!action)
        return;
    // Cleared or unreadable text gives an empty sequence, which skips the conflict search, since
    // many actions may have no shortcut, and removes the action's shortcut.
    const QKeySequence wanted = shortcutFromText(item->text());
    // Two actions with one shortcut both go dead (Qt calls it ambiguous): the edit is refused.
    QAction *holder = wanted.isEmpty() ? nullptr : holderOf(wanted, action);
    if (holder) {
        shortcutNote->setText(tr("%1 is already the shortcut of \"%2\".")
                                  .arg(portable(wanted), holder->text().remove(QLatin1Char('&'))));
    } else {
        shortcutNote->clear();
        action->setShortcut(wanted);
        setToolTipFor(action);
    }
    // The cell is rewritten from the action in either case: a refused edit falls back to the old
    // shortcut, and an accepted one appears in its normal spelling, "ctrl+s" as "Ctrl+S". The flag
    // keeps this write from calling the slot again.
    filling = true;
    item->setText(portable(action->shortcut()));
    filling = false;
}

void PrefEditor::on_pushButton_clicked()
{
    QSettings builtIn(QStringLiteral("actions"), QStringLiteral("default_actions"));
    for (QAction *action : qAsConst(actionList)) {
        // An action for which no key is found in the built-in store keeps its present shortcut.
        const QString key = action ? storedShortcutKey(action, actionList, builtIn) : QString();
        if (!key.isEmpty())
            action->setShortcut(shortcutFromText(builtIn.value(key, QString()).toString()));
    }
    for (QAction *action : qAsConst(actionList)) {
        if (action)
            setToolTipFor(action);
    }
    shortcutNote->clear();
    // Rebuilds the rows from the changed actions. The state remembered at the first fill is kept,
    // so restoreShortcuts can still undo the reset.
    fillShortcutTable(actionList);
}

// Returns the shortcuts and tool tips to their state at the first fill. The numbers and colours
// need no undo, as they reach the store only through saveSettings. The remembered actions must
// still exist when this runs.
void PrefEditor::restoreShortcuts()
{
    for (const Kept &kept : qAsConst(before)) {
        kept.action->setShortcut(kept.shortcut);
        kept.action->setToolTip(kept.toolTip);
    }
}

// The result tells whether an editor preference was written; changes to shortcuts are saved as
// well but do not count towards it.
bool PrefEditor::saveSettings()
{
    EditorStore store;
    bool changed = false;
    // The |= operator evaluates its right side even when changed is already true, so each value
    // gets stored; a short-circuiting || would stop at the first change.
    changed |= storeIfChanged(store, QStringLiteral("thicknessMin"), thicknessMin->value());
    changed |= storeIfChanged(store, QStringLiteral("thicknessMax"), thicknessMax->value());
    changed |= storeIfChanged(store, QStringLiteral("intervalMin"), intervalMin->value());
    changed |= storeIfChanged(store, QStringLiteral("intervalMax"), intervalMax->value());
    changed |= storeIfChanged(store, QStringLiteral("termNodesMax"), maxTerminalEdit->value());
    changed |= storeIfChanged(store, QStringLiteral("saveBackup"), saveBackup->isChecked());
    changed |= storeIfChanged(store, QStringLiteral("painting_quality"), boxPaintingQuality->currentIndex());
    // As text: readers that take the value as a string and those that take a colour both read it.
    changed |= storeIfChanged(store, QStringLiteral("selected_color"),
                   storedColor(selectedColor->currentColor(), DefaultSelectionColor).name());
    changed |= storeIfChanged(store, QStringLiteral("frame_color"),
                   storedColor(frameColor->currentColor(), DefaultSelectionColor).name());

    // The user's shortcuts, which start-up applies over the built-in ones. Only what differs
    // from the built-in store is kept, so a later program version's new defaults still reach
    // actions the user never changed; "" keeps an action without a shortcut.
    QSettings user(QStringLiteral("tessarin_config"), QStringLiteral("actions"));
    QSettings builtIn(QStringLiteral("actions"), QStringLiteral("default_actions"));
    for (QAction *action : qAsConst(actionList)) {
        // Menu headings cannot be edited in the table, so nothing is stored for them.
        if (!action || action->menu())
            continue;
        const QString name = actionShortcutKey(action);
        const QString now = portable(action->shortcut());
        const QString builtInKey = storedShortcutKey(action, actionList, builtIn);
        // Sequences are compared, not their text, so a different spelling in the built-in store
        // makes no difference. An action without a built-in entry does not count as unchanged, so
        // its shortcut is stored even when empty.
        const bool asBuiltIn =
            !builtInKey.isEmpty() &&
            shortcutFromText(builtIn.value(builtInKey, QString()).toString()) == action->shortcut();
        // An entry under the text, from before the store was keyed by name, has had its say at
        // start-up: the named entry replaces it.
        const QString oldKey = storedShortcutKey(action, actionList, user);
        if (!oldKey.isEmpty() && oldKey != name)
            user.remove(oldKey);
        // With a built-in Ctrl+S, a change to Ctrl+Shift+S is written under the action's name;
        // going back to Ctrl+S removes that entry, and the built-in store decides again.
        if (!asBuiltIn)
            storeIfChanged(user, name, now);
        else if (user.contains(name))
            user.remove(name);
    }
    return changed;
}
