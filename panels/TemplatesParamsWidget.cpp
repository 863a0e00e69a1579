/*
 * Shows the parameters of a strokes template as a form and writes edits back. load() walks the
 * template's property ids, and makeEditor() gives each known id a control with its range, unit and
 * current value. Number and check box edits come back through the _..._changed slots, which apply
 * them to all of the panel's objects; a choice box writes through its own ComboPropertyPerformer
 * to the one template it was made for. The type button opens a popup TemplatesList, whose pick
 * becomes an undoable change of kind. Finite numbers and check states are also remembered in
 * vEnvironment.
 */
#include "panels/TemplatesParamsWidget.h"

#include "canvas/vGLWidget.h"
#include "model/ObjectFactory.h"
#include "model/PluginInterfaces.h"
#include "model/vEnvironment.h"
#include "model/vPluginsManager.h"
#include "panels/DoubleSpinControl.h"
#include "panels/HalftoneItemsList.h"
#include "panels/PropertyCaptions.h"
#include "panels/TemplatesList.h"
#include "project/TemplateCommands.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/CustomTemplateData.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr uint CellWidth = 0x11000051;
constexpr uint CellHeight = 0x11000052;
constexpr uint PluginEditor = 0x11000301;
// Read from a template as a yes or no, never shown as a row: it lacks the bit 0x1000000 that
// load() asks for.
constexpr quint32 HalftoneCanMorph = 0x100001;
const QString Degree = QString(QChar(0x00B0));

// The interval's range from the settings; a damaged pair (unreadable, not finite, inverted)
// gives the default 0..2.
void intervalRange(double &minimum, double &maximum)
{
    const QSettings store(QStringLiteral("tessarin_config"), QString());
    bool minOk = false;
    bool maxOk = false;
    // The limits are parsed as text with a decimal point, whatever the system's locale. One bad
    // limit discards both: "3" and "1" are inverted and give 0..2, while two equal limits pass and
    // leave a single value.
    const double lo = store.value(QStringLiteral("intervalMin"), QStringLiteral("0")).toString().toDouble(&minOk);
    const double hi = store.value(QStringLiteral("intervalMax"), QStringLiteral("2")).toString().toDouble(&maxOk);
    if (minOk && maxOk && std::isfinite(lo) && std::isfinite(hi) && lo <= hi) {
        minimum = lo;
        maximum = hi;
    } else {
        minimum = 0;
        maximum = 2;
    }
}

// A cell under a free mesh is at least the mesh's area in mm² / 10000, as the halftone kind
// enforces; elsewhere 0.01.
double cellMinimum(const vxGraphics &object)
{
    const GraphicsBaseData *t = object.as<GraphicsBaseData>();
    if (!t || !isFreeMesh(t->parent()))
        return 0.01;
    const GraphicsBaseData *mesh = t->parent().as<GraphicsBaseData>();
    // The area is that of the upright rectangle around the transformed bounds, not of the mesh
    // outline, so turning a mesh can raise its minimum. Bounds of 283 by 283 units are 100 by 100
    // mm, and 10,000 / 10,000 gives a minimum of 1. A result that is not finite, or is below 0.01,
    // falls back to 0.01.
    const QRectF bounds = mesh->transform().mapRect(mesh->boundingRect());
    const double area = (bounds.width() / 2.83) * (bounds.height() / 2.83) / 10000;
    return std::isfinite(area) && area > 0.01 ? area : 0.01;
}

QComboBox *choiceBox(const QStringList &texts)
{
    auto *box = new QComboBox();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    box->setFont(font);
    box->setFixedSize(80, 22);
    for (const QString &text : texts)
        box->addItem(QIcon(), text);
    return box;
}

} // namespace

// Moves the rectangle, never resizes it. One that already fits is returned untouched, even when it
// touches the edge; the margin of 10 applies only once it sticks out somewhere, and then on both
// axes. In an area of 1920 by 1080 at the origin, a 300 by 300 rectangle at (1700, 900) has its
// right edge at 1999 and its bottom at 1199; they move to 1909 and 1069, which puts it at (1610,
// 770).
QRect placeInside(QRect rect, const QRect &available)
{
    if (available.contains(rect))
        return rect;
    if (rect.left() < available.left() + 10)
        rect.moveLeft(available.left() + 10);
    else if (rect.right() > available.right() - 10)
        rect.moveRight(available.right() - 10);
    if (rect.bottom() > available.bottom() - 10)
        rect.moveBottom(available.bottom() - 10);
    else if (rect.top() < available.top() + 10)
        rect.moveTop(available.top() + 10);
    return rect;
}

