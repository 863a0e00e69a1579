/*
 * Turns a mouse press on a text label into a choice: a close, a plain click, the immediate choice
 * of a lone action, or a popup run until it closes. The popup takes its colours from the label's
 * stored pair through a generated style sheet, and its choice comes back through doItemTriggered,
 * which updates the text and passes the action on. The popup's own release handler completes a
 * drag that began on the label. Popup position and underline both derive from the same text
 * rectangle.
 */
#include "app/YSelector.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

struct Rgb
{
    int red = 0, green = 0, blue = 0;
};

Rgb rgbOf(const QColor &c)
{
    return c.isValid() ? Rgb{c.red(), c.green(), c.blue()} : Rgb{};
}

// Fills the placeholders %1 to %3, and %4 to %6 when a second colour is given.
QString withColours(const QString &text, const Rgb &first, const Rgb *second = nullptr)
{
    // Each arg() replaces the lowest-numbered placeholder left, so the order red, green, blue
    // decides which number goes where.
    QString out = text.arg(first.red).arg(first.green).arg(first.blue);
    return second ? out.arg(second->red).arg(second->green).arg(second->blue) : out;
}

} // namespace

QString menuStyleSheet(const QColor &fg, const QColor &bg)
{
    const Rgb f = rgbOf(fg), b = rgbOf(bg);
    // Integer steps per channel: from 0 to 200 gives 150, from 200 to 0 gives 50.
    const Rgb s{f.red + (b.red - f.red) * 3 / 4, f.green + (b.green - f.green) * 3 / 4,
                f.blue + (b.blue - f.blue) * 3 / 4};

    // Each piece is filled before it is appended, so numbering can restart at %1 in the next one.
    QString sheet = withColours(
        QStringLiteral("QMenu::item {padding: 1px 12px 2px 16px; color: rgb(%1, %2, %3); "
                       "background-color: rgb(%4, %5, %6); border: 1px solid transparent; }\n"),
        f, &b);
    sheet += QStringLiteral("QMenu::item:selected { background-color: #1c78f1; color: white;}\n"
                            "QMenu::right-arrow { padding-right: 3; image: "
                            "url(:/images/resources/arrow_right.png);}\n"
                            "QMenu::indicator { padding-left: 2px; }\n");
    for (const char *selector :
         {"QMenu::indicator:checked", "QMenu::indicator:non-exclusive:checked",
          "QMenu::indicator:non-exclusive:checked:selected", "QMenu::indicator:exclusive:checked",
          "QMenu::indicator:exclusive:checked:selected"})
        sheet += QLatin1String(selector) +
                 QStringLiteral(" { image: url(:/images/resources/check_menu.png); }\n");
    sheet += withColours(QStringLiteral("QMenu::separator{height: 1px;background: rgb(%1, %2, "
                                        "%3);margin-top: 4px;margin-bottom: 4px;}\n"),
                         s);
    sheet += withColours(QStringLiteral("QMenu{padding: 4 0 4 0;color: rgb(%1, %2, "
                                        "%3);background-color: rgb(%4, %5, %6); "
                                        "}QMenu::item:disabled{ color: gray; }"),
                         f, &b);
    return sheet;
}

YMenu::YMenu(QWidget *parent) : QMenu(parent) {}

void YMenu::mousePressEvent(QMouseEvent *event)
{
    // Stays set for the life of the menu; YSelector builds a new popup per opening, so each starts
    // without a press.
    pressed = true;
    QMenu::mousePressEvent(event);
}

void YMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // Looked up before the base handler runs, since that may close the menu. It is null when the
    // release falls on no entry.
    QAction *a = actionAt(event->pos());
    QMenu::mouseReleaseEvent(event);
    if (a && !pressed && a->isEnabled() && isVisible()) {
        // Triggering makes the menu emit triggered(a) itself; a second emission here would
        // choose the entry twice. Hiding ends the popup's exec.
        a->activate(QAction::Trigger);
        hide();
    }
}

