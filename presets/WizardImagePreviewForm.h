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
    Ui::WizardImagePreviewForm *ui;
    QImage shown;
};