// The combo is the parent, so the performer goes away with it when load() clears the form. The
// connection reports every later index change, including one made by code, so the starting index
// must be set before the performer is created.
ComboPropertyPerformer::ComboPropertyPerformer(uint id, const vxGraphics &tmpl, QComboBox *combo)
    : QObject(combo), id(id), tmpl(tmpl), combo(combo)
{
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ComboPropertyPerformer::propertyChanged);
}

void ComboPropertyPerformer::propertyChanged(int index)
{
    if (GraphicsData *t = tmpl.data()) {
        const PropertiesEditScope scope;
        t->setIntProperty(id, index);
    }
    emit editingFinished(id, combo);
    // The signal is sent from the event loop 100 ms later, not from inside the combo's own signal,
    // where a handler that rebuilt the form would delete the combo while it is still emitting. The
    // environment is the context object, so the signal goes out even if this performer is gone by
    // then.
    QTimer::singleShot(100, vEnvironment::instance(), &vEnvironment::selectionChanged);
}

void ComboPropertyPerformer::halftoneItemsChanged()
{
    const GraphicsData *t = tmpl.data();
    if (t && t->boolProperty(HalftoneCanMorph, false)) {
        combo->setEnabled(true);
        return;
    }
    // If the index was not 0, this runs propertyChanged(), which stores 0 in the template and
    // reports an edit; if it was 0 already, nothing is written. A null template also ends up here,
    // and the write is then skipped.
    combo->setCurrentIndex(0);
    combo->setEnabled(false);
}

EditorButton::EditorButton(const vxGraphics &tmpl) : QPushButton(QStringLiteral("Edit")), tmpl(tmpl)
{
    connect(this, &QPushButton::pressed, this, &EditorButton::_pressed);
}

void EditorButton::_pressed()
{
    // A null template gives type 0, and a type that no plug-in answers for makes the press do
    // nothing.
    const quint32 type = tmpl ? tmpl->classId() : 0u;
    ICustomTemplatePlugin *plugin = vPluginsManager::instance()->pluginForType(type);
    if (!plugin)
        return;
    const QString name = plugin->name();
    // One plug-in, matched by its exact name, docks at the bottom; the others go to the left.
    const Qt::DockWidgetArea area = name == QLatin1String("Durevavoz") ? Qt::BottomDockWidgetArea
                                                                       : Qt::LeftDockWidgetArea;
    QWidget *editor = plugin->widget(CustomTemplateData::templateObject(tmpl));
    if (!editor)
        return; // a plug-in without an editor: no empty dock
    emit vEnvironment::instance()->appendDockWidgetRequest(name, editor, area, true);
}

TemplatesParamsWidget::TemplatesParamsWidget(QWidget *parent) : QFrame(parent)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TemplatesParamsWidget"));
    setWindowTitle(tr("Frame"));
    resize(414, 138);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(0, 0);
    setBaseSize(0, 150);
    // The selector names this object, so the border stays off child frames such as the labels,
    // since QLabel is a QFrame too. A different object name would lose the border.
    setStyleSheet(QStringLiteral(
        "QFrame#TemplatesParamsWidget\n{\n\tborder: 1px solid \"lightgray\";\n\tborder-radius: 4px;\n}"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);

    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(0);
    row->setContentsMargins(6, 6, 6, 6);
    // This stretch and its twin after the form share the spare width, which keeps the form centred
    // and the type button at the right end.
    row->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    formLayout = new QFormLayout();
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    formLayout->setRowWrapPolicy(QFormLayout::DontWrapRows);
    formLayout->setFormAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addLayout(formLayout);
    row->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setStyleSheet(QString());
    auto *column = new QVBoxLayout(widget);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setContentsMargins(0, 0, 0, 0);
    templateTypeButton = new QPushButton(widget);
    templateTypeButton->setObjectName(QStringLiteral("templateTypeButton"));
    templateTypeButton->setFixedSize(35, 35);
    templateTypeButton->setIconSize(QSize(35, 35));
    templateTypeButton->setText(QString());
    column->addWidget(templateTypeButton);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addWidget(widget);
    QMetaObject::connectSlotsByName(this);
}