YSelector::YSelector(QWidget *parent) : QLabel(parent)
{
    // The foreground stays invalid until setColors, so entries are black by default.
    colorBg = palette().color(QPalette::Window);
}

void YSelector::setColors(const QColor &fg, const QColor &bg)
{
    colorFg = fg;
    colorBg = bg;
    // Every rule names QMenu, so none matches the label itself.
    setStyleSheet(menuStyleSheet(fg, bg));
}

void YSelector::setUnderlined(bool b)
{
    underlined = b;
    update();
}

void YSelector::updateLabel()
{
    // Without actions the present text stays.
    if (!actions().isEmpty())
        setText(actions().first()->text());
}

void YSelector::clearActions()
{
    // actions() returns a copy, so removing while looping is fine. The actions are detached, not
    // deleted.
    for (QAction *a : actions())
        removeAction(a);
}

void YSelector::doItemTriggered(QAction *a)
{
    if (!a)
        return;
    // The text changes before the signal, so receivers already see the new label.
    if (autoLabel)
        setText(a->text());
    emit actionActivated(a);
}

QRect YSelector::textRect() const
{
    return QFontMetrics(font()).boundingRect(contentsRect(), int(alignment()), text());
}

void YSelector::mousePressEvent(QMouseEvent *event)
{
    // The close area is the last ten pixel columns: in a label 100 wide, right() is 99 and x from
    // 90 to 99 closes.
    if (closeButton && rect().contains(event->pos()) && rect().right() - event->pos().x() < 10) {
        emit closed(data);
        return;
    }
    const QList<QAction *> own = actions();
    if (!menu && own.isEmpty()) {
        emit clicked();
        return;
    }
    // No popup is connected here, so the signal is emitted directly rather than through
    // doItemTriggered.
    if (!menu && own.size() == 1) {
        emit actionActivated(own.first());
        own.first()->activate(QAction::Trigger);
        return;
    }

    const QRect br = textRect();
    // Opens 4 pixels below the text and flush with its left edge, wherever the alignment puts the
    // text.
    const QPoint at = mapToGlobal(QPoint(br.left(), br.bottom())) + QPoint(0, 4);
    YMenu popup(this);
    QMenu *shown = menu;
    if (!shown) {
        popup.addActions(own);
        shown = &popup;
    }
    shown->setStyleSheet(menuStyleSheet(colorFg, colorBg));
    // Keeps the label's family and size but drops its underline, weight and letter spacing from
    // the entries.
    QFont plain = font();
    plain.setUnderline(false);
    plain.setWeight(50);
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    shown->setFont(plain);
    // An external menu outlives this popup: its connections go with it, so that a later popup
    // does not choose each entry once per earlier opening.
    const QMetaObject::Connection hovered =
        connect(shown, &QMenu::hovered, this, &YSelector::doItemHovered);
    const QMetaObject::Connection triggered =
        connect(shown, &QMenu::triggered, this, &YSelector::doItemTriggered);
    shown->exec(at);
    disconnect(hovered);
    disconnect(triggered);
}

void YSelector::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    // The line marks a label that offers choices, so one without actions or menu gets none.
    if (!isEnabled() || !underlined || text().isEmpty() || (actions().isEmpty() && !menu))
        return;
    const QRect br = textRect();
    const QFontMetrics metrics(font());
    // The baseline is the top plus the ascent; with top 3, ascent 12 and underline position 1 the
    // line lies at 16.5, the middle of a pixel row.
    const double y = br.top() + 0.5 + metrics.ascent() + metrics.underlinePos();
    QColor colour = palette().color(QPalette::Text);
    colour.setAlphaF(colour.alphaF() * 0.4);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 0.75, Qt::SolidLine));
    painter.drawLine(QPointF(br.left(), y), QPointF(br.right(), y));
}
