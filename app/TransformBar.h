#pragma once

#include "app/YCenterSelector.h"
#include "model/vxGraphics.h"

#include <QRectF>
#include <QWidget>

class QAction;
class QActionGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class YSelector;
class vGLWidget;

// The widgets of the bar, named as the form names them.
struct Bar_SingleNode
{
    QHBoxLayout *horizontalLayout = nullptr;
    QWidget *widgetPosition = nullptr;
    YCenterSelector *selectorCenter = nullptr;
    QToolButton *buttonOffset = nullptr;
    QLabel *labelX = nullptr;
    QLineEdit *editX = nullptr;
    QLabel *labelY = nullptr;
    QLineEdit *editY = nullptr;
    QWidget *widgetSize = nullptr;
    QLabel *labelW = nullptr;
    QLineEdit *editW = nullptr;
    YSelector *unitsW = nullptr;
    QToolButton *buttonLink = nullptr;
    QLabel *labelH = nullptr;
    QLineEdit *editH = nullptr;
    YSelector *unitsH = nullptr;
    QWidget *widgetAlign = nullptr;
    QToolButton *buttonMirrorH = nullptr;
    QToolButton *buttonMirrorV = nullptr;
    QToolButton *buttonAlignH = nullptr;
    QToolButton *buttonAlignV = nullptr;
    QWidget *widgetLeft = nullptr;
    QWidget *widgetNodes = nullptr;
    QToolButton *nodeSmooth = nullptr;
    QWidget *widgetCrossStrokes = nullptr;
    QToolButton *buttonCrossStrokes = nullptr;
    QToolButton *buttonLocalStrokes = nullptr;
    QToolButton *buttonCrossedStrokes = nullptr;
    QWidget *widgetStrokedParams = nullptr;
    YSelector *crossDir = nullptr;
    QLabel *label = nullptr;
    QLineEdit *editS = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *editB = nullptr;
    QLabel *label_3 = nullptr;
    QWidget *widget_2 = nullptr;
    QToolButton *button3d = nullptr;
    QWidget *widget3d = nullptr;
    YSelector *quality = nullptr;
    QSlider *zOrder = nullptr;

    void setupUi(QWidget *bar);
};

// The 32-pixel strip above the canvas: position and size of the selected forms (free meshes)
// with mirroring and aligning, the cross-stroke options of a selected template, smoothing of the
// node the curve control last selected, and the gather options of a single selected form.
// Geometry and node edits are steps of the canvas's history; the template and gather options are
// written straight into the objects (marking the document modified and asking for a render).
//
// GUI thread only.
class TransformBar : public QWidget, public Bar_SingleNode
{
    Q_OBJECT

public:
    explicit TransformBar(QWidget *parent = nullptr);
    ~TransformBar() override;

    // The dark look of the tool column (text #dcdfe9 on #444751, inverted icons), or the plain one.
    void setDarkStyle(bool dark);
    bool isDarkStyle() const { return dark; }

    // What the bar works on, for the window's tests and benches.
    const vxGraphics &collectedForms() const { return collected; }
    const vxGraphics &gatherForm() const { return gather; }
    const vxGraphics &shownTemplate() const { return shown; }
    QPointF anchor() const { return anchorPoint; }

public slots:
    void doUnitsW(QAction *action);
    void doUnitsH(QAction *action);
    void doSelectorCenter(TransformFrameControls center);
    void doEditX();
    void doEditY();
    void doButtonOffset(bool checked);
    void doEditW();
    void doEditH();
    void doAlignH();
    void doAlignV();
    void doFlipH();
    void doFlipV();
    void on_buttonLink_clicked(bool checked);
    void _selection_changed();
    void _update_controls();
    void _update_values();
    void _collect_selected(TGraphicsGroup selection);
    void _transform_activated() {}
    void _update_align();
    void _update_template_controls(vxGraphics strokesTemplate);
    void _node_selected(vCurve curve, int index);
    void on_buttonCrossStrokes_clicked(bool checked);
    void on_buttonLocalStrokes_clicked(bool checked);
    void on_buttonCrossedStrokes_clicked(bool checked);
    void on_editS_editingFinished() {}
    void on_editS_returnPressed();
    void on_editB_returnPressed();
    void on_button3d_toggled(bool checked);
    void on_zOrder_sliderMoved(int position);
    void doDirAction(QAction *action);
    void doQualityAction(QAction *action);
    void on_nodeSmooth_clicked(bool checked);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    vGLWidget *canvas() const;
    // The number in an edit, refused unless finite.
    static bool readNumber(const QLineEdit *edit, double &out);
    void editPosition(QLineEdit *edit, bool horizontal);
    void editSize(bool width);
    void pushTransform(const QString &text, const QTransform &transform);
    void flip(bool horizontal);
    void align(bool horizontal);
    QList<TGraphicsBase> formList() const;
    // The template options and gathers are saved fields: a change marks the document and asks for
    // a render, so that neither a close nor the picture loses it.
    void announceDirectWrite(bool render);
    void gatherChanged(bool render);
    QIcon barIcon(const QString &path) const;
    void applyIcons();

    QActionGroup *unitsWGroup = nullptr;
    QActionGroup *unitsHGroup = nullptr;
    QActionGroup *directionGroup = nullptr;
    QActionGroup *qualityGroup = nullptr;

    bool dark = false;
    QRectF bounds;
    QRectF startBounds;
    QPointF anchorPoint;
    vxGraphics collected;
    vxGraphics shown;
    vxGraphics gather;
    vxGraphics curve;
    int nodeIndex = -1;
    bool editsEnabled = true;
    bool widthInPercent = false;
    bool heightInPercent = false;
};
