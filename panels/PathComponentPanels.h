#pragma once

#include "model/GraphicsBaseData.h"
#include "model/vxGraphics.h"

#include <QModelIndex>
#include <QVector>
#include <QWidget>

class QGraphicsScene;
class QGraphicsView;
class QListWidget;
class QListWidgetItem;
class QSlider;
class QSpinBox;
class vGLWidget;

// A path component: a basic curve and a count. The object factory makes none; the panels below
// work on whatever a host hands them.
class PathComponentData : public GraphicsBaseData
{
public:
    static constexpr quint32 ClassId = 0x502u;
    quint32 classId() const override { return ClassId; }
    GraphicsData *newInstance() const override { return new PathComponentData; }
    QRectF boundingRect() const override;

    static vxGraphics create(const vCurve &curve, int count);
    // Null for anything that is not a path component.
    static PathComponentData *of(const vxGraphics &object);

    vCurve basicCurve;
    int count = 1;
};

// Edits one path component: its count, and its basic curve, which a chosen curve replaces (a copy
// centred on the old curve's bounds) and which the preview view shows.
//
// THREAD-SAFETY: GUI thread.
class PathComponentProps : public QWidget
{
    Q_OBJECT

public:
    // The canvas is brought up to date after each edit; it may be null.
    explicit PathComponentProps(vGLWidget *canvas, QWidget *parent = nullptr);

    void setComponent(const vxGraphics &component);
    const vxGraphics &component() const { return edited; }
    QGraphicsScene *previewScene() const { return scene; }

public slots:
    void on_countEdit_editingFinished();
    void _update_component_view(vCurve curve);
    void _basic_component_changed(vCurve curve);

private:
    void edited_();

    vGLWidget *canvas = nullptr;
    vxGraphics edited;
    QGraphicsScene *scene = nullptr;
    QGraphicsView *view = nullptr;
    QSpinBox *countEdit = nullptr;
};

// The basic curves as numbered thumbnails. A click makes an entry's curve the current one, a
// double click announces it through the hub (vEnvironment::basicComponentChanged), and a
// selected path component marks the entry its curve was copied from.
//
// THREAD-SAFETY: GUI thread.
class BasicCurvesWidget : public QWidget
{
    Q_OBJECT

public:
    // The role of an entry's curve's object id.
    static constexpr int CurveIdRole = Qt::UserRole + 10;

    explicit BasicCurvesWidget(QWidget *parent = nullptr);

    // The curves in display order; the list is rebuilt.
    void setCurves(const QVector<vCurve> &curves);
    const vCurve &currentCurve() const { return current; }

public slots:
    void _item_clicked(QListWidgetItem *item);
    void _slider_value_changed(int v);
    void _basic_component_selected(vxGraphics object, bool);
    void on_listWidget_doubleClicked(QModelIndex index);

private:
    QVector<vCurve> curves;
    vCurve current;
    QListWidget *listWidget = nullptr;
    QSlider *sizeSlider = nullptr;
};
