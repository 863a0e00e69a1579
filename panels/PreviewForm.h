#pragma once

#include "model/vxGraphics.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRectF>

class PreviewProcessor;
class QComboBox;
class QPushButton;
class QSizeGrip;
class QSlider;
class QVBoxLayout;
class QHBoxLayout;
class vGLWidget;
class vProjectReader;

// The Preview dock: the preview thread's picture of the page, or of one of the document's view
// areas (bookmarks of canvas regions), fitted and centred in the viewport. The wheel cycles the
// areas, a click zooms the canvas to the shown one, the canvas's bookmark request adds one for
// the current view, the close button removes the shown one, and a slider blurs the picture. The
// areas' combo box renames the shown area while it is visible; it is hidden whenever the list is
// rebuilt.
//
// The preview is capped at 16 megapixels whatever the page's resolution: the panel shows a few
// hundred thousand pixels, and a 1200 dpi A4 page would otherwise cost half a gigabyte per
// picture. The picture scaled to the viewport is cached, so a repaint only copies it.
//
// THREAD-SAFETY: GUI thread. The preview thread is a child; its pictures arrive queued.
class PreviewForm : public QFrame
{
    Q_OBJECT

public:
    static constexpr qint64 PreviewPixelLimit = 16 * 1024 * 1024;

    explicit PreviewForm(vGLWidget *canvas, QWidget *parent = nullptr);
    ~PreviewForm() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    QWidget *viewport() const { return viewportWidget; }
    QComboBox *areasCombo() const { return combo; }
    QPushButton *closeBookmark() const { return closeButton; }
    QSlider *slider() const { return blurSlider; }
    PreviewProcessor *processor() const { return preview; }
    const QImage &image() const { return picture; }
    QRectF areaRect() const { return shownArea; }
    // Where the picture was last drawn in the viewport; empty when nothing was.
    QRect drawnRect() const { return drawnAt; }
    // How many times the shown picture had to be scaled anew (not served from the cache).
    int scaleCount() const { return scalings; }
    // The rectangle of the page a stored area shows: finite, positive and on the page, cut to
    // the page; a null rectangle (the whole page) otherwise.
    static QRectF usableArea(const QRectF &area, const QRectF &page);

public slots:
    void _reading_started(vProjectReader *);
    void _document_readed(vProjectReader *);
    void _project_changed();
    void _rendering_finished(bool);
    void _update_preview(const QImage &image);
    void _update_areas_list();
    void _parameters_changed(int);
    void on_slider_valueChanged(int value);
    void _bookmark_workspace();
    void on_areasCombo_editTextChanged(const QString &text);
    void on_areasCombo_currentIndexChanged(int index);
    void on_closeBookmark_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void startPreview();
    void paintViewport();
    vxGraphics document() const;
    void markModified();

    QPointer<vGLWidget> canvas;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widget = nullptr;
    QWidget *viewportWidget = nullptr;
    QPushButton *closeButton = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSlider *blurSlider = nullptr;
    QComboBox *combo = nullptr;
    QSizeGrip *sizeGrip = nullptr;

    PreviewProcessor *preview = nullptr;
    QImage picture;
    QRectF shownArea;
    bool pressed = false;
    // A start asked for while a run was going: one more run follows it.
    bool runAgain = false;
    // Set once the program closes: no run starts after that.
    bool closing = false;
    // A start asked for while the dock was hidden: the run comes when it is shown.
    bool runWhenShown = false;
    // The scaled picture and what it was made from.
    QPixmap scaled;
    qint64 scaledKey = 0;
    QRectF scaledSource;
    QSize scaledSize;
    QRect drawnAt;
    int scalings = 0;
};
