/*
 * Shows a combo box with icons of a chosen size while putting off QComboBox's own setIconSize
 * until the popup opens. setShownIconSize keeps a change of width in wanted; painting and size
 * hints use it at once, and showPopup hands it to QComboBox. Until then shownIconSize and iconSize
 * may differ.
 */
#include "panels/DeferredIconComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

DeferredIconComboBox::DeferredIconComboBox(QWidget *parent) : QComboBox(parent) {}

void DeferredIconComboBox::setShownIconSize(const QSize &size)
{
    if (size == shownIconSize())
        return;
    // A new height, or any change in an editable box, is applied immediately; clearing wanted
    // makes shownIconSize follow iconSize again.
    if (isEditable() || size.height() != iconSize().height()) {
        wanted = QSize();
        setIconSize(size);
        return;
    }
    wanted = size;
    updateGeometry();
    update();
}

QSize DeferredIconComboBox::shownIconSize() const
{
    return wanted.isValid() ? wanted : iconSize();
}

// QComboBox measures an icon column beside the text only when an item has an icon; the deferred
// size differs from QComboBox's own in width only.
QSize DeferredIconComboBox::adjusted(QSize hint) const
{
    const QSize own = iconSize();
    if (!wanted.isValid() || wanted == own)
        return hint;
    bool hasIcon = false;
    for (int i = 0; i < count() && !hasIcon; ++i)
        hasIcon = !itemIcon(i).isNull();
    if (!hasIcon)
        return hint;
    // With an own size of 16x16 and 40x16 wanted, the hint grows by 24.
    hint.rwidth() += wanted.width() - own.width();
    return hint;
}

QSize DeferredIconComboBox::sizeHint() const
{
    return adjusted(QComboBox::sizeHint());
}

QSize DeferredIconComboBox::minimumSizeHint() const
{
    return adjusted(QComboBox::minimumSizeHint());
}

void DeferredIconComboBox::showPopup()
{
    // Once this has run both sizes agree, and adjusted returns its hints unchanged.
    if (wanted.isValid() && wanted != iconSize())
        setIconSize(wanted);
    QComboBox::showPopup();
}

void setComboIconSize(QComboBox *box, const QSize &size)
{
    if (box->iconSize() != size)
        box->setIconSize(size);
}

void DeferredIconComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // initStyleOption fills in QComboBox's own icon size, so this must come after it.
    option.iconSize = shownIconSize();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText,
                                option.palette.brush(QPalette::ButtonText).color().lighter());
        option.currentText = placeholderText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
