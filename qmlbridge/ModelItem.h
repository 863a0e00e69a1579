#pragma once

#include "model/vxGraphics.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>

class GraphicsGroupData;

// One node of the document's layer tree as the layers panel sees it: it wraps one document
// object, knows its depth, whether its row is selected and whether its branch is closed, makes
// the items of its children on demand and writes the row toggles into the object directly (no
// undo entry). GUI thread only.
//
// An item made by QML (constructor without arguments) has no object and answers neutrally.
class ModelItem : public QObject
{
    Q_OBJECT

public:
    // Told after an item's branch opened or closed, however that happened (the row's triangle,
    // a key, a selection inside a folded branch), so that the rows on show can follow without a
    // row delegate in between: a row scrolled out of the list has none.
    class FoldWatcher
    {
    public:
        virtual void foldChanged(ModelItem *item) = 0;

    protected:
        ~FoldWatcher() = default;
    };

    ModelItem();
    ModelItem(const vxGraphics &object, int level, QObject *parent);
    ~ModelItem() override;

    const vxGraphics &object() const { return itemObject; }
    // Replaces the object shown (a template replaced by one of another kind).
    void setObject(const vxGraphics &object) { itemObject = object; }
    // Set only by the data server.
    bool setSelectedFlag(bool on);
    // The item of an object id: this item, then its cached child items in ascending id order,
    // depth first. Never makes items.
    ModelItem *findItem(quint32 objectId);
    // Cuts this item and its cached child items loose from the tree and from their objects, so
    // that a replaced document can go; the items themselves are deleted later.
    void cutLoose();
    const QMap<quint32, ModelItem *> &cachedChildren() const { return children; }
    // Lets go of the objects of cached child items that are no longer children of this item's
    // object (deleted or moved away): the undo step that deleted one frees its tree only when
    // nothing else names it. The items stay, folded or open, for the object's return by an undo.
    void releaseGoneChildren();
    // Set on a root item; the items made below it take it over.
    void setFoldWatcher(FoldWatcher *watcher) { foldWatcher = watcher; }
    // A free mesh's gathers changed: when it is this item's object, the item and its cached child
    // items announce new previews. The data server hands the hub's announcement to the item of
    // the object, which costs one lookup instead of a hub connection per row.
    void gatherChanged(const TGraphicsBase &object);

    Q_INVOKABLE int objectType();
    Q_INVOKABLE int objectId();
    Q_INVOKABLE int level();
    Q_INVOKABLE QString caption();
    Q_INVOKABLE void setCaption(QString text);
    Q_INVOKABLE bool isSelected();
    Q_INVOKABLE bool hasItems();
    Q_INVOKABLE int itemsCount();
    Q_INVOKABLE ModelItem *itemAt(int index);
    Q_INVOKABLE ModelItem *parentItem();
    Q_INVOKABLE bool isSection();
    Q_INVOKABLE bool isFreemesh();
    Q_INVOKABLE bool isTemplate();
    Q_INVOKABLE bool isCloneStrokes();
    Q_INVOKABLE QColor color();
    Q_INVOKABLE QColor backColor();
    Q_INVOKABLE bool isClosed();
    Q_INVOKABLE void setClosed(bool closed);
    Q_INVOKABLE bool isShown();
    Q_INVOKABLE bool expand();
    Q_INVOKABLE bool close();
    Q_INVOKABLE bool isVisible();
    Q_INVOKABLE void setVisible(bool visible);
    Q_INVOKABLE void requestEditCaption();
    Q_INVOKABLE bool isLocked();
    Q_INVOKABLE void setLocked(bool locked);
    Q_INVOKABLE bool isPinnedMask();
    Q_INVOKABLE void setPinnedMask(bool pinned);
    Q_INVOKABLE bool isMaskTransparent();
    Q_INVOKABLE void setMaskTransparent(bool transparent);
    Q_INVOKABLE int halftoneItemsCount();
    Q_INVOKABLE int halftoneItemIdAt(int index);
    Q_INVOKABLE void removeHalftoneItem(int index);
    Q_INVOKABLE bool isFusionOfTemplates();
    Q_INVOKABLE void setFusionOfTemplates(bool fusion);
    Q_INVOKABLE int pageMode();
    Q_INVOKABLE void setPageMode(int mode);
    Q_INVOKABLE bool gathersEnabled();
    Q_INVOKABLE void setGathersEnabled(bool enabled);

    // The row background of a template: a grey whose lightness contrasts with the stroke colour.
    static QColor contrastingBackColor(QColor strokeColor);

    // The picture the previews provider last drew of the object, shown again while a pass keeps
    // the tree. GUI thread.
    QImage lastPreview;

signals:
    void previewChanged();
    void selectedChanged();
    void visibleChanged();
    void editCaptionRequest();
    void itemExpanded();
    void itemClosed();

private:
    quint32 classId() const;
    // The cell shapes of a halftone template; null for any other object.
    const GraphicsGroupData *cellShapes() const;
    void announceVisibleBelow(int depth);
    void lockBelow(bool locked, int depth);
    void foldChangedHere();
    void releaseObjects();

    vxGraphics itemObject;
    int depth = 0;
    bool selected = false;
    bool closed = false;
    QMap<quint32, ModelItem *> children;
    ModelItem *parentModelItem = nullptr;
    FoldWatcher *foldWatcher = nullptr;
};
