/*
 * Builds a bar of fields and buttons that moves, scales, flips and aligns the selected forms, and
 * edits the cross-stroke options of a selected template, the gathers of a single mesh and the
 * smoothing of a curve node. A selection change rebuilds the group of movable forms in collected,
 * measures it, and lets _update_controls fill and show the parts that apply. Geometry edits become
 * one matrix or one shift per form and go to the canvas as undo commands; transformChanged then
 * brings the new bounds back through _update_values. Cross-stroke and gather options are written
 * straight into the model under a DocumentGuard hold and announced by hand. Refreshing touches the
 * same widgets as the user does, so the slots rely on comparisons with the model, on user-only
 * signals and on editsEnabled to avoid writing back.
 */
#include "app/TransformBar.h"

#include "app/FormResources.h"
#include "app/YSelector.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "curves/CurvePostScript.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "project/CurveCommands.h"
#include "project/UndoCommands.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSet>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 SectionMask = 0x1000182u;

// Every bit of the mask has to be set in the class id, not just one of them; a null handle matches
// nothing.
bool hasMask(const vxGraphics &object, quint32 mask)
{
    return object && (object->classId() & mask) == mask;
}

QString oneDecimal(double value)
{
    return formatNumber(value, QStringLiteral("%1"), 1);
}

// Minimum and maximum are set to the same size, which fixes the button. A caller that wants it to
// grow has to lift the maximum afterwards, as setupUi does for nodeSmooth and button3d.
QToolButton *toolButton(QWidget *parent, const char *name, const QSize &size,
                        const QString &toolTip, bool checkable)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(size);
    button->setMaximumSize(size);
    button->setToolTip(toolTip);
    button->setCheckable(checkable);
    return button;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, int minWidth, int maxWidth,
                    const QString &text)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumSize(minWidth, 20);
    edit->setMaximumSize(maxWidth, 20);
    edit->setText(text);
    return edit;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(QLatin1String(name));
    return shown;
}

// The layout is installed on the group itself, so widgets added to the returned row become
// children of the group and are shown, hidden and deleted with it.
QHBoxLayout *rowOf(QWidget *group, const char *name)
{
    group->setObjectName(QLatin1String(name));
    auto *row = new QHBoxLayout(group);
    row->setSpacing(4);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// The plain sheet is set by the constructor and again by setDarkStyle(false), which appends the
// picture rules of buttonOffset to it.
const char *const plainSheet =
    "QWidget{font-size: 11px;}"
    "QToolButton{background: white; border: 1px solid #c8c8c8; border-radius: 4px;}"
    "QToolButton:pressed, QToolButton:checked{background: #e0e0e0;}"
    "QLineEdit{background: white;}"
    "QLabel{color: #646464;}"
    "QLabel:disabled, QLineEdit:disabled{color: #b0b0b0;}";

// The # selectors match the object names given in setupUi, so renaming a widget there silently
// drops its rule here. Of rules with equal weight the later one wins: the checked rule follows the
// hover rule, so a checked button keeps its checked look under the mouse.
const char *const darkSheet =
    "QWidget{font-size: 11px; background-color: #444751; color: #dcdfe9;}"
    "QFrame{background-color: #444751;}"
    "QToolButton{color: #dcdfe9; background-color: #444751; border: none; border-radius: 6px;}"
    "QToolButton:pressed{background-color: #2e3039;}"
    "QToolButton:hover{background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
    "stop:0 #2d3139, stop:1 #383c44);}"
    "QToolButton:checked{background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
    "stop:0 #0f111a, stop:1 #33343e);}"
    "QToolButton#nodeSmooth:checked, QToolButton#button3d:checked{background-color: "
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2d3139, stop:1 #33343e);}"
    "QToolButton#buttonCrossStrokes:checked, QToolButton#buttonCrossedStrokes:checked, "
    "QToolButton#buttonLocalStrokes:checked{border-radius: 0px; background-color: "
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2d3139, stop:1 #33343e);}"
    "QLineEdit{background-color: #2e3039; color: #dcdfe9; border: 1px solid #5a5d68;}"
    "QLabel:disabled, QLineEdit:disabled{color: #7a7d88;}";

} // namespace

