#pragma once

#include "model/vxGraphics.h"

#include <QItemSelection>
#include <QList>
#include <QModelIndex>
#include <QWidget>

class QPushButton;
class QSpinBox;
class QTreeView;
class TemplatesList;
class vGLWidget;
class vProjectTreeModel;

// A layers panel built on a tree view of the layer tree: it selects on the canvas what is
// selected in the tree and the other way round, toggles the active layer, visibility and lock
// from the tree's columns, and has buttons for a new section or template, removal and the moves
// among siblings (the same operations as the row-list panel, LayerPanelOps).
//
// The expanded rows are remembered by object id, so that they survive the model's resets and
// rows of objects that are gone are forgotten. GUI thread only.
class vLayersForm : public QWidget
{
    Q_OBJECT

public:
    explicit vLayersForm(vGLWidget *canvas, QWidget *parent = nullptr);
    ~vLayersForm() override;

    QTreeView *treeView = nullptr;
    QSpinBox *iconSize = nullptr;
    QPushButton *createSection = nullptr;
    QPushButton *createTemplate = nullptr;
    QPushButton *removeObject = nullptr;
    QPushButton *sendToBack = nullptr;
    QPushButton *oneDown = nullptr;
    QPushButton *oneUp = nullptr;
    QPushButton *sendToFront = nullptr;

    vProjectTreeModel *treeModel() const { return model; }
    // The ids of the expanded rows' objects, in the order they were expanded.
    const QList<quint32> &expandedIds() const { return expanded; }
    // The template chooser's popup window, null before its first use.
    QWidget *chooserPopup() const { return popup; }
    TemplatesList *chooser() const { return templates; }
    // Shows the document's model in the tree.
    void setDocument(const vxGraphics &document);

public slots:
    // Shows the document's current state: the tree is read anew, the remembered rows expanded
    // again and the canvas selection copied into the tree.
    void invalidateModel();

private slots:
    void _update_selection();
    void _selection_changed(vxGraphics, bool);
    void _tree_selection_changed(QItemSelection, QItemSelection);
    void _current_changed(QModelIndex, QModelIndex);
    void _basic_comp_changed(vCurve);
    void _transaction_finished();
    void _strokes_render_progress(QString, int);
    void _index_expanded(QModelIndex index);
    void _index_collapsed(QModelIndex index);
    void _template_selected(uint kind);
    void on_treeView_clicked(QModelIndex index);
    void on_iconSize_valueChanged(int value);
    void on_createSection_clicked();
    void on_removeObject_clicked();
    void on_sendToBack_clicked();
    void on_oneDown_clicked();
    void on_oneUp_clicked();
    void on_sendToFront_clicked();
    void on_createTemplate_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitColumns();
    vxGraphics applyTreeSelection();
    void setCanvasSelection(const vxGraphics &group);
    void validateControls();
    QList<vxGraphics> selectedObjects() const;
    void expandRemembered();

    vGLWidget *canvas;
    vProjectTreeModel *model;
    bool applying = false;
    // Raised while the form announces its own selection through the hub, whose echo it ignores.
    bool announcing = false;
    QList<quint32> expanded;
    QWidget *popup = nullptr;
    TemplatesList *templates = nullptr;
};