// Returns a new control without a parent, which the caller has to place in a layout or delete, or
// null for an id that has no editor. The template must not be null, as it is read without a check;
// load() makes sure of that.
QWidget *TemplatesParamsWidget::makeEditor(uint id, const vxGraphics &object)
{
    const GraphicsData *t = object.data();
    const auto number = [this, t, id](double step, double minimum, double maximum, int decimals,
                                      const QString &suffix) -> QWidget * {
        double value = t->doubleProperty(id, 0);
        if (!std::isfinite(value))
            value = minimum; // a damaged value is shown at the range's start, not stored
        else
            vEnvironment::storeDouble(id, value);
        auto *box = new DoubleSpinControl(id, value, step, minimum, maximum, decimals, suffix);
        connect(box, &DoubleSpinControl::valueChanged, this,
                &TemplatesParamsWidget::_double_property_changed);
        connect(box, &DoubleSpinControl::editingStarted, this,
                &TemplatesParamsWidget::_editing_started);
        connect(box, &DoubleSpinControl::editingFinished, this,
                &TemplatesParamsWidget::_editing_finished);
        return box;
    };
    // The index is the stored value, so the order of the texts is part of the data: for ParityPos,
    // "Even" is stored as 2. Inserting or reordering texts would change the meaning of values
    // already stored.
    const auto combo = [this, t, &object, id](const QStringList &texts) -> QWidget * {
        QComboBox *box = choiceBox(texts);
        // A template that cannot morph shows the first choice, disabled. The stored value is left
        // alone here, because no performer is connected yet.
        if (id == PropertyIds::TypeMorphing && !t->boolProperty(HalftoneCanMorph, false)) {
            box->setCurrentIndex(0);
            box->setEnabled(false);
        } else {
            box->setCurrentIndex(t->intProperty(id, 0));
        }
        auto *performer = new ComboPropertyPerformer(id, object, box);
        connect(performer, &ComboPropertyPerformer::editingFinished, this,
                &TemplatesParamsWidget::_editing_finished);
        // Whether morphing is possible can change while the form is open, so this box follows the
        // halftone items. The performer is the receiver, which ends the connection when the combo
        // is deleted.
        if (id == PropertyIds::TypeMorphing)
            connect(vEnvironment::instance(), &vEnvironment::halftoneItemsChanged, performer,
                    &ComboPropertyPerformer::halftoneItemsChanged);
        return box;
    };

    switch (id) {
    case PropertyIds::Interval: {
        double minimum = 0;
        double maximum = 2;
        intervalRange(minimum, maximum);
        return number(0.1, minimum, maximum, 3, QStringLiteral("mm"));
    }
    case PropertyIds::Angle:
        return number(5, -180, 180, 0, Degree);
    case PropertyIds::Middle:
        return number(10, 0, 100, 0, QStringLiteral("%"));
    case PropertyIds::Dispersion:
        return number(0.1, 0, 10, 3, QStringLiteral("mm"));
    case PropertyIds::AmplitudeStart:
    case PropertyIds::AmplitudeEnd:
        return number(1, -100, 100, 1, QStringLiteral("mm"));
    case PropertyIds::Period:
        return number(1, 0.5, 100, 1, QString());
    case PropertyIds::Phase:
        return number(5, -180, 180, 1, Degree);
    case PropertyIds::CenterX:
    case PropertyIds::CenterY:
        return number(10, -1000, 1000, 2, QStringLiteral("mm"));
    case PropertyIds::Radius:
        return number(5, 0, 1000, 0, QStringLiteral("mm"));
    case PropertyIds::Auto:
    case PropertyIds::AutoRnd: {
        const bool checked = t->boolProperty(id, false);
        vEnvironment::storeInt(id, checked);
        auto *box = new BoolControl(id, checked);
        connect(box, &BoolControl::valueChanged, this,
                &TemplatesParamsWidget::_bool_property_changed);
        connect(box, &BoolControl::editingStarted, this, &TemplatesParamsWidget::_editing_started);
        connect(box, &BoolControl::editingFinished, this,
                &TemplatesParamsWidget::_editing_finished);
        return box;
    }
    case PropertyIds::Detailing:
        return number(10, 10, 100, 0, QStringLiteral("%"));
    case PropertyIds::Smoothness:
    case PropertyIds::Averaging:
        return number(1, 0, 100, 0, QStringLiteral("nodes"));
    case PropertyIds::ClearingLevel:
        return number(1, 0, 100, 2, QStringLiteral("mm"));
    case PropertyIds::CellSize:
    case CellWidth:
    case CellHeight: {
        // A mesh over 100,000 mm² asks for cells above 10 mm: the range grows with it rather
        // than inverting (which would pin the box at 10 while the kind keeps the larger cell).
        const double minimum = cellMinimum(object);
        return number(0.1, minimum, std::max(10.0, minimum), 2, QStringLiteral("mm"));
    }
    case PropertyIds::Rotation:
        return number(5, -360, 360, 0, Degree);
    case PropertyIds::ParityPos:
        return combo({QStringLiteral("All"), QStringLiteral("Odd"), QStringLiteral("Even"),
                      QStringLiteral("Auto")});
    case PropertyIds::TypeRotation:
        return combo({QStringLiteral("No"), QStringLiteral("By step"), QStringLiteral("By color")});
    case PropertyIds::TypeMorphing:
        return combo({QStringLiteral("Sharp"), QStringLiteral("Smooth")});
    case PropertyIds::HalftoneItems:
        return new HalftoneItemsList(object);
    case PropertyIds::PeanoDepth:
        return number(1, 3, 10, 0, QString());
    case PropertyIds::ConvolutionType:
        return combo({QStringLiteral("Hand"), QStringLiteral("Blend"), QStringLiteral("Norm"),
                      QStringLiteral("Quad"), QStringLiteral("Hex"), QStringLiteral("Circle")});
    case PropertyIds::OutlinesType:
        return combo({QStringLiteral("Single"), QStringLiteral("Trace")});
    case PluginEditor: {
        auto *button = new EditorButton(object);
        // Besides limiting the layout, the cap shrinks the new button at once. Without it, a
        // widget that has not been laid out still has Qt's large default height, and load() would
        // add that to the height of the panel.
        button->setMaximumHeight(28);
        return button;
    }
    default:
        return nullptr;
    }
}

