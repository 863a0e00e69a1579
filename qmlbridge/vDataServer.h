#pragma once

#include "model/vxGraphics.h"
#include "qmlbridge/ModelItem.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QStringList>

class LayerRowsModel;
class QDockWidget;
class vCanvasLink;
class vDataProvider;

// The native object behind both QML panels (context property "dataServer"): it owns one data
// provider per property group, mirrors the installed document's layer tree as model items and a
// flat row list, keeps the row selection and the canvas selection in step, refills the providers
// on every selection change, batches preview changes while rendering runs, and turns the panels'
// requests into hub signals. GUI thread only; the hub's rendering signals reach it queued.
//
// It reaches the canvas only through the hub's canvas link, so a server made by QML, or in a
// test without a canvas, works on an empty selection.
//
// The layers list shows `shownRows`: the rows not under a closed branch, kept in step with every
// rebuild of the row list and every fold (inserted and removed rows, never a reset but for a new
// document).
class vDataServer : public QObject, private ModelItem::FoldWatcher
{
    Q_OBJECT
    Q_PROPERTY(QObject *shownRows READ shownRowsObject CONSTANT)

public:
    enum SelectionMode { SelectOne = 1, SelectAdd = 2, SelectBetween = 3 };
    Q_ENUM(SelectionMode)
    enum Actions {
        AddLayer = 1,
        AddForm = 2,
        AddTmpl = 3,
        RemoveSelected = 4,
        LockSelected = 5,
        PinSelected = 6,
        MaskTransparent = 7,
        CloneStrokes = 8,
        FusionOfTemplates = 9,
        EditingStarted = 10,
        EditingFinished = 11,
    };
    Q_ENUM(Actions)
    enum Panels { LayersPanel = 1, PropertiesPanel = 2 };
    Q_ENUM(Panels)

    explicit vDataServer(QObject *parent = nullptr);
    ~vDataServer() override;

    void setPanelDock(int panel, QDockWidget *dock);
    QDockWidget *panelDock(int panel) const { return panelDocks.value(panel); }
    void registerModelItems(ModelItem *item);
    void refreshProviders();
    void flushPreviewChanges();
    // The item filed under an object id, null when none; never adds an entry.
    ModelItem *itemById(quint32 objectId) const { return itemsById.value(objectId); }
    const QList<ModelItem *> &rows() const { return modelRows; }
    LayerRowsModel *shownRows() const { return shownModel; }
    QObject *shownRowsObject() const;

    // Pictures for the "previews" image provider.
    QPixmap previewPixmap(const QString &id, QSize *size, const QSize &requestedSize);
    QPixmap halftoneItemPixmap(const QStringList &parts, QSize *size, const QSize &requestedSize);
    static QImage templatePreviewImage(const vxGraphics &tmpl);
    // Requested sizes above this are held to it: a URL must not ask for a gigantic picture.
    static constexpr int maxPreviewSide = 4096;
    // How long a preview waits for a pass to step out of the tree before it shows the object's
    // last picture: a worker's short session ends within it, a template does not.
    static constexpr int BusyTreePreviewWaitMs = 30;

