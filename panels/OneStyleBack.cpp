#include "panels/OneStyleBack.h"

#include "panels/PropertiesBasics.h"

#include <QPainter>

static void initScaleResources()
{
    // The images sit in the forms' resource file, which a static library's linker would drop.
    static bool done = false;
    if (!done) {
        done = true;
        Q_INIT_RESOURCE(forms);
    }
}

OneStyleBack::OneStyleBack(QWidget *parent) : QWidget(parent)
{
    initScaleResources();
    setWindowTitle(tr("Form"));
    resize(282, 16);
    setMaximumHeight(16);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setScaleStyle(0);
}

void OneStyleBack::setScaleStyle(int value)
{
    if (value != 0 && value != 1)
        return;
    if (value == style)
        return;
    style = value;
    const QString base = QStringLiteral(":/one/resources/styles/one/scale_%1_back_%2.png")
                             .arg(value == 0 ? QLatin1Char('a') : QLatin1Char('b'));
    left = widgetControlPixmap(base.arg(QLatin1Char('l')));
    right = widgetControlPixmap(base.arg(QLatin1Char('r')));
    middle = widgetControlPixmap(base.arg(QLatin1Char('m')));
    update();
}

void OneStyleBack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, left);
    const int middleWidth = width() - 2 * left.width();
    if (middleWidth > 0 && !middle.isNull())
        painter.drawPixmap(QRect(left.width(), 0, middleWidth, middle.height()), middle);
    painter.drawPixmap(width() - right.width(), 0, right);
}
