#pragma once

#include "model/vxGraphics.h"

#include <QWidget>

class QListWidget;
class QToolButton;

// The cell shapes of a halftone template as a strip of icons, with buttons to add shapes (the
// project handler asks for the file) and to remove the current one. The strip is read again on
// every add and remove and whenever the hub reports that a template's shapes changed. GUI thread.
class HalftoneItemsList : public QWidget
{
    Q_OBJECT

public:
    HalftoneItemsList(const vxGraphics &tmpl, QWidget *parent = nullptr);

    void refreshItems();
    const vxGraphics &templateObject() const { return tmpl; }

    QListWidget *itemsList = nullptr;
    QToolButton *addButton = nullptr;
    QToolButton *removeButton = nullptr;

private slots:
    void on_itemsList_currentRowChanged(int currentRow);
    void on_addButton_clicked();
    void on_removeButton_clicked();

private:
    int shapeCount() const;

    vxGraphics tmpl;
};
