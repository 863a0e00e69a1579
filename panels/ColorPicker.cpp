/*
 * Implements a tool button that paints its current colour and opens a popup grid of swatches. A
 * clicked swatch reports to the popup, the popup emits selected, and the button's
 * setCurrentColor() stores the colour and emits colorChanged. Hiding the popup emits hid, which
 * unchecks the button so that the next click opens it again. An optional last cell opens the
 * colour dialog and adds its result as a swatch. The popup keeps its cells both in a layout and in
 * a row and column map for the arrow keys; rebuildGrid() must renew the two together.
 */
#include "panels/ColorPicker.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QtMath>

namespace {

struct NamedColour
{
    // Untranslated source text; insertPaletteColors() passes it to tr() under the same
    // QtColorPicker context that the table marks it with.
    const char *name;
    const char *colour;
};

// In grid order. "Darker Magenta Red" repeats the colour of "Darker Magenta", so the filled grid
// keeps only the first of the two.
const NamedColour namedColours[] = {
    {QT_TRANSLATE_NOOP("QtColorPicker", "RGB Red"), "#ff0000"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "RGB Yellow"), "#ffff00"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "RGB Green"), "#00ff00"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "RGB Cyan"), "#00ffff"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "RGB Blue"), "#0000ff"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "RGB Magenta"), "#ff00ff"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "White"), "#ffffff"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "10% Gray"), "#ebebeb"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "15% Gray"), "#e1e1e1"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "20% Gray"), "#d7d7d7"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "25% Gray"), "#cccccc"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "30% Gray"), "#c2c2c2"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "35% Gray"), "#b7b7b7"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "40% Gray"), "#acacac"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "45% Gray"), "#a1a1a1"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "50% Gray"), "#959595"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "CMYK Red"), "#ee162d"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "CMYK Yellow"), "#fff14c"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "CMYK Green"), "#00a65b"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "CMYK Cyan"), "#00afe9"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "CMYK Blue"), "#30328c"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "CMYK Magenta"), "#ed0088"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "55% Gray"), "#898989"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "60% Gray"), "#7d7d7d"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "65% Gray"), "#707070"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "70% Gray"), "#636363"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "75% Gray"), "#555555"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "80% Gray"), "#464646"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "85% Gray"), "#363636"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "90% Gray"), "#252525"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "95% Gray"), "#111111"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Black"), "#000000"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Red"), "#f7967e"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Red Orange"), "#faac87"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Yellow Orange"), "#fdc592"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Yellow"), "#fff7a5"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Pea Green"), "#c3dfa3"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Yellow Green"), "#a2d3a2"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Green"), "#81caa0"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Green Cyan"), "#7acdc8"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Cyan"), "#6dd0f2"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Cyan Blue"), "#7ea8d4"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Blue"), "#8494c6"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Blue Violet"), "#8882b9"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Violet"), "#a287ba"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Violet Magenta"), "#bd8cbb"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Magenta"), "#f59abf"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pastel Magenta Red"), "#f6979e"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Red"), "#f26c4f"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Red Orange"), "#f68e56"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Yellow Orange"), "#fbaf5d"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Yellow"), "#fff568"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Pea Green"), "#acd373"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Yellow Green"), "#7cc576"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Green"), "#3cb878"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Green Cyan"), "#1cbbb4"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Cyan"), "#00bff3"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Cyan Blue"), "#448ccb"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Blue"), "#5674b9"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Blue Violet"), "#605ca8"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Violet"), "#8560a8"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Violet Magenta"), "#a864a8"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Magenta"), "#f06eaa"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Magenta Red"), "#f26d7d"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Red"), "#ed1c24"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Red Orange"), "#f26522"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Yellow Orange"), "#f7941d"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Yellow"), "#fff200"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Pea Green"), "#8dc63f"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Yellow Green"), "#39b54a"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Green"), "#00a651"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Green Cyan"), "#00a99d"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Cyan"), "#00aeef"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Cyan Blue"), "#0072bc"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Blue"), "#0054a6"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Blue Violet"), "#2e3192"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Violet"), "#662d91"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Violet Magenta"), "#92278f"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Magenta"), "#ec008c"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pure Magenta Red"), "#ed145b"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Red"), "#9e0b0f"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Red Orange"), "#a0410d"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Yellow Orange"), "#a3620a"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Yellow"), "#aba000"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Pea Green"), "#598527"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Yellow Green"), "#197b30"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Green"), "#007236"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Green Cyan"), "#00746b"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Cyan"), "#0076a3"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Cyan Blue"), "#004a80"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Blue"), "#003471"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Blue Violet"), "#1b1464"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Violet"), "#440e62"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Violet Magenta"), "#630460"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Magenta"), "#9e005d"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Magenta Red"), "#9e0039"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Red"), "#790000"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Red Orange"), "#7b2e00"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Yellow Orange"), "#7d4900"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Yellow"), "#827b00"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Pea Green"), "#406618"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Yellow Green"), "#005e20"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Green"), "#005826"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Green Cyan"), "#005952"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Cyan"), "#005b7f"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Cyan Blue"), "#003663"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Blue"), "#002157"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Blue Violet"), "#0d004c"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Violet"), "#32004b"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Violet Magenta"), "#4b0049"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Magenta"), "#7b0046"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Magenta Red"), "#7b0046"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pale Cool Brown"), "#c7b299"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Cool Brown"), "#998675"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Medium Cool Brown"), "#736357"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Cool Brown"), "#534741"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Cool Brown"), "#362f2d"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Pale Warm Brown"), "#c69c6d"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Light Warm Brown"), "#a67c52"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Medium Warm Brown"), "#8c6239"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Dark Warm Brown"), "#754c24"},
    {QT_TRANSLATE_NOOP("QtColorPicker", "Darker Warm Brown"), "#603913"},
};

} // namespace

