#pragma once

#include "model/GraphicsData.h"

#include <QHash>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <functional>

class QListWidgetItem;

namespace Ui {
class vGalleryWidget;
}

// Collects the outermost strokes groups (and free meshes) of a tree: a group found is not
// entered, so its templates and any group nested in it are not visited.
class TemplatesChanger : public vxObjectAcceptor
{
public:
    ~TemplatesChanger() override = default;
    bool visit(const vxGraphics &object) override;

    QList<TGraphicsBase> groups;
};

// The content of a gallery dock: one folder of a top gallery as icons (an up entry, the folders,
// the items with framed previews). Folders are opened, added, renamed and removed here; items are
// renamed, removed, dragged onto the canvas, or applied by a double click. Every change is saved
// to the gallery file once, 1.3 s after the last one, or sooner when the program closes or the
// widget goes.
//
// GUI thread only.
class vGalleryWidget : public QWidget
{
    Q_OBJECT

public:
    // Entry kinds in ItemKindRole; ObjectIdRole holds the registered object id.
    enum EntryKind { UpEntry = 1, FolderEntry = 2, ItemEntry = 3 };
    static constexpr int ObjectIdRole = 266;
    static constexpr int ItemKindRole = 267;
    static constexpr int SaveDelayMs = 1300;

    // Replaceable so that tests answer without a modal box. Asked: the folder question (true for
    // Yes); told: a failed save, once until a save succeeds again.
    using Confirm = std::function<bool(QWidget *parent, const QString &title, const QString &text)>;
    using Warn = std::function<void(QWidget *parent, const QString &title, const QString &text)>;
    using FolderNameAsker = std::function<bool(QWidget *parent, QString &name)>;
    static void setAskers(Confirm confirm, Warn warn, FolderNameAsker folderName);

    vGalleryWidget(const vxGraphics &gallery, QWidget *dock);
    ~vGalleryWidget() override;

    const vxGraphics &rootGallery() const { return topGallery; }
    const vxGraphics &currentGallery() const { return shownGallery; }
    const vxGraphics &selectedObject() const { return selected; }
    // Shows another object of the same gallery (read again from its file); a pending save of the
    // old object is written first, so nothing added to it is lost.
    void replaceRootGallery(const vxGraphics &gallery);
    // Writes a pending save now; false when the write failed.
    bool flushPendingSave();
    bool savePending() const { return saveTimer.isActive(); }

    void fillList();

signals:
    void itemSelected(TGraphicsBase);

private slots:
    void _item_clicked(QListWidgetItem *item);
    void _item_dbl_clicked(QListWidgetItem *item);
    void _slider_value_changed(int value);
    void _gallery_changed(TGraphicsBase gallery);
    void _save_gallery_request();
    void on_addFolder_clicked();
    void on_removeSelected_clicked();
    void on_listWidget_itemChanged(QListWidgetItem *item);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateTitle();
    bool entryOf(QListWidgetItem *item, int &kind, vxGraphics &object) const;
    void applyItem(const vxGraphics &item);
    bool saveNow(bool tellFailure = true);

    Ui::vGalleryWidget *ui;
    vxGraphics topGallery;
    vxGraphics shownGallery;
    vxGraphics selected;
    QTimer saveTimer;
    bool filling = false;
    // The longest side of the item cards of the last fill: the largest icon the slider reached.
    int cardSide = 0;
    // The icons of the shown items by their preview's cache key, each with the card it framed.
    QHash<qint64, QIcon> cards;
    bool saveFailureTold = false;
};
