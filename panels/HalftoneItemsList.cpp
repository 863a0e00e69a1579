/*
 * Shows the cell shapes of one halftone template as a single row of pictures and lets the user add
 * or remove one. The strip keeps only pictures: refreshItems clears it and builds it again from
 * the template. After an add request or a removal it refreshes itself and emits the hub's
 * halftoneItemsChanged, a signal it also listens to, so changes made elsewhere arrive the same
 * way. The remove button is visible only while a row is current.
 */
#include "panels/HalftoneItemsList.h"

#include "curves/CurveData.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "panels/PropertiesBasics.h"
#include "templates/HalftoneStrokesTemplateData.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QToolButton>

HalftoneItemsList::HalftoneItemsList(const vxGraphics &tmpl, QWidget *parent)
    : QWidget(parent), tmpl(tmpl)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("HalftoneItemsList"));
    setWindowTitle(tr("Form"));
    resize(343, 36);
    setFixedHeight(36);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    itemsList = new QListWidget(this);
    itemsList->setObjectName(QStringLiteral("itemsList"));
    itemsList->setMaximumHeight(36);
    itemsList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    itemsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    itemsList->setAutoScroll(true);
    itemsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    itemsList->setProperty("showDropIndicator", false);
    itemsList->setAlternatingRowColors(false);
    itemsList->setIconSize(QSize(25, 25));
    // Static movement and no wrapping are set explicitly because IconMode would otherwise make the
    // items movable and wrap them; Qt leaves properties set by hand alone when the view mode
    // changes. With a 36 by 36 grid in a strip 36 high this gives one row.
    itemsList->setMovement(QListView::Static);
    itemsList->setFlow(QListView::LeftToRight);
    itemsList->setWrapping(false);
    itemsList->setLayoutMode(QListView::SinglePass);
    itemsList->setGridSize(QSize(36, 36));
    itemsList->setViewMode(QListView::IconMode);
    itemsList->setUniformItemSizes(false);
    layout->addWidget(itemsList);
    addButton = new QToolButton(this);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setText(QStringLiteral("+"));
    addButton->setToolTip(tr("Add Element"));
    layout->addWidget(addButton);
    removeButton = new QToolButton(this);
    removeButton->setObjectName(QStringLiteral("removeButton"));
    removeButton->setText(QStringLiteral("-"));
    removeButton->setToolTip(tr("Remove"));
    layout->addWidget(removeButton);
    QMetaObject::connectSlotsByName(this);

    // Shapes added or removed elsewhere (the QML list, another form, undo) show here too.
    connect(vEnvironment::instance(), &vEnvironment::halftoneItemsChanged, this,
            &HalftoneItemsList::refreshItems);
    refreshItems();
}

// Gives 0 when the template's shapes are not a group, so an add is then requested at index 0.
int HalftoneItemsList::shapeCount() const
{
    const GraphicsGroupData *shapes =
        HalftoneStrokesTemplateData::cellShapes(tmpl).as<GraphicsGroupData>();
    return shapes ? shapes->childCount() : 0;
}

void HalftoneItemsList::refreshItems()
{
    const vxGraphics group = HalftoneStrokesTemplateData::cellShapes(tmpl);
    {
        // Clearing a list with a current row would call on_itemsList_currentRowChanged midway.
        // Only the widget's own signals are held back; the view still follows its model.
        const QSignalBlocker blocker(itemsList);
        itemsList->clear();
    }
    PaintContext context;
    context.makeMissingIcon = true;
    if (const GraphicsGroupData *shapes = group.as<GraphicsGroupData>()) {
        const QVector<vxGraphics> list = shapes->childList();
        for (const vxGraphics &shape : list) {
            // Filled in its pen colour, so that the small picture shows the shape.
            if (isCurve(shape))
                GraphFuncData::setBrushColor(shape, GraphFuncData::penColor(shape));
            GraphicsBaseData *base = shape.as<GraphicsBaseData>();
            // The preview is asked for at 40 by 40, and the list draws it at 25 by 25 at most. The
            // test for an empty shape comes first, so base is not used for one.
            vxGraphics preview;
            if (!shape || !base->previewImage(preview, QSize(40, 40), context))
                continue;
            itemsList->addItem(new QListWidgetItem(QIcon(PictData::pixmap(preview)),
                                                   QStringLiteral("     ")));
        }
    }
    // Set here because the blocked clear could not report that the current row was lost.
    removeButton->setVisible(itemsList->currentRow() >= 0);
}

void HalftoneItemsList::on_itemsList_currentRowChanged(int currentRow)
{
    removeButton->setVisible(currentRow >= 0);
}

void HalftoneItemsList::on_addButton_clicked()
{
    const int row = itemsList->currentRow();
    // The request names the current row, or the place after the last shape when no row is current:
    // with 3 shapes and no row, index 3.
    const int index = row >= 0 ? row : shapeCount();
    emit vEnvironment::instance()->addHalftoneItemToRequest(index, tmpl);
    refreshItems();
    emit vEnvironment::instance()->halftoneItemsChanged();
}

void HalftoneItemsList::on_removeButton_clicked()
{
    const int row = itemsList->currentRow();
    // A row past the shapes (a list that fell behind) removes nothing.
    if (row < 0 || row >= shapeCount()) {
        refreshItems();
        return;
    }
    {
        // Removing a shape changes the tree a render pass reads.
        const PropertiesEditScope scope;
        HalftoneStrokesTemplateData::removeCellShape(tmpl, row);
    }
    // Runs after the edit scope has closed, as do the signals that tell other lists and ask for a
    // render.
    refreshItems();
    emit vEnvironment::instance()->halftoneItemsChanged();
    emit vEnvironment::instance()->startRender();
}
