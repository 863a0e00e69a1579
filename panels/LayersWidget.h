#pragma once

#include "model/GraphicsData.h"

#include <QPointer>
#include <QWidget>

class ListWidget;
class QPushButton;
class QScrollArea;
class vCanvasLink;
class vGLWidget;

// The list-based widget layers panel: the layers list in a scroll area and a button bar that
// creates a section or a strokes template, removes the selection, moves the selected object one
// place down or up or to the back or front, and toggles its mask's transparency. The buttons
// follow the canvas selection. GUI thread only.
class LayersWidget : public QWidget
{
    Q_OBJECT

public:
    // The canvas whose selection the buttons follow and on whose undo stack new templates and
    // moves go; without one, the hub's registered canvas.
    explicit LayersWidget(vGLWidget *canvas, QWidget *parent = nullptr);
    ~LayersWidget() override;

    ListWidget *list() const { return listWidget; }
    QScrollArea *scrollArea() const { return scroll; }
    // The template chooser's popup while one is open.
    QWidget *templatesPopup() const { return popup; }

    QPushButton *createSection = nullptr;
    QPushButton *createTemplate = nullptr;
    QPushButton *removeObject = nullptr;
    QPushButton *sendToBack = nullptr;
    QPushButton *oneDown = nullptr;
    QPushButton *oneUp = nullptr;
    QPushButton *sendToFront = nullptr;
    QPushButton *transparentMaskButton = nullptr;

signals:
    // Passed on from the list.
    void attachInfoChanged(bool none, int y);

private slots:
    void _selection_changed();
    void _template_selected(uint tmpl_type);
    void _validate_controls();
    void on_createSection_clicked();
    void on_createTemplate_clicked();
    void on_removeObject_clicked();
    void on_sendToBack_clicked();
    void on_oneDown_clicked();
    void on_oneUp_clicked();
    void on_sendToFront_clicked();
    void on_transparentMaskButton_clicked(bool checked);
    void on_LayersWidget_customContextMenuRequested(QPoint pos);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    vCanvasLink *link() const;

    QPointer<vGLWidget> canvas;
    QScrollArea *scroll = nullptr;
    ListWidget *listWidget = nullptr;
    QPointer<QWidget> popup;
};
