#pragma once

#include <QColor>
#include <QFrame>
#include <QMap>
#include <QPixmap>
#include <QToolButton>

class QGridLayout;
class ColorPickerPopup;

// The program's colour chooser: a checkable tool button showing the current colour as a swatch;
// pressing it opens a popup grid of named swatches with an optional button that opens the
// standard colour dialog. A colour outside the grid becomes an extra swatch named "Custom".
// GUI thread only.
class QtColorPicker : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(bool colorDialog READ hasColorDialog WRITE setColorDialog)

public:
    QtColorPicker(QWidget *parent = nullptr, int columns = -1, bool withColorDialog = true);
    ~QtColorPicker() override;

    // The program's palette of named colours, in grid order.
    void insertPaletteColors();
    // Adds a swatch; the very first one also becomes the current colour, silently.
    void addSwatch(const QColor &colour, const QString &name, int index = -1);

    QColor currentColor() const { return current; }
    // Only stored: whether the popup has the dialog button was decided at construction.
    bool hasColorDialog() const { return withDialog; }
    void setColorDialog(bool enabled) { withDialog = enabled; }

    ColorPickerPopup *popup() const { return popupGrid; }

public slots:
    void setCurrentColor(const QColor &colour);

signals:
    void colorChanged(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void buttonPressed(bool toggled);
    void popupClosed();

private:
    void rebuildSwatchPixmap();

    ColorPickerPopup *popupGrid = nullptr;
    QColor current = Qt::black;
    QPixmap swatchPixmap;
    bool withDialog = true;
    bool pixmapDirty = true;
    bool firstSwatchAdded = false;
};

// One named colour cell of the popup grid.
class ColorPickerItem : public QFrame
{
    Q_OBJECT

public:
    ColorPickerItem(const QColor &colour, const QString &name, QWidget *parent);

    QColor color() const { return colour; }
    QString text() const { return name; }
    bool isMarked() const { return marked; }
    void setMarked(bool on);

public slots:
    void setColor(const QColor &colour, const QString &name);
    void setColor(const QColor &colour);

signals:
    void selected();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour;
    QString name;
    bool marked = false;
};

// The "more" cell after the swatches: opens the colour dialog.
class ColorPickerButton : public QFrame
{
    Q_OBJECT

public:
    explicit ColorPickerButton(QWidget *parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setShadowAndRepaint(QFrame::Shadow shadow, bool now);
};

// The popup grid of swatches, navigable with the arrow keys.
class ColorPickerPopup : public QFrame
{
    Q_OBJECT

public:
    ColorPickerPopup(int columns, bool withColorDialog, QWidget *parent);
    ~ColorPickerPopup() override;

    void addSwatch(const QColor &colour, const QString &name, int index = -1);
    ColorPickerItem *findSwatch(const QColor &colour) const;
    void rebuildGrid();

    QColor lastPicked() const { return lastSel; }
    const QList<ColorPickerItem *> &swatches() const { return items; }
    ColorPickerButton *moreButton() const { return more; }
    // The widget in a grid cell (a swatch or the more button), null for an empty cell.
    QWidget *widgetAt(int row, int column) const;
    QGridLayout *gridLayout() const { return grid; }

public slots:
    void getColorFromDialog();

signals:
    void selected(const QColor &colour);
    void hid();

protected slots:
    void updateSelected();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Marks one swatch, unmarks the others in the grid, remembers and announces its colour.
    void pick(ColorPickerItem *item);

    QMap<int, QMap<int, QWidget *>> cellWidgets;
    QList<ColorPickerItem *> items;
    QGridLayout *grid = nullptr;
    ColorPickerButton *more = nullptr;
    int cols = -1;
    QColor lastSel;
};