// ---- QtColorPicker ----

QtColorPicker::QtColorPicker(QWidget *parent, int columns, bool withColorDialog)
    : QToolButton(parent), withDialog(withColorDialog)
{
    // The checked state stands for "popup open": toggled opens the popup and popupClosed() clears
    // the state.
    setCheckable(true);
    setText(tr("Black"));
    // The popup is a child of the button, so Qt deletes it together with the button.
    popupGrid = new ColorPickerPopup(columns, withColorDialog, this);
    connect(popupGrid, &ColorPickerPopup::selected, this, &QtColorPicker::setCurrentColor);
    connect(popupGrid, &ColorPickerPopup::hid, this, &QtColorPicker::popupClosed);
    connect(this, &QToolButton::toggled, this, &QtColorPicker::buttonPressed);
}

QtColorPicker::~QtColorPicker() = default;

// Index -1 appends, which keeps the table's order in the grid. The 122 entries give 121 swatches
// because one colour repeats, and on an empty picker the first entry, RGB Red, becomes the current
// colour.
void QtColorPicker::insertPaletteColors()
{
    for (const NamedColour &entry : namedColours)
        addSwatch(QColor(QLatin1String(entry.colour)), tr(entry.name), -1);
}

// The very first swatch also becomes the current colour, without emitting colorChanged; later ones
// leave the current colour alone.
void QtColorPicker::addSwatch(const QColor &colour, const QString &name, int index)
{
    popupGrid->addSwatch(colour, name, index);
    if (!firstSwatchAdded) {
        firstSwatchAdded = true;
        current = colour;
        setText(name);
    }
}

