/*
 * Builds a row with a checkable button and ties the button to the selected state of a fixed list
 * of templates. A click writes the new check state to each of them and asks for a workspace
 * update; the environment's clearPreviewSelection signal deselects them again. The list is taken
 * at construction, and the count on the button's icon is painted from it there.
 */
#include "panels/TemplateControlWidget.h"

#include "model/GraphicsData.h"
#include "model/vEnvironment.h"
#include "panels/PropertiesBasics.h"
#include "panels/QuietLayout.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

TemplateControlWidget::TemplateControlWidget(const QList<vxGraphics> &objectList, QWidget *parent)
    : QFrame(parent), objects(objectList)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TemplateControlWidget"));
    setWindowTitle(tr("Form"));
    resize(339, 26);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setMinimumSize(0, 26);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);

    horizontalLayout = setQuietLayout<QHBoxLayout>(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(2);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    previewButton = new QToolButton(this);
    previewButton->setObjectName(QStringLiteral("previewButton"));
    previewButton->setCheckable(true);
    previewButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    previewButton->setText(QStringLiteral("..."));
    verticalLayout->addWidget(previewButton);
    horizontalLayout->addLayout(verticalLayout);

    // Finds on_previewButton_clicked() by the button's object name, so the button must exist and
    // be named before this call, and renaming either side breaks the click.
    QMetaObject::connectSlotsByName(this);
    connect(vEnvironment::instance(), &vEnvironment::clearPreviewSelection, this,
            &TemplateControlWidget::_clear_preview_selection);

    const QPixmap badge = countBadge(objects.size());
    previewButton->setIcon(QIcon(badge));
    previewButton->setIconSize(badge.size());
}

QPixmap TemplateControlWidget::countBadge(int count)
{
    ensureWidgetControlResources();
    const QString text = QString::number(count);
    QPixmap pixmap = widgetControlPixmap(QStringLiteral(":/images/eye_led.png"));
    const int pw = pixmap.width();
    const int ph = pixmap.height();
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(6);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int th = metrics.height();
    const int tw = metrics.horizontalAdvance(text);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0x50FFFFFFu));
    painter.setOpacity(0.8);
    // Both the plate and the text are centred on the picture's width. With a picture 24 wide and a
    // text 5 wide, the plate runs from int(12 - 5) = 7 to 17 and the text starts at int(9.5) = 9,
    // which leaves about half a text width of plate around it.
    painter.drawRoundedRect(QRectF(int(pw * 0.5 - tw), ph - th, 2 * tw, th), 2, 2,
                            Qt::AbsoluteSize);
    painter.setOpacity(1);
    painter.setPen(QColor(255, 0, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QPointF(int((pw - tw) * 0.5), ph - th + 6), text);
    return pixmap;
}

// Runs on clicked, not toggled, so a setChecked() from code does not touch the templates.
void TemplateControlWidget::on_previewButton_clicked(bool checked)
{
    for (const vxGraphics &object : qAsConst(objects))
        GraphicsData::setSelected(object, checked);
    emit vEnvironment::instance()->updateWorkspace();
}

void TemplateControlWidget::_clear_preview_selection()
{
    for (const vxGraphics &object : qAsConst(objects))
        GraphicsData::setSelected(object, false);
}