// The object names are part of the behaviour: connectSlotsByName pairs them with the
// on_name_signal slots, and the style sheets select by them. The widgets are made here without
// their choices, since the constructor adds the action groups to the selectors afterwards.
void Bar_SingleNode::setupUi(QWidget *bar)
{
    bar->setObjectName(QStringLiteral("Form"));
    bar->resize(968, 32);
    bar->setWindowTitle(QStringLiteral("Form"));
    horizontalLayout = new QHBoxLayout(bar);
    horizontalLayout->setSpacing(4);
    horizontalLayout->setContentsMargins(8, 4, 8, 0);

    widgetPosition = new QWidget(bar);
    QHBoxLayout *row = rowOf(widgetPosition, "widgetPosition");
    selectorCenter = new YCenterSelector(widgetPosition);
    selectorCenter->setObjectName(QStringLiteral("selectorCenter"));
    selectorCenter->setFixedSize(28, 28);
    selectorCenter->setToolTip(QObject::tr("Origin"));
    buttonOffset = toolButton(widgetPosition, "buttonOffset", {18, 18},
                              QObject::tr("Relative or absolute"), true);
    labelX = makeLabel(widgetPosition, "labelX", QObject::tr("X:"));
    editX = lineEdit(widgetPosition, "editX", 30, 30, QStringLiteral("400"));
    labelY = makeLabel(widgetPosition, "labelY", QObject::tr("Y:"));
    editY = lineEdit(widgetPosition, "editY", 30, 30, QStringLiteral("-564"));
    for (QWidget *each : QWidgetList{selectorCenter, buttonOffset, labelX, editX, labelY, editY})
        row->addWidget(each);
    horizontalLayout->addWidget(widgetPosition);

    widgetSize = new QWidget(bar);
    row = rowOf(widgetSize, "widgetSize");
    labelW = makeLabel(widgetSize, "labelW", QObject::tr("W:"));
    editW = lineEdit(widgetSize, "editW", 30, 40, QStringLiteral("100"));
    unitsW = new YSelector(widgetSize);
    unitsW->setObjectName(QStringLiteral("unitsW"));
    unitsW->setMaximumSize(222, 16);
    unitsW->setText(QStringLiteral("mm"));
    buttonLink = toolButton(widgetSize, "buttonLink", {18, 18}, QObject::tr("Link"), true);
    buttonLink->setText(QStringLiteral("..."));
    labelH = makeLabel(widgetSize, "labelH", QObject::tr("H:"));
    editH = lineEdit(widgetSize, "editH", 30, 40, QStringLiteral("100"));
    unitsH = new YSelector(widgetSize);
    unitsH->setObjectName(QStringLiteral("unitsH"));
    unitsH->setMaximumSize(20, 17);
    unitsH->setText(QStringLiteral("mm"));
    for (QWidget *each : QWidgetList{labelW, editW, unitsW, buttonLink, labelH, editH, unitsH})
        row->addWidget(each);
    horizontalLayout->addWidget(widgetSize);

    // The flip and align buttons share a widget of their own, so that _update_controls can swap
    // them as a unit for the cross-stroke options when a template is selected.
    widgetAlign = new QWidget(bar);
    row = rowOf(widgetAlign, "widgetAlign");
    buttonMirrorH =
        toolButton(widgetAlign, "buttonMirrorH", {24, 22}, QObject::tr("Flip horizontally"), false);
    buttonMirrorV =
        toolButton(widgetAlign, "buttonMirrorV", {24, 22}, QObject::tr("Flip vertically"), false);
    buttonAlignH =
        toolButton(widgetAlign, "buttonAlignH", {24, 22}, QObject::tr("Align horizontally"), false);
    buttonAlignV =
        toolButton(widgetAlign, "buttonAlignV", {24, 22}, QObject::tr("Align vertically"), false);
    for (QWidget *each : QWidgetList{buttonMirrorH, buttonMirrorV, buttonAlignH, buttonAlignV})
        row->addWidget(each);
    horizontalLayout->addWidget(widgetAlign);

    widgetLeft = new QWidget(bar);
    widgetLeft->setObjectName(QStringLiteral("widgetLeft"));
    horizontalLayout->addWidget(widgetLeft);

    widgetNodes = new QWidget(bar);
    row = rowOf(widgetNodes, "widgetNodes");
    nodeSmooth = toolButton(widgetNodes, "nodeSmooth", {26, 24}, QObject::tr("Smooth node"), true);
    // Lifts the fixed size set by toolButton: 26 by 24 stays the minimum, and the button may grow
    // with its content.
    nodeSmooth->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    row->addWidget(nodeSmooth);
    horizontalLayout->addWidget(widgetNodes);

    widgetCrossStrokes = new QWidget(bar);
    row = rowOf(widgetCrossStrokes, "widgetCrossStrokes");
    buttonCrossStrokes = toolButton(widgetCrossStrokes, "buttonCrossStrokes", {26, 24},
                                    QObject::tr("Cross strokes"), true);
    buttonCrossStrokes->setChecked(true);
    buttonCrossStrokes->setIconSize(QSize(16, 16));
    buttonLocalStrokes = toolButton(widgetCrossStrokes, "buttonLocalStrokes", {26, 24},
                                    QObject::tr("Local cross strokes"), true);
    buttonLocalStrokes->setText(QStringLiteral("..."));
    buttonCrossedStrokes = toolButton(widgetCrossStrokes, "buttonCrossedStrokes", {26, 24},
                                      QObject::tr("Crossed strokes"), true);
    buttonCrossedStrokes->setIconSize(QSize(16, 16));
    widgetStrokedParams = new QWidget(widgetCrossStrokes);
    QHBoxLayout *params = rowOf(widgetStrokedParams, "widgetStrokedParams");
    widgetStrokedParams->setMinimumWidth(88);
    widgetStrokedParams->setMaximumWidth(200);
    crossDir = new YSelector(widgetStrokedParams);
    crossDir->setObjectName(QStringLiteral("crossDir"));
    crossDir->setToolTip(QObject::tr("Crossed strokes direction"));
    crossDir->setText(QStringLiteral("auto"));
    label = makeLabel(widgetStrokedParams, "label", QObject::tr("W:"));
    editS = lineEdit(widgetStrokedParams, "editS", 30, 30, QString());
    editS->setToolTip(QObject::tr("Lenght of stroke on the white"));
    label_2 = makeLabel(widgetStrokedParams, "label_2", QObject::tr("%  B:"));
    editB = lineEdit(widgetStrokedParams, "editB", 30, 30, QString());
    editB->setToolTip(QObject::tr("Lenght of stroke on the black"));
    label_3 = makeLabel(widgetStrokedParams, "label_3", QStringLiteral("%"));
    for (QWidget *each : QWidgetList{crossDir, label, editS, label_2, editB, label_3})
        params->addWidget(each);
    widget_2 = new QWidget(widgetCrossStrokes);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    widget_2->setFixedWidth(4);
    for (QWidget *each : QWidgetList{buttonCrossStrokes, buttonLocalStrokes, buttonCrossedStrokes,
                                     widgetStrokedParams, widget_2})
        row->addWidget(each);
    horizontalLayout->addWidget(widgetCrossStrokes);

    button3d = toolButton(bar, "button3d", {26, 24}, QObject::tr("3D"), true);
    button3d->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    horizontalLayout->addWidget(button3d);

    widget3d = new QWidget(bar);
    row = rowOf(widget3d, "widget3d");
    widget3d->setMinimumWidth(50);
    quality = new YSelector(widget3d);
    quality->setObjectName(QStringLiteral("quality"));
    quality->setToolTip(QObject::tr("Quality"));
    quality->setText(QStringLiteral("norm"));
    zOrder = new QSlider(Qt::Horizontal, widget3d);
    zOrder->setObjectName(QStringLiteral("zOrder"));
    // The six positions are the gather modes as they are passed to updateGathers; a stored mode
    // outside 0 to 5 is shown at the nearest end.
    zOrder->setRange(0, 5);
    zOrder->setMaximumWidth(40);
    zOrder->setToolTip(QObject::tr("Z order"));
    row->addWidget(quality);
    row->addWidget(zOrder);
    horizontalLayout->addWidget(widget3d);

    // The stretch takes the spare width, so the groups stay packed at the left when some of them
    // are hidden.
    horizontalLayout->addStretch(100);
}

