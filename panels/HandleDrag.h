#pragma once

#include <QEvent>
#include <QMouseEvent>

// The press, drag and release of a bar control's handle. The handle moves with the value, so
// each move's step is the pointer's place on the handle against its place at the press.
class HandleDrag
{
public:
    enum Outcome {
        Apply,    // a move of a drag: the control applies step()
        Consumed, // a press or release, already told to the control
        Ignored,  // a move with no press on the handle, or no mouse event of the drag
    };

    // Tells the control its editing signals as the drag goes: started at the first move, value
    // and finished at the release that ends a drag. A press and release without a move edit
    // nothing.
    template <class Control>
    Outcome follow(Control *control, const QEvent *event)
    {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            pressed = true;
            pressX = mouse->localPos().x();
            return Consumed;
        case QEvent::MouseButtonRelease:
            if (pressed && moving) {
                emit control->valueChanged(control);
                emit control->editingFinished(control);
                pressed = false;
                moving = false;
            }
            return Consumed;
        case QEvent::MouseMove:
            if (!pressed)
                return Ignored;
            if (!moving)
                emit control->editingStarted(control);
            moving = true;
            lastX = mouse->localPos().x();
            return Apply;
        default:
            return Ignored;
        }
    }

    bool dragging() const { return moving; }
    double step() const { return lastX - pressX; }

private:
    bool pressed = false;
    bool moving = false;
    double pressX = 0;
    double lastX = 0;
};
