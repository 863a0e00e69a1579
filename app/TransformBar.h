#pragma once

#include <QWidget>

// The bar under the tool buttons that edits the position and size of the selection. For now it is
// the empty 32-pixel strip the tool column lays out, with its look switch.
class TransformBar : public QWidget
{
    Q_OBJECT

public:
    explicit TransformBar(QWidget *parent = nullptr);

    // The dark look of the tool column (colours #444751 and #dcdfe9), or the plain one.
    void setDarkStyle(bool dark);
    bool isDarkStyle() const { return dark; }

private:
    bool dark = false;
};