// The order matters: setupUi has to create the widgets before the choices, icons and connections
// are attached to them, and the first group has to be in collected before the closing
// _update_controls.
TransformBar::TransformBar(QWidget *parent) : QWidget(parent)
{
    initFormResources();
    auto makeGroup = [this](const QStringList &texts, int checked) {
        auto *group = new QActionGroup(this);
        group->setExclusive(true);
        for (int i = 0; i < texts.size(); ++i) {
            QAction *action = group->addAction(texts[i]);
            action->setCheckable(true);
            action->setChecked(i == checked);
            // doUnitsW and doUnitsH read this flag as "percent": entry 0, mm, gives false and
            // entry 1, %, gives true. The direction and quality handlers ignore it and go by the
            // position of the action in its group.
            action->setData(i % 2 == 1);
        }
        return group;
    };
    unitsWGroup = makeGroup({QStringLiteral("mm"), QStringLiteral("%")}, 0);
    unitsHGroup = makeGroup({QStringLiteral("mm"), QStringLiteral("%")}, 0);
    directionGroup = makeGroup({QStringLiteral("auto"), QStringLiteral("horz"),
                                QStringLiteral("cw"), QStringLiteral("ccw")},
                               2);
    qualityGroup = makeGroup({QStringLiteral("low"), QStringLiteral("norm"), QStringLiteral("high"),
                              QStringLiteral("great")},
                             2);

    setupUi(this);
    setStyleSheet(QLatin1String(plainSheet));
    unitsW->addActions(unitsWGroup->actions());
    unitsH->addActions(unitsHGroup->actions());
    // 20 is 16 + 4, which _update_align and align read as left and bottom. It is set before the
    // signal is connected, so it starts no refresh.
    selectorCenter->setCenter(20);
    widgetLeft->hide();
    crossDir->addActions(directionGroup->actions());
    quality->addActions(qualityGroup->actions());
    // This also runs _update_align, before collected gets its first group below, so the test for a
    // missing group in that method matters here.
    applyIcons();

    connect(unitsW, &YSelector::actionActivated, this, &TransformBar::doUnitsW);
    connect(unitsH, &YSelector::actionActivated, this, &TransformBar::doUnitsH);
    connect(selectorCenter, &YCenterSelector::signalCenterSelected, this,
            &TransformBar::doSelectorCenter);
    // editingFinished comes on Enter and also when the field loses focus, so a value typed and
    // then left by a click elsewhere is applied as well.
    connect(editX, &QLineEdit::editingFinished, this, &TransformBar::doEditX);
    connect(editY, &QLineEdit::editingFinished, this, &TransformBar::doEditY);
    connect(editW, &QLineEdit::editingFinished, this, &TransformBar::doEditW);
    connect(editH, &QLineEdit::editingFinished, this, &TransformBar::doEditH);
    connect(buttonAlignH, &QToolButton::clicked, this, &TransformBar::doAlignH);
    connect(buttonAlignV, &QToolButton::clicked, this, &TransformBar::doAlignV);
    connect(buttonMirrorH, &QToolButton::clicked, this, &TransformBar::doFlipH);
    connect(buttonMirrorV, &QToolButton::clicked, this, &TransformBar::doFlipV);
    connect(buttonOffset, &QToolButton::clicked, this, &TransformBar::doButtonOffset);
    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::selectionChanged, this, &TransformBar::_selection_changed);
    connect(hub, &vEnvironment::transformChanged, this, &TransformBar::_update_values);
    connect(hub, &vEnvironment::transformActivated, this, &TransformBar::_transform_activated);
    connect(hub, &vEnvironment::nodeSelected, this, &TransformBar::_node_selected);
    connect(crossDir, &YSelector::actionActivated, this, &TransformBar::doDirAction);
    connect(quality, &YSelector::actionActivated, this, &TransformBar::doQualityAction);
    // Connects the on_name_signal slots, such as on_button3d_toggled and on_editS_returnPressed,
    // to the children with those object names. It has to follow setupUi, and a slot reached this
    // way must not be connected by hand too, or it would run twice for one signal.
    QMetaObject::connectSlotsByName(this);

    collected = GraphicsGroupData::create();
    _update_controls();
}

TransformBar::~TransformBar() = default;

// The canvas is asked for on each use instead of being kept, and it may be null, for instance
// while the constructor refreshes the controls; callers have to test it.
vGLWidget *TransformBar::canvas() const
{
    return vEnvironment::instance()->glWidget();
}

// For the dark style the colours are inverted and the alpha is left alone, so a black line (0, 0,
// 0) turns white while the transparent ground stays transparent. The icons therefore have to be
// built again whenever dark changes.
QIcon TransformBar::barIcon(const QString &path) const
{
    if (!dark)
        return QIcon(path);
    QImage image(path);
    image.invertPixels(QImage::InvertRgb);
    return QIcon(QPixmap::fromImage(image));
}

