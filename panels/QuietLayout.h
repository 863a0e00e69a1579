#pragma once

#include <QWidget>

// Gives `owner`, a widget being built and not shown yet, a new layout of type L without queuing
// a layout request: showing the widget lays it out. Qt merges a queued layout request with any
// earlier one for the same widget by walking the whole queue of pending events, and every new
// widget has one pending (its polish request), so a page that builds a thousand rows before the
// event loop runs walked a queue of thousands of events once for each row's layout.
template <class L>
L *setQuietLayout(QWidget *owner)
{
    auto *layout = new L;
    // Not yet any widget's layout, the layout only marks itself to be laid out; set on the
    // widget, it then has nothing more to ask.
    layout->invalidate();
    owner->setLayout(layout);
    return layout;
}