void QtColorPicker::setCurrentColor(const QColor &colour)
{
    // Setting the same colour again emits nothing, so a receiver that sets the colour back cannot
    // start a loop. The comparison includes alpha: half-transparent red differs from opaque red.
    if (!colour.isValid() || colour == current)
        return;
    ColorPickerItem *item = popupGrid->findSwatch(colour);
    if (!item) {
        // A colour outside the grid gets its own swatch, so the popup has something to mark and to
        // focus when it opens next. addSwatch() returns nothing, hence the second lookup.
        addSwatch(colour, tr("Custom"), -1);
        item = popupGrid->findSwatch(colour);
    }
    current = colour;
    if (item)
        setText(item->text());
    pixmapDirty = true;
    // If the popup is open, this runs hideEvent() and, through hid, popupClosed().
    popupGrid->hide();
    // Paints at once, so the button already shows the new colour while the receivers of
    // colorChanged run.
    repaint();
    if (item)
        item->setMarked(true);
    // Emitted last, when currentColor() and the mark are up to date; ColorControl::apply() reads
    // currentColor() from within this signal.
    emit colorChanged(colour);
}

void QtColorPicker::buttonPressed(bool toggled)
{
    // Unchecking comes from popupClosed() as well, and must not open the popup again.
    if (!toggled)
        return;
    const QRect desktop = QApplication::desktop()->geometry();
    // The popup hangs from the button's bottom left corner and is pushed back where it would leave
    // the desktop. On a desktop 1920 wide starting at 0, a popup 260 wide wanted at x 1800 would
    // end at 2060, so it moves to 1660.
    QPoint pos = mapToGlobal(rect().bottomLeft());
    if (pos.x() < desktop.left())
        pos.setX(desktop.left());
    if (pos.y() < desktop.top())
        pos.setY(desktop.top());
    const QSize hint = popupGrid->sizeHint();
    if (pos.x() + hint.width() > desktop.width())
        pos.setX(desktop.width() - hint.width());
    if (pos.y() + hint.height() > desktop.bottom())
        pos.setY(desktop.bottom() - hint.height());
    popupGrid->move(pos);
    // Marked before show(), because showEvent() gives the focus to a marked swatch.
    if (ColorPickerItem *item = popupGrid->findSwatch(current))
        item->setMarked(true);
    clearFocus();
    update();
    popupGrid->setFocus();
    popupGrid->show();
}

void QtColorPicker::popupClosed()
{
    // Emits toggled(false), which buttonPressed() ignores. Without it the button would stay
    // checked and the next click would only uncheck it.
    setChecked(false);
    setFocus(Qt::OtherFocusReason);
}

// Renders the current colour into a pixmap of iconSize() and clears the dirty flag, so later
// paints reuse it until setCurrentColor() sets the flag again.
void QtColorPicker::rebuildSwatchPixmap()
{
    const QSize size = iconSize();
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width();
    const int h = size.height();
    QPainter p;
    // Qt::transparent has nothing to show, so it is drawn as a red cross on white. Only that exact
    // value matches; another colour with alpha 0 takes the other branch and shows the bare
    // checkerboard.
    if (current == QColor(Qt::transparent)) {
        image.fill(Qt::white);
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawLine(0, 0, w, h);
        p.drawLine(w, 0, 0, h);
    } else {
        // A checkerboard under the colour, so that a translucent colour shows as such.
        for (int y = 0; y < h; ++y) {
            // Format_RGB32 stores one 32-bit value per pixel, so a scan line can be written as
            // QRgb.
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            // Bit 3 of x ^ y changes every 8 pixels in both directions, which gives 8 by 8
            // squares. At x 9, y 2 the result is 11, with the bit set, so grey; at x 9, y 10 it is
            // 3, so white.
            for (int x = 0; x < w; ++x)
                line[x] = ((x ^ y) & 8) ? qRgb(0xe1, 0xe1, 0xe1) : qRgb(0xff, 0xff, 0xff);
        }
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(current);
        p.drawRect(0, 0, w, h);
    }
    // The painter has to let go of the image before it is converted.
    p.end();
    swatchPixmap = QPixmap::fromImage(image);
    pixmapDirty = false;
}

