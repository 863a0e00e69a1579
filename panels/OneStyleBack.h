#pragma once

#include <QPixmap>
#include <QWidget>

// The background of a scale strip under the bar controls: a left cap, a middle stretched to the
// width and a right cap, in one of two looks.
class OneStyleBack : public QWidget
{
    Q_OBJECT

public:
    explicit OneStyleBack(QWidget *parent = nullptr);

    // 0 and 1 choose a look; any other value keeps the current one.
    void setScaleStyle(int style);
    int scaleStyle() const { return style; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int style = -1;
    QPixmap left;
    QPixmap middle;
    QPixmap right;
};
