/*
 * Implements a template plug-in whose objects turn a small parameter string into painter paths,
 * including deliberately bad output. The mutex guards mode, count and spacing, since load, save,
 * generate and the count setters all touch them. The plug-in hands out one editor per object and a
 * shared label when there is no object. Compile-time flags vary the name, type id and icon, so one
 * source yields several plug-ins.
 */
#include "SquaresTemplatePlugin.h"

#include <QLabel>
#include <QPainterPath>

#include <cmath>
#include <limits>
#include <stdexcept>

std::atomic<int> SquaresObject::live{0};
std::atomic<int> SquaresObject::releases{0};

SquaresObject::SquaresObject()
{
    ++live;
}

SquaresObject::~SquaresObject()
{
    --live;
}

void SquaresObject::release()
{
    ++releases;
    // The destructor is private, so outside code destroys an object through here, and nothing may
    // touch it afterwards. The live count falls in the destructor while releases only grows.
    delete this;
}

QString SquaresObject::save()
{
    std::lock_guard<std::mutex> hold(lock);
    if (mode == QLatin1String("lines"))
        return QStringLiteral("mode=lines;spacing=%1").arg(spacing);
    if (mode == QLatin1String("squares"))
        return QStringLiteral("mode=squares;n=%1").arg(n);
    // Other modes save no count or spacing.
    return QStringLiteral("mode=%1").arg(mode);
}

void SquaresObject::load(const QString &text)
{
    std::lock_guard<std::mutex> hold(lock);
    for (const QString &pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        const QString value = pair.section(QLatin1Char('='), 1);
        // Unknown keys are skipped and missing ones keep their old value. "n=5000" becomes 1000
        // and "n=abc" becomes 0, while a spacing of 0.01 or less is ignored, which keeps the step
        // of the line loop positive.
        if (key == QLatin1String("mode"))
            mode = value;
        else if (key == QLatin1String("n"))
            n = qBound(0, value.toInt(), 1000);
        else if (key == QLatin1String("spacing") && value.toDouble() > 0.01)
            spacing = value.toDouble();
    }
}

QList<QPainterPath *> SquaresObject::generate(const QRectF &rect)
{
    QString m;
    int count = 0;
    double step = 0;
    {
        // Copies the parameters so that the lock is not held while paths are built or the
        // exception is thrown.
        std::lock_guard<std::mutex> hold(lock);
        m = mode;
        count = n;
        step = spacing;
    }
    QList<QPainterPath *> out;
    const QPointF c = rect.center();
    const double half = std::min(rect.width(), rect.height()) / 2.0;
    auto square = [&](double h) {
        auto *path = new QPainterPath;
        path->moveTo(c.x() - h, c.y() - h);
        path->lineTo(c.x() + h, c.y() - h);
        path->lineTo(c.x() + h, c.y() + h);
        path->lineTo(c.x() - h, c.y() + h);
        path->lineTo(c.x() - h, c.y() - h);
        return path;
    };
    if (m == QLatin1String("squares")) {
        // Dividing by count + 1 keeps the outermost square inside the rect: for 40 by 30 points
        // and a count of 4, half is 15 and the squares reach 3, 6, 9 and 12 from the centre.
        for (int k = 1; k <= count; ++k)
            out.append(square(half * k / (count + 1)));
    } else if (m == QLatin1String("lines")) {
        // Starts half a step down: a rect from 0 to 30 with spacing 10 gets lines at 5, 15 and 25.
        for (double y = rect.top() + step / 2; y < rect.bottom(); y += step) {
            auto *path = new QPainterPath;
            path->moveTo(rect.left(), y);
            path->lineTo(rect.right(), y);
            out.append(path);
        }
    } else if (m == QLatin1String("hostile")) {
        out.append(nullptr);
        auto *bad = new QPainterPath;
        bad->moveTo(0, 0);
        bad->lineTo(std::numeric_limits<double>::quiet_NaN(), 1);
        out.append(bad);
        out.append(square(half / 2));
    } else if (m == QLatin1String("throw")) {
        throw std::runtime_error("broken plug-in");
    }
    return out;
}

SquaresEditor::SquaresEditor(SquaresObject *object)
{
    setRange(0, 1000);
    // Set before the connection below, so opening an editor does not announce a change. The lambda
    // keeps the raw pointer, so the object must outlive the editor's signals.
    setValue(object->count());
    setObjectName(QStringLiteral("squaresCount"));
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [object](int value) { object->setCountFromEditor(value); });
}

QString SquaresTemplatePlugin::name() const
{
    // A careless plug-in: no name and no picture.
#if defined(SQUARES_BLANK)
    return QString();
#elif defined(SQUARES_SPACED_NAME)
    return QStringLiteral(SQUARES_SPACED_NAME);
#else
    return QStringLiteral("Squares");
#endif
}

quint32 SquaresTemplatePlugin::typeId() const
{
#if defined(SQUARES_BLANK)
    return 0x01001D10u;
#elif defined(SQUARES_SPACED_NAME)
    return 0x01001130u;
#else
    return 0x01001110u;
#endif
}

QPixmap SquaresTemplatePlugin::pixmap() const
{
#ifdef SQUARES_BLANK
    return QPixmap();
#endif
    QPixmap icon(16, 16);
    icon.fill(QColor(20, 90, 200));
    return icon;
}

QWidget *SquaresTemplatePlugin::widget(ICustomTemplateObject *object)
{
    if (object)
        return new SquaresEditor(static_cast<SquaresObject *>(object));
    // The QPointer turns null if the label is deleted elsewhere, and the next call makes a new
    // one.
    if (!general)
        general = new QLabel(QStringLiteral("Squares"));
    return general;
}
