#pragma once

#include <QList>

class GraphicsData;

// The objects an edit in progress moves, for a drawing that keeps them apart from the rest of
// the tree: the canvas copies what stays put from a drawing made once and lays what moves over it.
// Plain groups honour it as they draw their children; a group that draws its children its own way
// is never a holder (the canvas then counts the whole group as moving).
//
// THREAD-SAFETY: the split under way is the drawing thread's own (GL drawing runs on the GUI
// thread); it is set by the canvas around one drawing and by groups around a subtree.
struct DrawSplit
{
    // Which side this drawing takes: everything but the moving objects, or only those.
    bool movingSide = false;
    QList<const GraphicsData *> moving;  // drawn whole on the moving side, left out on the other
    QList<const GraphicsData *> holders; // their ancestors: walked on both sides

    // The split of the drawing under way on this thread; null while the whole tree is drawn.
    static const DrawSplit *current();
    static void setCurrent(const DrawSplit *split);

    // Sets a split for the life of a scope and puts back the one before.
    class Scope
    {
    public:
        explicit Scope(const DrawSplit *split) : previous(current()) { setCurrent(split); }
        ~Scope() { setCurrent(previous); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        const DrawSplit *previous;
    };
};
