#pragma once

#include "model/GraphicsData.h"

#include "ui_ListRowWidget.h"

#include <QFrame>
#include <QIcon>
#include <QPixmap>

// One row of the widget layers list (ListWidget): a section layer, free mesh or strokes template
// with its indentation, expand arrow, preview, mask thumbnail, caption (edited in place) and the
// page, move, visibility and lock buttons. The row keeps its object alive until the list drops
// it (detach) or deletes it. GUI thread only; the toggles change the document under its guard.
class ListRowWidget : public QFrame, public Ui::ListRowWidget
{
    Q_OBJECT

public:
    ListRowWidget(const vxGraphics &object, QWidget *parent);
    ~ListRowWidget() override;

    const vxGraphics &object() const { return rowObject; }
    // The indentation: level x 20 pixels.
    void setLevel(int level);
    int level() const { return rowLevel; }
    // The next updateStyle makes the preview and the mask thumbnail again.
    void clearPixmaps();
    // Lets go of the object and of the hub at once, for a row the list is about to delete later.
    void detach();

    // Every ancestor visible (true for the root) / some ancestor locked.
    static bool isParentVisible(const vxGraphics &object);
    static bool isParentLocked(const vxGraphics &object);
    // Locks or unlocks a section, strokes group or template and everything of those kinds below
    // it; other objects and what they hold are left alone.
    static void setLockedTree(const vxGraphics &object, bool locked);

    // Longest caption text measured for the label; the rest is cut before it is elided.
    static constexpr int maxShownCaption = 1024;

signals:
    void rowSelected(ListRowWidget *row, Qt::KeyboardModifiers modifiers);

public slots:
    void updateStyle();

private slots:
    void _object_rendered(uint);
    void _object_selection_changed(uint id);
    void _invert_expanded();
    void on_visibleButton_clicked(bool checked);
    void on_lockedButton_clicked(bool checked);
    void on_expandButton_clicked();
    void on_edit_editingFinished();
    void on_linkMaskButton_clicked(bool checked);
    void on_tmplPage_clicked();
    void on_moveButton_clicked(bool checked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // What updateStyle last put on the row's style: an unchanged row is not polished again.
    struct ShownState
    {
        bool valid = false;
        bool selected = false;
        bool expanded = false;
        bool locked = false;
    };

    void showCaption();
    void applyStyleState(bool selected, bool expanded, bool locked);
    void applyRowSheet(bool selected);

    vxGraphics rowObject;
    QPixmap previewPixmap;
    QPixmap maskPixmap;
    QIcon pageIcons[3];
    QString shownCaption;
    int captionWidth = 0;
    ShownState shown;
    int rowLevel = -1;
    // Which background sheet the row carries: -1 none yet, 0 unselected, 1 selected.
    int rowSheet = -1;
    bool pressed = false;
    bool moved = false;
    bool cancelled = false;
};