// Replaces the tool button's own painting, so neither its frame nor its text appears; the text
// only carries the colour's name. The pixmap covers the strip where they overlap, and the icon, if
// one is set, comes on top.
void QtColorPicker::paintEvent(QPaintEvent *)
{
    if (pixmapDirty)
        rebuildSwatchPixmap();
    QPainter p(this);
    // Built from two inclusive corners: a button 20 wide gives x 3 to 18, a strip of 16 pixels.
    const QRect strip(QPoint(width() - 17, 0), QPoint(width() - 2, height() - 1));
    p.fillRect(strip, palette().window());
    p.drawPixmap(0, 0, swatchPixmap);
    const QIcon buttonIcon = icon();
    if (!buttonIcon.isNull()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        buttonIcon.paint(&p, strip, Qt::AlignCenter, mode, QIcon::Off);
    }
}

// ---- ColorPickerItem ----

ColorPickerItem::ColorPickerItem(const QColor &colour, const QString &name, QWidget *parent)
    : QFrame(parent), colour(colour), name(name)
{
    setToolTip(name);
    // The same 16 by 14 as the dialog button, so all cells of the grid line up.
    setFixedWidth(16);
    setFixedHeight(14);
}

// Changes this swatch only; keeping the others unmarked is the popup's work.
void ColorPickerItem::setMarked(bool on)
{
    marked = on;
    update();
}

void ColorPickerItem::setColor(const QColor &c, const QString &n)
{
    colour = c;
    name = n;
    setToolTip(n);
    update();
}

// Drops the old name and tooltip too, since they described the former colour.
void ColorPickerItem::setColor(const QColor &c)
{
    setColor(c, QString());
}

void ColorPickerItem::mousePressEvent(QMouseEvent *)
{
    setFocus(Qt::OtherFocusReason);
    update();
}

void ColorPickerItem::mouseMoveEvent(QMouseEvent *)
{
    setFocus(Qt::OtherFocusReason);
    update();
}

void ColorPickerItem::mouseReleaseEvent(QMouseEvent *)
{
    // The swatch marks itself before the signal, because updateSelected() only clears the marks of
    // the others.
    marked = true;
    emit selected();
}

// Paints from the fill outwards to the frames, and the order matters: later frames cover earlier
// ones. The focus frame lies on the same pixels as the white ring of the mark, so a swatch that is
// both marked and focused shows two black rings instead of white around black.
void ColorPickerItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width() - 1;
    const int h = height() - 1;
    p.fillRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 1)), colour);
    if (colour == QColor(Qt::transparent)) {
        p.setPen(Qt::red);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawLine(0, 0, w, h);
        p.drawLine(w, 0, 0, h);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.setPen(Qt::lightGray);
    // The rectangle starts at -1, so its left and top edges fall outside the widget. On a 16 by 14
    // swatch only the right edge at x 15 and the bottom edge at y 13 are seen, and neighbours in
    // the unspaced grid share one line.
    p.drawRect(QRect(QPoint(-1, -1), QPoint(w - 1, h - 1)));
    if (marked) {
        // White next to black keeps the mark visible on dark and light colours alike.
        p.setPen(Qt::white);
        p.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
        p.setPen(Qt::black);
        p.drawRect(QRect(QPoint(1, 1), QPoint(w - 3, h - 3)));
    }
    if (hasFocus()) {
        p.setPen(Qt::black);
        p.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
    }
}

// ---- ColorPickerButton ----

ColorPickerButton::ColorPickerButton(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel);
}

// With now set, the frame is painted before the call returns, so the button already looks raised
// when clicked() is emitted after it; otherwise the paint waits for the event loop.
void ColorPickerButton::setShadowAndRepaint(QFrame::Shadow shadow, bool now)
{
    setFrameShadow(shadow);
    if (now)
        repaint();
    else
        update();
}

void ColorPickerButton::mousePressEvent(QMouseEvent *)
{
    setShadowAndRepaint(QFrame::Sunken, false);
}

