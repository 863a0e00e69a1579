#pragma once

#include <QImage>
#include <QWidget>

namespace Ui {
class WizardImagePreviewForm;
}

// The source picture on the wizard's first page, scaled to fit on a soft shadow with a thin
// frame. It is also a button: any release over it asks for a picture.
//
// GUI thread only.
class WizardImagePreviewForm : public QWidget
{
    Q_OBJECT

public:
    explicit WizardImagePreviewForm(QWidget *parent = nullptr);
    ~WizardImagePreviewForm() override;

    // Shows the image at once (a synchronous repaint).
    void setImage(const QImage &image);
    const QImage &image() const { return shown; }
    // Where the image is drawn in a widget of this size: the largest rectangle of the image's
    // aspect inside the widget less a margin of a 25th of its smaller side. Empty without an
    // image.
    static QRect imageRect(const QSize &widget, const QSize &image);

signals:
    void selectImage();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The image at the device pixel size of the rectangle it is drawn into, made once per image
    // and size: scaling a large picture at every paint would cost as much as decoding it.
    const QImage &scaledFor(const QSize &logical);

    Ui::WizardImagePreviewForm *ui;
    QImage shown;
    QImage scaled;
    qint64 scaledFrom = 0; // cache key of the image the scaled copy was made from
};
