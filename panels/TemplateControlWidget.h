#pragma once

#include "model/vxGraphics.h"

#include <QFrame>
#include <QList>

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

// The row around one property control of a properties page: a checkable eye button, badged with
// the number of templates the control edits, that marks those templates selected so that the
// canvas shows them. GUI thread only.
class TemplateControlWidget : public QFrame
{
    Q_OBJECT

public:
    TemplateControlWidget(const QList<vxGraphics> &objects, QWidget *parent = nullptr);

    const QList<vxGraphics> &objectList() const { return objects; }
    // The eye picture with the count drawn at its foot, as the button shows it.
    static QPixmap countBadge(int count);

    QHBoxLayout *horizontalLayout = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QToolButton *previewButton = nullptr;

public slots:
    void on_previewButton_clicked(bool checked);
    void _clear_preview_selection();

private:
    QList<vxGraphics> objects;
};
