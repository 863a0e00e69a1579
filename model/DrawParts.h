#pragma once

#include <QtGlobal>

// A drawing made over several frames. Millions of stroke vertices under a software rasteriser
// keep the window's thread for seconds, and nothing the user does (a close included) is taken
// until they are drawn: the canvas draws such a page into its cache in parts instead, one part
// a frame, the event loop running between them, each part adding to what the earlier ones left.
//
// Every part walks the same tree in the same order, and the walk numbers the units it meets: a
// leaf object drawn whole, a slice of a template's strokes. A part draws the units from where
// the last one stopped until its vertex allowance is spent, so the parts together lay down
// exactly what one drawing would, in the same order.
//
// THREAD-SAFETY: like DrawSplit, the parts under way are the drawing thread's own, set by the
// canvas around the drawing of one part.
struct DrawParts
{
    qint64 firstUnit = 0;  // the units the earlier parts drew
    qint64 allowance = 0;  // vertices this part may draw; it draws at least its first unit

    // Filled in by the walk.
    qint64 nextUnit = 0;   // the number of the next unit met
    qint64 drawn = 0;      // vertices drawn by this part
    bool stopped = false;  // the allowance is spent: the units from nextUnit on wait
    qint64 stopUnit = 0;   // where the next part starts, once stopped

    // Whether the unit the walk meets now, of `vertices`, is this part's to draw.
    bool take(qint64 vertices)
    {
        const qint64 unit = nextUnit++;
        if (unit < firstUnit || stopped)
            return false;
        if (drawn > 0 && drawn + vertices > allowance) {
            stopped = true;
            stopUnit = unit;
            return false;
        }
        drawn += vertices;
        return true;
    }

    // The parts of the drawing under way on this thread; null while it is drawn whole.
    static DrawParts *current();
    static void setCurrent(DrawParts *parts);
    // Whether the unit met now is drawn: always, when nothing is drawn in parts.
    static bool admits(qint64 vertices)
    {
        DrawParts *parts = current();
        return !parts || parts->take(vertices);
    }
    // Whether the units met from now on are all passed over (drawn by earlier parts, or left
    // for later ones), so that a walk may skip work that serves only them.
    static bool allPassedOver()
    {
        const DrawParts *parts = current();
        return parts && parts->stopped;
    }

    // Sets the parts for the life of a scope and puts back the ones before.
    class Scope
    {
    public:
        explicit Scope(DrawParts *parts) : previous(current()) { setCurrent(parts); }
        ~Scope() { setCurrent(previous); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        DrawParts *previous;
    };
};
