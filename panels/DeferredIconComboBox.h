#pragma once

#include <QComboBox>

// A combo box that shows its items' icons at a size of its own without making its popup.
// QComboBox::setIconSize makes the whole popup (a window holding a list view) at once, and a
// property page of a thousand rows would build a thousand popups nobody opens; here the popup
// takes the size when it first opens, while the closed box paints and measures itself with it
// from the start. Only a change of width waits, in boxes that stay read-only: QComboBox measures
// an icon's height against the font's, and places an editable box's line edit after its own icon
// column, so an editable box, or another height, takes the size at once. GUI thread only.
class DeferredIconComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DeferredIconComboBox(QWidget *parent = nullptr);

    void setShownIconSize(const QSize &size);
    // The size the box paints its icons at: the one set here, else QComboBox's own.
    QSize shownIconSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize adjusted(QSize hint) const;

    QSize wanted;
};

// QComboBox::setIconSize, skipped when the box already shows that size: the call makes the
// box's popup even when nothing changes.
void setComboIconSize(QComboBox *box, const QSize &size);