void ColorPickerButton::mouseMoveEvent(QMouseEvent *)
{
    setFocus();
    update();
}

void ColorPickerButton::mouseReleaseEvent(QMouseEvent *)
{
    setShadowAndRepaint(QFrame::Raised, true);
    emit clicked();
}

// Used for both press and release, so each key that sinks the button also raises and clicks it.
static bool isPressKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

static bool isArrowKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

// Arrow keys go to the popup, which alone knows the grid. Other keys, such as Escape, are left
// unhandled by the base class and so travel on to the popup as well.
void ColorPickerButton::keyPressEvent(QKeyEvent *event)
{
    if (isPressKey(event->key()))
        setShadowAndRepaint(QFrame::Sunken, false);
    else if (isArrowKey(event->key()) && parentWidget())
        QApplication::sendEvent(parentWidget(), event);
    else
        QFrame::keyPressEvent(event);
}

void ColorPickerButton::keyReleaseEvent(QKeyEvent *event)
{
    if (isPressKey(event->key())) {
        setShadowAndRepaint(QFrame::Raised, true);
        // As with the mouse, the click happens on release, not on press.
        emit clicked();
    } else if (isArrowKey(event->key()) && parentWidget()) {
        QApplication::sendEvent(parentWidget(), event);
    } else {
        QFrame::keyReleaseEvent(event);
    }
}

void ColorPickerButton::focusInEvent(QFocusEvent *event)
{
    setShadowAndRepaint(QFrame::Raised, false);
    QFrame::focusOutEvent(event);
}

void ColorPickerButton::focusOutEvent(QFocusEvent *event)
{
    // If the focus leaves while a key is held down, its release goes elsewhere; raising here keeps
    // the button from staying sunken.
    setShadowAndRepaint(QFrame::Raised, false);
    QFrame::focusOutEvent(event);
}

void ColorPickerButton::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.fillRect(contentsRect(), palette().button());
    p.setPen(QPen(palette().buttonText(), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QPoint c = rect().center();
    const int o = frameShadow() == QFrame::Sunken ? 1 : 0;
    // Three dots, 4 pixels apart. In a 16 by 14 button the centre is (7, 6), so they start at x 3,
    // 7 and 11; when sunken they shift by one pixel to the right and down.
    for (int dx : {-4, 0, 4})
        p.drawRect(c.x() + dx + o, c.y() + o, 1, 1);
    if (hasFocus()) {
        p.setPen(QPen(Qt::black, 0));
        p.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));
    }
}

// ---- ColorPickerPopup ----

ColorPickerPopup::ColorPickerPopup(int columns, bool withColorDialog, QWidget *parent)
    : QFrame(parent, Qt::Popup), cols(columns)
{
    setFrameStyle(QFrame::StyledPanel);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Without the dialog, more stays null and rebuildGrid() leaves out the extra cell.
    if (withColorDialog) {
        more = new ColorPickerButton(this);
        more->setFixedWidth(16);
        more->setFixedHeight(14);
        more->setFrameRect(QRect(QPoint(0, 0), QPoint(15, 13)));
        connect(more, &ColorPickerButton::clicked, this, &ColorPickerPopup::getColorFromDialog);
    }
    rebuildGrid();
}

ColorPickerPopup::~ColorPickerPopup() = default;

// Linear search by exact colour, null when there is none. addSwatch() refuses a second swatch of
// the same colour, so a match is unambiguous.
ColorPickerItem *ColorPickerPopup::findSwatch(const QColor &colour) const
{
    for (ColorPickerItem *item : items) {
        if (item->color() == colour)
            return item;
    }
    return nullptr;
}

QWidget *ColorPickerPopup::widgetAt(int row, int column) const
{
    // value() yields an empty row or null for unknown keys, so callers may ask for cells beyond
    // the grid.
    return cellWidgets.value(row).value(column, nullptr);
}