void TransformBar::applyIcons()
{
    buttonMirrorH->setIcon(barIcon(QStringLiteral(":/images/resources/flip_h.png")));
    buttonMirrorV->setIcon(barIcon(QStringLiteral(":/images/resources/flip_v.png")));
    buttonCrossStrokes->setIcon(barIcon(QStringLiteral(":/images/resources/cross_strokes.png")));
    buttonCrossedStrokes->setIcon(
        barIcon(QStringLiteral(":/images/resources/crossed_strokes.png")));
    nodeSmooth->setIcon(barIcon(QStringLiteral(":/images/resources/node_smooth.png")));
    button3d->setIcon(barIcon(QStringLiteral(":/images/resources/button_3d.png")));

    // These two buttons carry their state in the picture: the Off and On files let Qt swap the
    // image when the button is checked. The dark link has light files of its own and is not
    // inverted; the dark local button uses one inverted picture for both states.
    QIcon link;
    QIcon local;
    if (dark) {
        link.addFile(QStringLiteral(":/images/resources/unlinked_l.png"), {}, QIcon::Normal,
                     QIcon::Off);
        link.addFile(QStringLiteral(":/images/resources/linked_l.png"), {}, QIcon::Normal,
                     QIcon::On);
        local = barIcon(QStringLiteral(":/images/resources/cross_local.png"));
    } else {
        link.addFile(QStringLiteral(":/images/resources/unlinked.png"), {}, QIcon::Normal,
                     QIcon::Off);
        link.addFile(QStringLiteral(":/images/resources/linked.png"), {}, QIcon::Normal, QIcon::On);
        local.addFile(QStringLiteral(":/images/resources/crossed_strokes_global.png"), {},
                      QIcon::Normal, QIcon::Off);
        local.addFile(QStringLiteral(":/images/resources/cross_local.png"), {}, QIcon::Normal,
                      QIcon::On);
    }
    buttonLink->setIcon(link);
    buttonLocalStrokes->setIcon(local);
    // The align icons depend on the chosen origin as well as on the style, so they are chosen
    // there and not here.
    _update_align();
}

// The flag has to be set first, because applyIcons at the end reads it through barIcon. Setting a
// sheet replaces the former one as a whole, so the rules for buttonOffset, which gets no icon in
// applyIcons, are appended in both branches.
void TransformBar::setDarkStyle(bool on)
{
    dark = on;
    const QString offsetSheet = QStringLiteral(
        "QToolButton#buttonOffset{image: url(:/images/resources/absolute_pos_l.png);}"
        "QToolButton#buttonOffset:checked{image: "
        "url(:/images/resources/relative_pos_l.png);}"
        "QToolButton#buttonOffset:disabled{image: "
        "url(:/images/resources/relative_pos_d.png);}");
    if (!dark) {
        setStyleSheet(QLatin1String(plainSheet) + offsetSheet);
    } else {
        const QColor fg(QStringLiteral("#dcdfe9"));
        const QColor bg(QStringLiteral("#444751"));
        for (YSelector *selector : {unitsH, unitsW, crossDir})
            selector->setColors(fg, bg);
        // A QWidget subclass does not paint the background of its style sheet by itself; without
        // this attribute the dark ground would be missing behind the groups.
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QLatin1String(darkSheet) + offsetSheet);
    }
    applyIcons();
}

// ---- Collecting --------------------------------------------------------------------------

void TransformBar::_selection_changed()
{
    // A new group is started for every selection, so nothing of the previous one lingers. gather
    // is set again only when the selection is exactly one FreeMesh; otherwise it stays null and
    // _update_controls hides the 3D part.
    collected = GraphicsGroupData::create();
    gather = vxGraphics();
    vGLWidget *view = canvas();
    if (view) {
        _collect_selected(view->selectionGroup(false));
        const vxGraphics first = view->firstSelected();
        if (view->hasSingleSelection() && first && first->classId() == ClassIds::FreeMesh)
            gather = first;
    }
    // startBounds is taken here and then left alone while bounds follows every transform, so a
    // percent field compares the present size with the size at selection time. A form selected at
    // a height of 200 and now 150 high shows 75.
    bounds = startBounds = collected.as<GraphicsGroupData>()->boundingRect();
    _update_controls();
}

// Walks the selection and adds the forms to collected, going down into sections by recursion. A
// selected template stands for the form it belongs to, and whatever does not lead to a FreeMesh is
// left out.
void TransformBar::_collect_selected(TGraphicsGroup selection)
{
    auto *group = dynamic_cast<GraphicsGroupData *>(selection.data());
    auto *into = collected.as<GraphicsGroupData>();
    if (!group || !into)
        return;
    // A form is taken once however many of its templates are selected: taken twice, one step
    // would move it twice.
    QSet<const GraphicsData *> taken;
    for (const vxGraphics &form : into->childList())
        taken.insert(form.data());
    for (const vxGraphics &child : group->childList()) {
        if (!child)
            continue;
        if (hasMask(child, SectionMask)) {
            _collect_selected(child);
            // The nested call keeps a set of its own, so the forms it has just added must be
            // entered here; otherwise a form found inside a section could be taken again from a
            // later child.
            for (const vxGraphics &form : into->childList())
                taken.insert(form.data());
            continue;
        }
        vxGraphics object = child;
        // The parent takes the place of the template and then has to pass the same tests; a
        // template without a parent is dropped by the null test below.
        if (hasMask(child, ClassIds::TemplateFamily))
            object = child.as<GraphicsBaseData>()->parent();
        if (!object || object->classId() != ClassIds::FreeMesh || taken.contains(object.data()))
            continue;
        // Forms the selection tool may not move are not moved or scaled here either.
        const StrokesGroupData *form = StrokesGroupData::fromHandle(object);
        // The flag can only exclude a form that yields a StrokesGroupData; one that yields none is
        // taken.
        if (form && !form->enbl_move)
            continue;
        taken.insert(object.data());
        into->append(object);
    }
}

QList<TGraphicsBase> TransformBar::formList() const
{
    QList<TGraphicsBase> forms;
    if (auto *group = collected.as<GraphicsGroupData>()) {
        for (const vxGraphics &form : group->childList())
            forms << form;
    }
    return forms;
}

// ---- Refreshing --------------------------------------------------------------------------

