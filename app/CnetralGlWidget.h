#pragma once

#include <QWidget>

class QHBoxLayout;
class vGLWidget;

// The canvas page: holds the canvas and paints its rulers into a 16-pixel margin above and left
// of it. Switching the rulers changes the margins at once and the painting 100 ms later, when
// the canvas has already been resized into its new place.
class CnetralGlWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CnetralGlWidget(QWidget *parent = nullptr);

    vGLWidget *canvas() const { return centerWidget; }
    bool rulersShown() const { return rulers; }
    void showRulers(bool on);

public slots:
    void _show_rulers();
    void _hide_rulers();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *horizontalLayout = nullptr;
    vGLWidget *centerWidget = nullptr;
    bool rulers = true;
};