// Adds a swatch and moves the focus to it. A colour that is already present gets no second swatch:
// the existing one keeps its name, takes focus and mark, and the grid stays as it is.
void ColorPickerPopup::addSwatch(const QColor &colour, const QString &name, int index)
{
    ColorPickerItem *existing = findSwatch(colour);
    ColorPickerItem *previous = findSwatch(lastSel);
    if (existing) {
        if (previous && previous != existing)
            previous->setMarked(false);
        existing->setFocus();
        existing->setMarked(true);
        return;
    }
    auto *item = new ColorPickerItem(colour, name, this);
    // Only a swatch without a predecessor is marked at once. Otherwise the old mark is just
    // cleared, and setCurrentColor() or buttonPressed() marks the swatch of the current colour
    // later.
    if (previous)
        previous->setMarked(false);
    else
        item->setMarked(true);
    item->setFocus();
    connect(item, &ColorPickerItem::selected, this, &ColorPickerPopup::updateSelected);
    // An index out of range, such as the usual -1, means append.
    if (index < 0 || index > items.size())
        index = items.size();
    items.insert(index, item);
    rebuildGrid();
    lastSel = colour;
    update();
}

// Lays out every swatch again, row by row, since an insertion can shift all that follow it. The
// swatches themselves survive: they are children of the popup, not of the layout.
void ColorPickerPopup::rebuildGrid()
{
    cellWidgets.clear();
    int columns = cols;
    // -1 asks for a nearly square grid: 10 swatches have a root of about 3.16, so they get 4
    // columns.
    if (columns == -1)
        columns = qCeil(qSqrt(qreal(items.size())));
    // An empty automatic grid would come out as 0 columns, and then the wrap test below would
    // never be met.
    if (columns < 1)
        columns = 1;

    // A widget takes only one layout, so the old one has to go before the new one is made. On the
    // first call the pointer is null and the delete does nothing.
    delete grid;
    grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);

    int row = 0;
    int column = 0;
    for (ColorPickerItem *item : qAsConst(items)) {
        grid->addWidget(item, row, column);
        cellWidgets[row][column] = item;
        if (++column == columns) {
            column = 0;
            ++row;
        }
    }
    // The dialog button follows the last swatch. With 121 swatches in 16 columns, 7 full rows and
    // 9 more, it lands in row 7, column 9.
    if (more) {
        grid->addWidget(more, row, column);
        cellWidgets[row][column] = more;
    }
    updateGeometry();
}

// The keyboard's counterpart of updateSelected(). It only clears the other marks and reports the
// colour; the caller marks the item before and hides the popup after.
void ColorPickerPopup::pick(ColorPickerItem *item)
{
    for (ColorPickerItem *other : qAsConst(items)) {
        if (other != item && grid->indexOf(other) >= 0)
            other->setMarked(false);
    }
    lastSel = item->color();
    emit selected(item->color());
}

void ColorPickerPopup::updateSelected()
{
    // sender() names the clicked swatch and is valid only while a signal is being delivered. In a
    // direct call it is null: every mark is cleared, no colour is reported and the popup just
    // hides.
    auto *item = qobject_cast<ColorPickerItem *>(sender());
    for (ColorPickerItem *other : qAsConst(items)) {
        if (other != item && grid->indexOf(other) >= 0)
            other->setMarked(false);
    }
    if (item) {
        lastSel = item->color();
        emit selected(item->color());
    }
    // Needed even though setCurrentColor() hides the popup too: choosing the colour that is
    // already current makes it return before that.
    hide();
}

void ColorPickerPopup::getColorFromDialog()
{
    const QColor colour =
        QColorDialog::getColor(lastSel, parentWidget(), QString(), QColorDialog::ShowAlphaChannel);
    // A cancelled dialog returns an invalid colour, and nothing changes.
    if (!colour.isValid())
        return;
    addSwatch(colour, tr("Custom"), -1);
    // addSwatch() leaves lastSel untouched when the colour already had a swatch, so it is set here
    // for both cases.
    lastSel = colour;
    emit selected(colour);
}