void TransformBar::_update_controls()
{
    // Refreshes the whole bar from the model. It runs after a selection, a node choice and several
    // of the option edits, so it must set widgets without causing further edits.
    auto *group = collected.as<GraphicsGroupData>();
    const bool any = group && group->childCount() > 0;
    for (QWidget *each : QWidgetList{buttonAlignH, buttonAlignV, buttonMirrorH, buttonMirrorV,
                                     editX, editY, editW, editH, selectorCenter, buttonOffset,
                                     buttonLink, labelX, labelY, labelW, labelH})
        each->setEnabled(any);
    unitsH->setEnabled(any);
    unitsW->setEnabled(any);

    // All three start disabled and unchecked, and _update_template_controls restores them for a
    // template. setChecked does not emit clicked, so the on_..._clicked slots stay quiet during
    // this reset.
    for (QToolButton *button : {buttonCrossedStrokes, buttonCrossStrokes, buttonLocalStrokes}) {
        button->setEnabled(false);
        button->setChecked(false);
    }

    vGLWidget *view = canvas();
    const vxGraphics first = view ? view->firstSelected() : vxGraphics();
    if (hasMask(first, ClassIds::TemplateFamily)) {
        widgetCrossStrokes->show();
        widgetAlign->hide();
        _update_template_controls(first);
    } else {
        widgetCrossStrokes->hide();
        widgetStrokedParams->hide();
        widgetAlign->show();
    }

    if (gather) {
        const bool on = FreeMeshData::gathersEnabled(gather);
        button3d->show();
        // This can emit toggled and so enter on_button3d_toggled, which finds the value equal to
        // the one in the mesh and returns without writing.
        button3d->setChecked(on);
        widget3d->setVisible(on);
        // Values from a file may lie outside the choices: shown clamped, never written back.
        const int index = std::clamp(FreeMeshData::gatherQuality(gather) / 3, 0, 3);
        quality->setText(qualityGroup->actions().at(index)->text());
        // Setting the value does not emit sliderMoved unless the user is holding the handle, so
        // the refresh does not come back as an edit.
        zOrder->setValue(FreeMeshData::gatherMode(gather));
    } else {
        button3d->setChecked(false);
        button3d->hide();
        widget3d->hide();
    }

    // With nothing collected the fields keep their last texts, but they are disabled above.
    if (any)
        _update_values();

    // The curve may have been edited since the node was chosen, so the kept index is checked
    // against the present node count before the node is read.
    auto *nodes = dynamic_cast<CurveData *>(curve.data());
    CurveNode node;
    if (nodes && nodeIndex >= 0 && nodeIndex < nodes->nodeCount() &&
        nodes->nodeAt(nodeIndex, node)) {
        widgetNodes->show();
        nodeSmooth->setChecked((node.state & NodeFlag::Smooth) != 0);
    } else {
        widgetNodes->hide();
    }
}

void TransformBar::_update_values()
{
    // Measures the forms again and rewrites the size and position fields. It also stores bounds
    // and anchorPoint, on which the next typed edit is based, so it has to run after every change
    // to the forms, the units or the origin. setText does not emit editingFinished, so filling the
    // fields starts no edit.
    auto *group = collected.as<GraphicsGroupData>();
    if (!group)
        return;
    bounds = group->boundingRect();
    // A selection that started without height has nothing to compare with, so it shows 100 instead
    // of dividing by zero; the width below is treated the same way.
    if (heightInPercent)
        editH->setText(startBounds.height() != 0
                           ? oneDecimal(bounds.height() * 100 / startBounds.height())
                           : QStringLiteral("100"));
    else
        editH->setText(oneDecimal(vEnvironment::fromPoints(bounds.height())));
    if (widthInPercent)
        editW->setText(startBounds.width() != 0
                           ? oneDecimal(bounds.width() * 100 / startBounds.width())
                           : QStringLiteral("100"));
    else
        editW->setText(oneDecimal(vEnvironment::fromPoints(bounds.width())));
    // The leading :: picks the free function, since the member of the same name hides it. It needs
    // the bounds measured above.
    anchorPoint = ::anchorPoint(bounds, selectorCenter->center(), false);
    // In relative mode a typed number is a distance to move by, so the fields go back to 0 after
    // each step; in absolute mode they show where the origin point lies.
    if (buttonOffset->isChecked()) {
        editX->setText(QStringLiteral("0"));
        editY->setText(QStringLiteral("0"));
    } else {
        editX->setText(oneDecimal(vEnvironment::fromPoints(anchorPoint.x())));
        editY->setText(oneDecimal(vEnvironment::fromPoints(anchorPoint.y())));
    }
    _update_align();
}

void TransformBar::_update_align()
{
    // Aligning needs at least two forms, as a single one already fills the common box.
    auto *group = collected.as<GraphicsGroupData>();
    const bool several = group && group->childCount() >= 2;
    buttonAlignH->setEnabled(several);
    buttonAlignV->setEnabled(several);
    // The low four bits hold the vertical side (1 top, 4 bottom, else middle) and the high four
    // the horizontal one (16 left, 64 right, else middle). For 20, 20 & 0x0F is 4 and 20 & 0xF0 is
    // 16, so the icons show bottom and left. align reads the same bits, so the two must be changed
    // together.
    const int center = selectorCenter->center();
    const char *vertical = (center & 0x0F) == 1   ? ":/images/resources/align_top.png"
                           : (center & 0x0F) == 4 ? ":/images/resources/align_bottom.png"
                                                  : ":/images/resources/align_v.png";
    const char *horizontal = (center & 0xF0) == 16   ? ":/images/resources/align_left.png"
                             : (center & 0xF0) == 64 ? ":/images/resources/align_right.png"
                                                     : ":/images/resources/align_h.png";
    buttonAlignV->setIcon(barIcon(QLatin1String(vertical)));
    buttonAlignH->setIcon(barIcon(QLatin1String(horizontal)));
}