    Q_INVOKABLE int getPanelsCount();
    Q_INVOKABLE int getControlId(int index);
    Q_INVOKABLE vDataProvider *getDataProvider(int index);
    Q_INVOKABLE ModelItem *getModelRoot();
    Q_INVOKABLE int modelItemsCount();
    Q_INVOKABLE ModelItem *modelItemAt(int row);
    Q_INVOKABLE bool containsItem(ModelItem *item);
    Q_INVOKABLE void setSelected(int object_id, bool selected, SelectionMode mode);
    Q_INVOKABLE ModelItem *modelItemByObjectId(int object_id);
    Q_INVOKABLE bool hasSelected();
    Q_INVOKABLE ModelItem *selectedItemAt(int index);
    Q_INVOKABLE int selectionCount();
    Q_INVOKABLE void doAction(int action);
    Q_INVOKABLE void doAction(int action, bool checked);
    Q_INVOKABLE void changeColor(uint object_id, Panels panel, int x, int y);
    Q_INVOKABLE void buildDefaultControls();
    Q_INVOKABLE bool modelItemAtIsShown(int row);
    Q_INVOKABLE int modelItemAtLevel(int row);
    Q_INVOKABLE int modelItemAtObjectId(int row);
    Q_INVOKABLE void unselectAll();
    // Opens the branches above the first selected row in row order and answers its index among
    // the rows on show; -1 when nothing is selected.
    Q_INVOKABLE int revealFirstSelected();
    Q_INVOKABLE void selectNext(ModelItem *model_item, bool keep_selection);
    Q_INVOKABLE void selectPrev(ModelItem *model_item, bool keep_selection);
    Q_INVOKABLE void requestContextMenu(Panels panel, int mouseX, int mouseY);
    Q_INVOKABLE void insertBefore(ModelItem *object, ModelItem *target);
    Q_INVOKABLE void insertAfter(ModelItem *object, ModelItem *target);
    Q_INVOKABLE void insertTo(ModelItem *object, ModelItem *target);
    // Whether a drop of the dragged row in that mode (1 before, 2 after, 3 into the target) may
    // move anything: false when the destination group is one of the moved objects or lies inside
    // one. The rows ask it for their insert line; the insert calls refuse by the same rule.
    Q_INVOKABLE bool canInsert(ModelItem *object, ModelItem *target, int mode);
    Q_INVOKABLE void notifyDragStarted();
    Q_INVOKABLE void notifyDragFinished();
    Q_INVOKABLE void requestAddHalftoneItemTo(int index, int objectId);
    Q_INVOKABLE void removeHalftoneItem(int index, int objdecId);
    Q_INVOKABLE bool isShowParametersSelection();

signals:
    void controlsBuilded(bool has_controls);
    void modelInstalled();
    void modelChanged();
    void renderingStarted();
    void renderingProgress();
    void renderingFinished();
    void hideProperties();
    void showProperties();
    void duskyProperties();
    void hideLayers();
    void showLayers();
    void duskyLayers();
    void selectionChanged();
    void dragStarted();
    void dragFinished();
    void itemsRemoved();
    void itemsAdded();
    void parameterChanged(int paramId);
    // The cell-shape pictures asked for while a pass kept the tree can be drawn now: the lists
    // ask for them again.
    void halftoneItemPicturesChanged();
    void updateUIRequest();

public slots:
    void buildControls();

private slots:
    void _selection_group_changed(const TGraphicsGroup &selection);
    void _selection_changed();
    void _changed_template(const TGraphicsBase &old_tmpl, const TGraphicsBase &new_tmpl);
    void _document_installed(const TGraphicsBase &document);
    void _model_changed();
    void _rendering_started(const QString &text);
    void _rendering_progress(const QString &text, int percent);
    void _rendering_finished(bool success);
    void _rendering_done(uint object_id);
    void _clear_trash();
    void _selected_removed();
    void _items_added();
    void _parameter_changed(int paramId);
    void _preview_changed(const TGraphicsBase &object);

private:
    static vCanvasLink *canvas();
    // The direct children of the canvas's selection group.
    static QVector<vxGraphics> selectedObjects();
    void rebuildRows();
    // The rows not under a closed branch, in row order.
    QVector<ModelItem *> rowsOnShow() const;
    // The rows on show below `item`'s row, as they stand when it is open.
    QVector<ModelItem *> rowsOnShowBelow(ModelItem *item) const;
    void foldChanged(ModelItem *item) override;
    // Refills every provider from the templates below the group; whether any has a control.
    bool fillProviders(const vxGraphics &group);
    int rowOf(ModelItem *item) const { return modelRows.indexOf(item); }
    bool rowIsShown(int row) const;
    // Asks the canvas to select the first shown, unselected row from `from` on in steps of
    // `step`; nothing when there is none.
    void selectFirstShown(int from, int step, bool keep_selection);
    // The objects a drag moves: the selected objects of the dragged row's kind, and the dragged
    // object itself.
    QList<TGraphicsBase> draggedObjects(ModelItem *object) const;
    static bool insideMoved(const vxGraphics &destination, const QList<TGraphicsBase> &moved);
    void requestReorder(const vxGraphics &destination, ModelItem *object, int position,
                        const QString &text);
    // A drop next to the target in its parent group; `offset` counts from the target's place.
    void insertBeside(ModelItem *object, ModelItem *target, int offset, const QString &text);

    QMap<int, vDataProvider *> providers;
    ModelItem *rootItem = nullptr;
    QList<ModelItem *> trash;
    QList<ModelItem *> modelRows;
    LayerRowsModel *shownModel = nullptr;
    QMap<quint32, ModelItem *> itemsById;
    QSet<ModelItem *> previewChanges;
    // The cell-shape pictures last drawn, by request (id and size), shown again while a pass
    // keeps the tree; and whether one was asked for meanwhile, to be asked for again after.
    QHash<QString, QPixmap> lastShapePictures;
    bool shapePicturesStale = false;
    QMap<int, QDockWidget *> panelDocks;
    bool selecting = false;
    int anchorRow = -1;
    QSet<quint32> registering; // object ids on the path being registered: a cycle stops there
};