// Finds the focused cell, moves from there and focuses the result. If no cell has the focus, the
// move starts from row 0, column 0.
void ColorPickerPopup::keyPressEvent(QKeyEvent *event)
{
    int row = 0;
    int column = 0;
    bool found = false;
    for (auto r = cellWidgets.constBegin(); r != cellWidgets.constEnd() && !found; ++r) {
        for (auto c = r->constBegin(); c != r->constEnd(); ++c) {
            if (c.value() && c.value()->hasFocus()) {
                row = r.key();
                column = c.key();
                found = true;
                break;
            }
        }
    }

    const int lastRow = cellWidgets.isEmpty() ? 0 : cellWidgets.lastKey();
    switch (event->key()) {
    case Qt::Key_Left:
        if (column > 0) {
            // Within a row this steps back; from its first cell it goes to the last cell of the
            // row above, and at the very first cell it stays put.
            --column;
        } else if (row > 0) {
            --row;
            column = cellWidgets.value(row).isEmpty() ? 0 : cellWidgets.value(row).lastKey();
        }
        break;
    case Qt::Key_Right: {
        const auto &cells = cellWidgets.value(row);
        const int lastColumn = cells.isEmpty() ? 0 : cells.lastKey();
        if (column < lastColumn && widgetAt(row, column + 1)) {
            ++column;
        } else if (row < lastRow) {
            ++row;
            column = 0;
        }
        break;
    }
    case Qt::Key_Up:
        // In the top row, Up jumps to the first cell.
        if (row == 0)
            column = 0;
        else
            --row;
        break;
    case Qt::Key_Down:
        if (row < lastRow) {
            if (widgetAt(row + 1, column)) {
                ++row;
            } else {
                // The last row may be shorter. The first empty column there, less one, is its last
                // cell: from row 6, column 12, above a last row filled up to column 9, the search
                // stops at 10 and goes to column 9.
                for (int c = 1; c < cellWidgets.value(0).size() + 1; ++c) {
                    if (!widgetAt(row + 1, c)) {
                        ++row;
                        column = c - 1;
                        break;
                    }
                }
            }
        }
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The cast gives null for the dialog button, which handles these keys itself.
        if (auto *item = qobject_cast<ColorPickerItem *>(widgetAt(row, column))) {
            item->setMarked(true);
            pick(item);
            hide();
        }
        break;
    case Qt::Key_Escape:
        hide();
        break;
    default:
        event->ignore();
        // Returns before the focus step, so an unknown key is passed on and moves nothing.
        return;
    }
    if (QWidget *target = widgetAt(row, column))
        target->setFocus();
}

void ColorPickerPopup::showEvent(QShowEvent *event)
{
    bool foundMarked = false;
    const int columns = grid ? grid->columnCount() : 0;
    const int rows = grid ? grid->rowCount() : 0;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            auto *item = qobject_cast<ColorPickerItem *>(widgetAt(r, c));
            if (item && item->isMarked()) {
                item->setFocus();
                foundMarked = true;
                break;
            }
        }
    }
    // With no mark, the first swatch gets the focus so the arrow keys have a start. If there are
    // no swatches, the popup itself takes it, even when the dialog button fills the first cell.
    if (!foundMarked) {
        if (QWidget *first = widgetAt(0, 0); first && !items.isEmpty())
            first->setFocus();
        else
            setFocus();
    }
    QFrame::showEvent(event);
}

void ColorPickerPopup::hideEvent(QHideEvent *event)
{
    setFocus();
    // Choosing, Escape and a click outside all end here, so this one signal is enough to keep the
    // button's checked state right.
    emit hid();
    QFrame::hideEvent(event);
}

void ColorPickerPopup::mouseReleaseEvent(QMouseEvent *event)
{
    // A popup window also receives mouse events from outside its area; a release there closes it
    // without a choice.
    if (!rect().contains(event->pos()))
        hide();
}