void TransformBar::doUnitsW(QAction *action)
{
    // A null action counts as mm. Changing the unit alters how the size is shown and read, not the
    // forms.
    widthInPercent = action && action->data().toBool();
    _update_values();
}

void TransformBar::doUnitsH(QAction *action)
{
    heightInPercent = action && action->data().toBool();
    _update_values();
}

void TransformBar::doSelectorCenter(TransformFrameControls)
{
    // The argument is not used: _update_values asks the selector for its centre, and the position
    // fields then describe the new origin point.
    _update_values();
}

void TransformBar::doButtonOffset(bool)
{
    _update_values();
}

void TransformBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = event->size().width();
    widgetAlign->setVisible(w >= 747);
    widgetCrossStrokes->setVisible(w >= 747);
    widgetLeft->setVisible(w >= 637);
}

// ---- Geometry edits ----------------------------------------------------------------------

bool TransformBar::readNumber(const QLineEdit *edit, double &out)
{
    bool ok = false;
    out = edit->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(out);
}

// One command carries all the forms with one matrix, so they move as a block and come back in one
// undo step. A matrix that cannot be inverted, such as a scale by zero, is refused because it
// would flatten the forms.
void TransformBar::pushTransform(const QString &text, const QTransform &transform)
{
    vGLWidget *view = canvas();
    const QList<TGraphicsBase> forms = formList();
    if (!view || forms.isEmpty() || !transform.isInvertible())
        return;
    view->pushUndoCommand(new commChangeTransformation(text, forms, transform, view), true);
}

void TransformBar::editPosition(QLineEdit *edit, bool horizontal)
{
    double value = 0;
    if (!editsEnabled || !readNumber(edit, value))
        return;
    // A relative value is the shift itself, an absolute one is the target of the origin point.
    // With that point at 100 and a typed value worth 120 points, the forms move by 120 in relative
    // mode and by 20 in absolute mode.
    double shift = vEnvironment::toPoints(value);
    if (!buttonOffset->isChecked())
        shift -= horizontal ? anchorPoint.x() : anchorPoint.y();
    // A field left as it was (a click in it and away) moves nothing and records nothing.
    if (!std::isfinite(shift) || shift == 0)
        return;
    // clearFocus can emit editingFinished and so call this slot again. The flag must therefore
    // drop before it and rise only after the push, or one entry would be applied twice.
    editsEnabled = false;
    edit->clearFocus();
    pushTransform(horizontal ? tr("Edit X") : tr("Edit Y"),
                  QTransform::fromTranslate(horizontal ? shift : 0, horizontal ? 0 : shift));
    editsEnabled = true;
}

void TransformBar::doEditX()
{
    editPosition(editX, true);
}

void TransformBar::doEditY()
{
    editPosition(editY, false);
}

void TransformBar::editSize(bool width)
{
    // The side divides the typed length below, and a side of zero cannot be scaled to any size, so
    // such an edit ends here.
    const double side = width ? bounds.width() : bounds.height();
    double typed = 0;
    QLineEdit *edit = width ? editW : editH;
    if (side == 0 || !editsEnabled || !readNumber(edit, typed))
        return;
    const bool percent = width ? widthInPercent : heightInPercent;
    // A length becomes a ratio to the present side: 300 points typed for a side of 200 give 1.5. A
    // percentage is simply divided by 100.
    const double factor = percent ? typed / 100 : vEnvironment::toPoints(typed) / side;
    // A side of zero or less, or one beyond the doubles, would leave the forms flat, turned
    // inside out or without a place.
    if (!(factor > 0) || !std::isfinite(factor) || (factor == 1 && !buttonLink->isChecked()))
        return;
    editsEnabled = false;
    edit->clearFocus();
    double sx = width ? factor : 1;
    double sy = width ? 1 : factor;
    // With the link on, the other side takes the same factor and its field is updated at once. For
    // bounds of 200 by 100 points and a new width of 300, the factor is 1.5 and the height field
    // shows the equivalent of 150 points.
    if (buttonLink->isChecked()) {
        QLineEdit *other = width ? editH : editW;
        const double otherSide = width ? bounds.height() : bounds.width();
        const bool otherPercent = width ? heightInPercent : widthInPercent;
        const double shown = otherPercent
                                 ? (width ? bounds.height() : bounds.width()) * factor * 100 /
                                       (width ? startBounds.height() : startBounds.width())
                                 : vEnvironment::fromPoints(otherSide * factor);
        // Signals are held back while the other field is filled, so that nothing listening to it
        // takes the text for an entry; the former blocking state is put back afterwards.
        const bool blocked = other->blockSignals(true);
        other->setText(oneDecimal(shown));
        other->blockSignals(blocked);
        sx = sy = factor;
    }
    // QTransform applies the last call first: the origin point goes to zero, the scale acts, and
    // the point goes back, so it stays in place. With the anchor at 100 and a factor of 1.5, x =
    // 300 becomes (300 - 100) * 1.5 + 100 = 400.
    QTransform transform;
    transform.translate(anchorPoint.x(), anchorPoint.y());
    transform.scale(sx, sy);
    transform.translate(-anchorPoint.x(), -anchorPoint.y());
    pushTransform(width ? tr("Edit width") : tr("Edit height"), transform);
    editsEnabled = true;
}

void TransformBar::doEditW()
{
    editSize(true);
}

void TransformBar::doEditH()
{
    editSize(false);
}

void TransformBar::on_buttonLink_clicked(bool)
{
    // Switching the link only couples the next size edit: re-running the last one would rescale
    // the forms by the rounding of the shown value.
}

void TransformBar::flip(bool horizontal)
{
    // Mirrors all forms about the middle of their common box, whatever origin is selected: x
    // becomes 2 * left + width - x. For a box from 10 to 50 the sum is 60, so 10 and 50 change
    // places, 30 stays, and the box as a whole does not move.
    const QRectF b = collected.as<GraphicsGroupData>()->boundingRect();
    const QTransform transform = horizontal ? QTransform(-1, 0, 0, 1, 2 * b.x() + b.width(), 0)
                                            : QTransform(1, 0, 0, -1, 0, 2 * b.y() + b.height());
    pushTransform(horizontal ? tr("Horizontal flip") : tr("Vertical flip"), transform);
}