// Rebuilds the form from nothing for one template. A handle that is not a strokes template leaves
// the present form as it is. The edit slots do not use this handle but the panel's objects, so
// those have to match what is loaded.
void TemplatesParamsWidget::load(const vxGraphics &object)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
    if (!t)
        return;
    templateTypeButton->setIcon(QIcon(t->icon()));
    while (formLayout->count() > 0) {
        // A layout item does not own its widget, so both are deleted. The widgets go at once
        // rather than later, so this must not run from inside a signal of one of the editors.
        QLayoutItem *item = formLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    int height = 0;
    const QList<int> ids = t->propertyIds();
    for (int signedId : ids) {
        const uint id = uint(signedId);
        // Only ids with this bit are editable here: 0x11000051 has it and goes on to makeEditor(),
        // 0x100001 does not and gets no row.
        if (!(id & 0x1000000u))
            continue;
        QWidget *editor = makeEditor(id, object);
        if (!editor)
            continue;
        editor->setMinimumWidth(80);
        QString text = propertyTitle(id);
        if (!text.isEmpty())
            text += QStringLiteral(": ");
        auto *label = new QLabel(text);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(9);
        label->setFont(font);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(80);
        formLayout->addRow(label, editor);
        // Sums the editors' heights before any layout has run, with 2 pixels per row for spacing.
        // Two choice boxes of 22 give 48, which the floor below raises to 50; three give 72.
        // Minimum and maximum are then set to the same value, which fixes the height.
        height += editor->height() + 2;
    }
    height = std::max(height, 50);
    setMinimumHeight(height);
    setMaximumHeight(height);
    updateGeometry();
}

