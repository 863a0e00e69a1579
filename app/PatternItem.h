#pragma once

#include "model/vxGraphics.h"

#include <QFrame>
#include <QVector>

class QLabel;
class QToolButton;

// One pattern (a set of curves) in a list of patterns: a preview with a copy and a remove
// button. A click selects it and the selected item wears the list's highlight frame; the list
// takes the frame off the others. Removing asks
// first; copying puts the curves on the clipboard as Illustrator artwork, turned upright for the
// y-up programs that paste it.
//
// THREAD-SAFETY: GUI thread.
class PatternItem : public QFrame
{
    Q_OBJECT

public:
    explicit PatternItem(QWidget *parent = nullptr);

    // The curves are the item's own copies from here on.
    void setPattern(const QVector<vxGraphics> &curves);
    const QVector<vxGraphics> &pattern() const { return curves; }

    void setSelected(bool selected);
    bool isSelected() const { return selected; }

    // The pattern's curves mirrored top to bottom within their own height.
    QVector<vxGraphics> mirroredCurves() const;

    static const QString SelectedStyle;

signals:
    void patternSelected(PatternItem *item);
    void patternRemove(PatternItem *item);
    void patternUpdated(PatternItem *item);

private slots:
    void on_removeButton_clicked();
    void on_copyButton_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showPreview();

    QVector<vxGraphics> curves;
    bool selected = false;
    QLabel *preview = nullptr;
    QToolButton *copyButton = nullptr;
    QToolButton *removeButton = nullptr;
};