void TransformBar::doFlipH()
{
    flip(true);
}

void TransformBar::doFlipV()
{
    flip(false);
}

// Unlike the other geometry edits, each form needs a shift of its own, so this makes one command
// per form under a common parent instead of calling pushTransform.
void TransformBar::align(bool horizontal)
{
    vGLWidget *view = canvas();
    const QList<TGraphicsBase> forms = formList();
    if (!view || forms.size() < 2)
        return;
    // The common box is measured once before the loop, so every form is aligned to the same edges.
    const QRectF b = collected.as<GraphicsGroupData>()->boundingRect();
    const int center = selectorCenter->center();
    auto *macro = new QUndoCommand(horizontal ? tr("Horizontal align") : tr("Vertical align"));
    for (const vxGraphics &form : forms) {
        auto *base = form.as<GraphicsBaseData>();
        // The box of the form is mapped through its transform so that it can be compared with the
        // common box. If that box starts at 10 and the form at 35, left alignment shifts the form
        // by -25.
        const QRectF r = base->transform().mapRect(base->boundingRect());
        double shift = 0;
        if (horizontal) {
            switch (center & 0xF0) {
            case 16:
                shift = b.left() - r.left();
                break;
            case 64:
                shift = b.right() - r.right();
                break;
            default:
                shift = b.center().x() - r.center().x();
                break;
            }
        } else {
            switch (center & 0x0F) {
            case 1:
                shift = b.top() - r.top();
                break;
            case 4:
                shift = b.bottom() - r.bottom();
                break;
            default:
                shift = b.center().y() - r.center().y();
                break;
            }
        }
        // No pointer is kept because the macro, passed as the parent, owns the command. Undoing
        // the macro undoes all its children, so the whole alignment is one step for the user.
        new commChangeTransformation(
            QString(), form,
            QTransform::fromTranslate(horizontal ? shift : 0, horizontal ? 0 : shift), view, macro);
    }
    view->pushUndoCommand(macro, true);
}

void TransformBar::doAlignH()
{
    align(true);
}

void TransformBar::doAlignV()
{
    align(false);
}

// ---- Cross-stroke options ----------------------------------------------------------------

void TransformBar::_update_template_controls(vxGraphics strokesTemplate)
{
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(strokesTemplate);
    if (!t)
        return;
    // The option slots edit whatever shown refers to, so it has to be set before any widget is
    // touched. Were it set after the direction call below, a slot triggered by that call would
    // still work on the previous template.
    shown = strokesTemplate;
    buttonCrossStrokes->setEnabled(true);
    buttonCrossStrokes->setChecked(t->is_edge);
    // The choice between local and global has a meaning only while cross strokes are on, so the
    // button is enabled and checked only together with is_edge. Checked means local, the opposite
    // of edge_global.
    buttonLocalStrokes->setEnabled(t->is_edge);
    buttonLocalStrokes->setChecked(t->is_edge && !t->edge_global);
    buttonLocalStrokes->setToolTip(t->edge_global ? tr("Global cross strokes")
                                                  : tr("Local cross strokes"));
    buttonCrossedStrokes->setEnabled(true);
    buttonCrossedStrokes->setChecked(t->edged_strokes);
    crossDir->setEnabled(t->edged_strokes);
    if (t->edged_strokes) {
        widgetStrokedParams->show();
        editS->setText(oneDecimal(t->length_white));
        editB->setText(oneDecimal(t->length_black));
    } else {
        widgetStrokedParams->hide();
    }
    const QList<QAction *> directions = directionGroup->actions();
    const int index = std::clamp(int(t->crossed_dir), 0, int(directions.size()) - 1);
    // The slot is looked up by its name at run time, so renaming it in YSelector would fail here
    // without a compile error. The direct connection finishes the call before this method returns.
    QMetaObject::invokeMethod(crossDir, "doItemTriggered", Qt::DirectConnection,
                              Q_ARG(QAction *, directions.at(index)));
}

void TransformBar::announceDirectWrite(bool render)
{
    // For edits that write into the model without an undo command: nothing else in this path marks
    // the document as modified, so it is done here along with the repaint. The render signal goes
    // out even when there is no canvas.
    vGLWidget *view = canvas();
    if (view) {
        view->setModified(true);
        view->update();
    }
    if (render)
        emit vEnvironment::instance()->startRender();
}

void TransformBar::on_buttonCrossStrokes_clicked(bool checked)
{
    // clicked comes from the user and not from setChecked, so refreshing the bar does not lead
    // here. The handle may no longer give a template, in which case nothing is written.
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(shown);
    if (!t)
        return;
    if (checked != t->is_edge) {
        DocumentGuard::Hold hold;
        t->is_edge = checked;
        t->invalidate(Invalidation::EverythingLevel);
        t->markChanged();
        announceDirectWrite(true);
    }
    // Runs even when nothing was written: the local button depends on is_edge, and the click has
    // already changed the look of the button, which has to agree with the model again.
    _update_controls();
}

void TransformBar::on_buttonCrossedStrokes_clicked(bool checked)
{
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(shown);
    if (!t)
        return;
    // The comparison keeps a click that changes nothing from discarding computed strokes and
    // marking the document. The refresh at the end shows or hides the length fields, which depend
    // on this option.
    if (checked != t->edged_strokes) {
        DocumentGuard::Hold hold;
        t->edged_strokes = checked;
        t->invalidate(Invalidation::EverythingLevel);
        t->markChanged();
        announceDirectWrite(true);
    }
    _update_controls();
}