QWidget *TemplatesParamsWidget::editorFor(uint id) const
{
    for (int row = 0; row < formLayout->rowCount(); ++row) {
        // load() takes the items out but the layout keeps their emptied rows, so after a reload
        // some rows have no field and must be skipped.
        QLayoutItem *field = formLayout->itemAt(row, QFormLayout::FieldRole);
        QWidget *editor = field ? field->widget() : nullptr;
        if (!editor)
            continue;
        if (auto *number = qobject_cast<DoubleSpinControl *>(editor)) {
            if (number->propertyId() == id)
                return editor;
        } else if (auto *check = qobject_cast<BoolControl *>(editor)) {
            if (check->propertyId() == id)
                return editor;
        } else if (editor->property("propertyId").toUInt() == id) {
            // Other editors are recognised by a dynamic or declared Qt property; one without it
            // reads as 0.
            return editor;
        }
    }
    return nullptr;
}

void TemplatesParamsWidget::_template_selected(uint kind)
{
    // The list has only hidden itself inside the popup, so the popup is removed here. Deletion is
    // deferred because this slot runs from a signal of the list, a child of that popup.
    if (chooser)
        chooser->deleteLater();
    vGLWidget *canvas = vEnvironment::instance()->glWidget();
    if (!canvas || objects.isEmpty())
        return; // without a canvas there is no history to change the kind in
    auto *command = new commChangeTypeTemplates(QStringLiteral("change templates"), objects, kind,
                                                canvas);
    // A command that could not make the new kind is deleted before it reaches the history, so the
    // user gets no undo step without effect and no change signals are sent.
    if (!command->kindMade()) {
        delete command;
        return;
    }
    canvas->pushUndoCommand(command, false);
    emit vEnvironment::instance()->modelChanged();
    emit vEnvironment::instance()->selectionChanged();
}

void TemplatesParamsWidget::_double_property_changed(uint id, double value)
{
    // The undo step is stored before the first write, while the templates still hold their old
    // values. The edit then goes to every object of the panel, not only the one whose value the
    // box showed; null handles are skipped.
    storeUndoStep(QStringLiteral("Edit %1").arg(propertyTitle(id)), 17);
    {
        const PropertiesEditScope scope;
        for (const vxGraphics &object : qAsConst(objects)) {
            if (GraphicsData *t = object.data())
                t->setDoubleProperty(id, value);
        }
    }
    vEnvironment::storeDouble(id, value);
}

void TemplatesParamsWidget::_bool_property_changed(uint id, bool value)
{
    storeUndoStep(QStringLiteral("Edit %1").arg(propertyTitle(id)), 17);
    {
        // The inner block limits the edit scope to the writes, so it has ended before the value is
        // remembered.
        const PropertiesEditScope scope;
        for (const vxGraphics &object : qAsConst(objects)) {
            if (GraphicsData *t = object.data())
                t->setBoolProperty(id, value);
        }
    }
    vEnvironment::storeInt(id, value);
}

void TemplatesParamsWidget::_editing_started(QWidget *editor)
{
    emit notifier.editingStarted(editor);
}

void TemplatesParamsWidget::_editing_finished(uint, QWidget *editor)
{
    emit notifier.editingFinished(editor);
}

void TemplatesParamsWidget::on_templateTypeButton_clicked()
{
    // The popup opens over the type button, its top left corner on the button's, unless the screen
    // edge forces it away.
    QRect rect(templateTypeButton->mapToGlobal(QPoint(0, 0)), QSize(300, 300));
    // The available area of the primary screen, which the default screen of the desktop is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        rect = placeInside(rect, screen->availableGeometry());

    // Drops an earlier popup before its pointer is replaced below; otherwise _template_selected()
    // could no longer reach it.
    if (chooser)
        chooser->deleteLater();
    auto *container = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint |
                                               Qt::WindowStaysOnTopHint);
    // A click outside closes a popup without a choice: it goes with the close.
    container->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *list = new TemplatesList(container);
    layout->addWidget(list);
    connect(list, &TemplatesList::templateSelected, this,
            &TemplatesParamsWidget::_template_selected);
    // A cancelled list hides only itself, so the popup around it is deleted through this
    // connection; a pick is handled by _template_selected() instead.
    connect(list, &TemplatesList::templatesCanceled, container, &QObject::deleteLater);
    chooser = container;
    container->setGeometry(rect);
    container->show();
    container->activateWindow();
}
