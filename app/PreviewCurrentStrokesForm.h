#pragma once

#include "model/vxGraphics.h"

#include <QImage>
#include <QWidget>

// The 40 x 40 preview of the environment's default strokes in the tool column (the strokes the
// mask and fill tools give each form they make). A click pauses them, which empties the default
// strokes while the form keeps them; another click, or a new default announced meanwhile, ends
// the pause.
class PreviewCurrentStrokesForm : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewCurrentStrokesForm(QWidget *parent = nullptr);
    ~PreviewCurrentStrokesForm() override;

    const vxGraphics &strokes() const { return kept; }
    bool isPaused() const { return paused; }
    // How many times the strokes were asked for their preview picture.
    int iconRequests() const { return requests; }

public slots:
    void _default_strokes_changed(TGraphicsBase strokes);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void dropKept();

    vxGraphics kept;
    bool paused = false;
    // The preview picture, asked for once per announced strokes: a repaint of the column
    // would otherwise paint a 256-pixel icon each time.
    QImage icon;
    bool iconAsked = false;
    int requests = 0;
};