void TransformBar::on_buttonLocalStrokes_clicked(bool checked)
{
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(shown);
    // The button means local and the field means global, so the two are equal in meaning when they
    // differ in value: checked with edge_global false is already right and returns.
    if (!t || t->edge_global == !checked)
        return;
    {
        DocumentGuard::Hold hold;
        t->edge_global = !checked;
        // This option raises the continuity mark alone, where the direction and length edits call
        // invalidate with EverythingLevel.
        t->continuityDirty = true;
        t->markChanged();
    }
    announceDirectWrite(true);
}

void TransformBar::doDirAction(QAction *action)
{
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(shown);
    // The position in the group is the stored value: 0 auto, 1 horz, 2 cw, 3 ccw. Reordering the
    // texts in the constructor would change the meaning of directions already stored. An action
    // from elsewhere gives -1 and is ignored.
    const int index = directionGroup->actions().indexOf(action);
    if (!t || index < 0 || index == t->crossed_dir)
        return;
    {
        // The inner block limits the hold to the writes, so it has ended before the repaint and
        // the render are requested.
        DocumentGuard::Hold hold;
        t->crossed_dir = index;
        t->invalidate(Invalidation::EverythingLevel);
        t->markChanged();
    }
    announceDirectWrite(true);
}

void TransformBar::on_editS_returnPressed()
{
    // Bound to Enter alone: unlike the position and size fields, this one writes nothing when the
    // user just leaves it.
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(shown);
    double value = 0;
    // The field shows one decimal, so it reads one back.
    if (!t || !readNumber(editS, value) || value == t->length_white)
        return;
    {
        DocumentGuard::Hold hold;
        t->length_white = value;
        t->invalidate(Invalidation::EverythingLevel);
        t->markChanged();
    }
    announceDirectWrite(true);
}

void TransformBar::on_editB_returnPressed()
{
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(shown);
    double value = 0;
    // An unreadable text or an unchanged number returns before the hold is taken, so pressing
    // Enter in an untouched field does not normally cost a new render.
    if (!t || !readNumber(editB, value) || value == t->length_black)
        return;
    {
        DocumentGuard::Hold hold;
        t->length_black = value;
        t->invalidate(Invalidation::EverythingLevel);
        t->markChanged();
    }
    announceDirectWrite(true);
}

// ---- Gathers ----------------------------------------------------------------------------

void TransformBar::gatherChanged(bool render)
{
    // Called after the gathers have been written and the hold has ended. The canvas drops its
    // cached frame first, then the listeners of objectGatherChanged are told, and the modified
    // mark and the render come last, so both work on the updated mesh.
    if (vGLWidget *view = canvas()) {
        view->validateObjects();
        view->invalidateFrameCache();
        view->update();
    }
    emit vEnvironment::instance()->objectGatherChanged(gather);
    announceDirectWrite(render);
}

void TransformBar::on_button3d_toggled(bool checked)
{
    // toggled also comes from setChecked in _update_controls. The options follow the button in
    // either case, and the comparison below stops before the model when the state was only being
    // shown.
    widget3d->setVisible(checked);
    if (!gather || checked == FreeMeshData::gathersEnabled(gather))
        return;
    {
        DocumentGuard::Hold hold;
        FreeMeshData::setGathersEnabled(gather, checked);
        // Switching on builds the gathers at once from the slider position and the quality stored
        // in the mesh; switching off needs no rebuild.
        if (checked)
            FreeMeshData::updateGathers(gather, zOrder->value(),
                                        FreeMeshData::gatherQuality(gather));
    }
    gatherChanged(true);
}

void TransformBar::on_zOrder_sliderMoved(int position)
{
    // sliderMoved repeats while the handle is dragged, and every new position is a rebuild and a
    // render. Positions equal to the stored mode are skipped.
    if (!gather || position == FreeMeshData::gatherMode(gather))
        return;
    {
        DocumentGuard::Hold hold;
        FreeMeshData::updateGathers(gather, position, FreeMeshData::gatherQuality(gather));
    }
    gatherChanged(true);
}

void TransformBar::doQualityAction(QAction *action)
{
    const int index = qualityGroup->actions().indexOf(action);
    if (!gather || index < 0)
        return;
    {
        DocumentGuard::Hold hold;
        // The four choices are stored as 0, 3, 6 and 9, and _update_controls divides by three to
        // find the text again. Changing the factor here requires the same change there.
        FreeMeshData::updateGathers(gather, zOrder->value(), 3 * index);
    }
    gatherChanged(true);
}

// ---- Node smoothing ----------------------------------------------------------------------

void TransformBar::_node_selected(vCurve selected, int index)
{
    // The index is stored unchecked, since _update_controls and on_nodeSmooth_clicked test it
    // against the curve before use. A null curve or a negative index hides the node button.
    curve = selected;
    nodeIndex = index;
    _update_controls();
}

void TransformBar::on_nodeSmooth_clicked(bool checked)
{
    auto *nodes = dynamic_cast<CurveData *>(curve.data());
    CurveNode node;
    vGLWidget *view = canvas();
    // Everything is checked again at the click, because the curve can have changed since the
    // button was shown. A node already in the wanted state leaves no entry in the undo list.
    if (!view || !nodes || nodeIndex < 0 || nodeIndex >= nodes->nodeCount() ||
        !nodes->nodeAt(nodeIndex, node) || ((node.state & NodeFlag::Smooth) != 0) == checked)
        return;
    // This edit goes through an undo command, so it needs neither the hold nor the announcement
    // that the directly written options use.
    view->pushUndoCommand(new commSmoothNode(checked ? tr("Smooth node") : tr("Unsmooth node"),
                                             curve, nodeIndex, checked, view),
                          true);
    // Reads the node again after the command, so the button shows the state the curve really has.
    _update_controls();
    vEnvironment *hub = vEnvironment::instance();
    emit hub->updateWorkspace();
    emit hub->transactionFinished();
    // The render is requested last, after the workspace and the listeners of transactionFinished
    // have been told of the new curve.
    emit hub->startRender();
}
