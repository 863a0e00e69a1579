#pragma once

#include "model/GraphicsData.h"

#include <QFrame>
#include <QHash>
#include <QSet>

class ListRowWidget;
class QSpacerItem;
class QVBoxLayout;

// The widget layers list: one ListRowWidget per shown section layer, free mesh and strokes
// template, stacked last child first under each parent, a collapsed object hiding what it
// holds. Plain strokes groups, pictures and curves get no row. Clicks select on the canvas
// through the hub (Shift for a range from the anchor row, Ctrl to add).
//
// A rebuild keeps the rows of objects still shown and restyles only those whose state changed.
// Documents come from files: the walks are iterative and visit each object once, rows stop at
// maxLevel levels and maxRows rows. GUI thread only.
class ListWidget : public QFrame
{
    Q_OBJECT

public:
    // Collapses every strokes group (free meshes included) it visits.
    class TemplatesCollapser : public vxObjectAcceptor
    {
    public:
        ~TemplatesCollapser() override;
        bool visit(const vxGraphics &object) override;
    };

    // Deeper levels and further rows are not shown: a document of ten thousand nested sections
    // or a hundred thousand meshes must not stall the window building widgets for them.
    static constexpr int maxLevel = 256;
    static constexpr int maxRows = 5000;

    explicit ListWidget(QWidget *parent = nullptr);
    ~ListWidget() override;

    const vxGraphics &root() const { return rootObject; }
    // Rows in the order shown.
    int rowCount() const;
    ListRowWidget *rowAt(int index) const;
    ListRowWidget *rowOf(const vxGraphics &object) const;
    ListRowWidget *anchorRow() const { return anchor; }
    vxGraphics currentObject() const { return current; }

    // Makes the first selected object the current one and expands the groups above every
    // selected object; true when some object below the group is selected.
    bool expandToSelection(const vxGraphics &group);
    // Expands to the selection and rebuilds; true with the current row's top in y when there is a
    // selected object to scroll to.
    bool scrollToSelection(int *y);

signals:
    // (no selected row, global y of the topmost selected row's centre within the parent).
    void attachInfoChanged(bool none, int y);

private slots:
    void _active_layer_changed(TLayer);
    void _changed_object(TGraphicsBase old_object, TGraphicsBase new_object);
    void _update_list();
    void _document_installed(TGraphicsBase object);
    void _rendering_finished(bool);
    void _row_selected(ListRowWidget *row, Qt::KeyboardModifiers modifiers);

private:
    // LayersWidget rebuilds the list after a selection change.
    friend class LayersWidget;

    void placeRow(const vxGraphics &object, int level);
    void addSectionRows(const vxGraphics &section, int level);
    void dropRow(ListRowWidget *row);
    void dropAllRows();
    void emitAttachInfo();

    vxGraphics rootObject;
    // Keyed by the object, not its id: ids read from a file may repeat.
    QHash<GraphicsData *, ListRowWidget *> rows;
    QVBoxLayout *rowsLayout = nullptr;
    QSpacerItem *spacer = nullptr;
    vxGraphics current;
    int currentY = 0;
    ListRowWidget *anchor = nullptr;
    bool updating = false;
    int total = 0;

    // State of one rebuild.
    int position = 0;
    bool anySelected = false;
    bool layoutChanged = false;
    QSet<ListRowWidget *> used;
};
