#include "panels/PathComponentPanels.h"

#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "curves/vCurveItem.h"
#include "model/vEnvironment.h"
#include "qmlbridge/ObjectRegistry.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPixmap>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

bool isCurveHandle(const vxGraphics &object)
{
    return object && dynamic_cast<CurveData *>(object.data());
}

// The number an entry or a property holds, when it holds one.
bool readNumber(const QVariant &value, qint64 &number)
{
    if (!value.isValid())
        return false;
    bool ok = false;
    number = value.toLongLong(&ok);
    return ok;
}

} // namespace

QRectF PathComponentData::boundingRect() const
{
    return basicCurve ? basicCurve.as<GraphicsBaseData>()->boundingRect() : QRectF();
}

vxGraphics PathComponentData::create(const vCurve &curve, int count)
{
    auto *component = new PathComponentData;
    component->basicCurve = curve;
    component->count = count;
    return vxGraphics(component);
}

PathComponentData *PathComponentData::of(const vxGraphics &object)
{
    return object && object->classId() == ClassId ? dynamic_cast<PathComponentData *>(object.data())
                                                  : nullptr;
}

// PathComponentProps ----------------------------------------------------------------------------

PathComponentProps::PathComponentProps(vGLWidget *canvas, QWidget *parent)
    : QWidget(parent), canvas(canvas), scene(new QGraphicsScene(this))
{
    setObjectName(QStringLiteral("PathComponentProps"));
    view = new QGraphicsView(scene, this);
    view->setObjectName(QStringLiteral("componentView"));
    view->setRenderHint(QPainter::Antialiasing);
    countEdit = new QSpinBox(this);
    countEdit->setObjectName(QStringLiteral("countEdit"));
    countEdit->setRange(1, 1000);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(view, 1);
    layout->addWidget(countEdit);
    QMetaObject::connectSlotsByName(this);
}

void PathComponentProps::setComponent(const vxGraphics &component)
{
    edited = PathComponentData::of(component) ? component : vxGraphics();
    if (PathComponentData *c = PathComponentData::of(edited)) {
        countEdit->setValue(c->count);
        _update_component_view(c->basicCurve);
    } else {
        scene->clear();
    }
}

void PathComponentProps::edited_()
{
    if (canvas)
        canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
}

void PathComponentProps::on_countEdit_editingFinished()
{
    PathComponentData *c = PathComponentData::of(edited);
    if (!c)
        return;
    c->count = countEdit->value();
    c->markChanged();
    edited_();
}

void PathComponentProps::_update_component_view(vCurve curve)
{
    scene->clear();
    if (!isCurveHandle(curve))
        return;
    scene->addItem(new vCurveItem(curve, nullptr, QPen(QColor(0, 0, 0, 255))));
    view->updateGeometry();
    view->fitInView(scene->itemsBoundingRect(), Qt::KeepAspectRatio);
}

void PathComponentProps::_basic_component_changed(vCurve curve)
{
    PathComponentData *c = PathComponentData::of(edited);
    // A null curve (a double click before any click) or a component without a curve to centre
    // on leaves the component as it is.
    if (!c || !isCurveHandle(curve) || !isCurveHandle(c->basicCurve))
        return;
    const vxGraphics copy = copyCurve(curve);
    if (!copy)
        return;
    CurveData *moved = copy.as<CurveData>();
    moved->alignTo(c->basicCurve.as<GraphicsBaseData>()->boundingRect(), Qt::AlignCenter);
    // The bounds and path are cached: the preview fits the moved curve, not where it was.
    moved->refresh();
    c->basicCurve = copy;
    c->markChanged();
    edited_();
    _update_component_view(c->basicCurve);
}

// BasicCurvesWidget -----------------------------------------------------------------------------

BasicCurvesWidget::BasicCurvesWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BasicCurvesWidget"));
    listWidget = new QListWidget(this);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setViewMode(QListView::IconMode);
    listWidget->setResizeMode(QListView::Adjust);
    listWidget->setMovement(QListView::Static);
    sizeSlider = new QSlider(Qt::Horizontal, this);
    sizeSlider->setObjectName(QStringLiteral("sizeSlider"));
    sizeSlider->setRange(16, 128);
    sizeSlider->setValue(48);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listWidget, 1);
    layout->addWidget(sizeSlider);
    connect(sizeSlider, &QSlider::valueChanged, this, &BasicCurvesWidget::_slider_value_changed);
    connect(listWidget, &QListWidget::itemClicked, this, &BasicCurvesWidget::_item_clicked);
    QMetaObject::connectSlotsByName(this);
}

void BasicCurvesWidget::setCurves(const QVector<vCurve> &list)
{
    curves = list;
    _slider_value_changed(sizeSlider->value());
}

void BasicCurvesWidget::_item_clicked(QListWidgetItem *item)
{
    qint64 id = 0;
    if (item && readNumber(item->data(CurveIdRole), id) && id > 0 && id <= 0xFFFFFFFFll)
        current = objectById(quint32(id));
}

void BasicCurvesWidget::_slider_value_changed(int)
{
    listWidget->clear();
    const int s = sizeSlider->value();
    const QSize size(s, s);
    int n = 0;
    for (const vCurve &curve : qAsConst(curves)) {
        ++n;
        if (!curve)
            continue;
        const QIcon icon(QPixmap::fromImage(renderThumbnail(curve, size)));
        auto *item = new QListWidgetItem(icon, QString::number(n));
        curve->setDynamicProperty("source_object_id", n);
        item->setData(CurveIdRole, registerObject(curve));
        listWidget->addItem(item);
    }
    listWidget->setIconSize(size);
}

void BasicCurvesWidget::_basic_component_selected(vxGraphics object, bool)
{
    const PathComponentData *component = PathComponentData::of(object);
    if (!component)
        return;
    qint64 source = 0;
    if (!component->basicCurve ||
        !readNumber(component->basicCurve->dynamicProperty("source_object_id"), source)) {
        listWidget->clearSelection();
        return;
    }
    for (int i = 0; i < listWidget->count(); ++i) {
        QListWidgetItem *item = listWidget->item(i);
        qint64 id = 0;
        if (!readNumber(item->data(CurveIdRole), id) || id <= 0 || id > 0xFFFFFFFFll)
            continue;
        const vxGraphics curve = objectById(quint32(id));
        qint64 number = 0;
        if (curve && readNumber(curve->dynamicProperty("source_object_id"), number) &&
            number == source) {
            listWidget->setCurrentItem(item);
            item->setSelected(true);
            listWidget->scrollToItem(item);
            return;
        }
    }
}

void BasicCurvesWidget::on_listWidget_doubleClicked(QModelIndex)
{
    // Before any click there is no curve to announce.
    if (current)
        emit vEnvironment::instance()->basicComponentChanged(current);
}
