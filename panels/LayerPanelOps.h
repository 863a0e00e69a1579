#pragma once

#include "model/vxGraphics.h"

#include <QList>
#include <QRect>
#include <QString>

class QWidget;
class TemplatesList;
class vGLWidget;

// What the two widget layer panels (the tree form and the row list) do with their buttons:
// add a section or a strokes template, remove the selection, and move the selected object
// among its siblings. Both panels call these, so that a template lands in the same place with
// the same angle and a move makes the same undo step whichever panel asked for it.
//
// Every walk up or down the document tree here is iterative and stops at an object it has seen:
// a tree read from a damaged file may nest very deep or hold itself. GUI thread only.
namespace LayerPanelOps {

// Moves among siblings. The layer lists show the last child on top: "down" goes towards the
// first child, "back" is the first child.
enum class Move { SendToBack, OneDown, OneUp, SendToFront };

// The position the reorder command takes (its target index is the child count less it) for
// moving the child at `index` of a group of `count` children; -1 when that move cannot be made
// (the index is outside the group, or the child already stands where the move would put it).
int movePosition(Move move, int index, int count);
// The undo step names of the tree form: "Send to Back", "Move down", "Move up", "Send to Front".
QString moveText(Move move);

// Asks the main window, through the hub's requestReorder, to move the first object of the
// canvas's selection group one step or to an end of its parent's children, as one undo step
// named `text` (the canvas lower-cases it). False, and nothing asked, when nothing is selected,
// the object has no parent (the root) or the move cannot be made.
bool requestMove(vGLWidget *canvas, Move move, const QString &text);
bool requestMove(vGLWidget *canvas, Move move);

// The main window answers with a new section layer ("Create Layer").
void requestCreateSection();
// The project handler removes the canvas's selection as one undo step.
void requestRemove();

// Where a new template goes: the strokes group and the index to insert at (-1: append).
struct TemplatePlace
{
    vxGraphics group;
    int index = -1;
};
// For the selected object: a strokes group takes the new template at index 0; a template's
// own strokes group takes it at the template's index less one (so a template at index 0 has the
// new one appended). False when the object is neither, or its template has no strokes group.
bool templatePlace(const vxGraphics &selected, TemplatePlace &out);
// The angle a new template of the group gets: the first of 45, -45, 15, -15, 35, -35, 0, 90 that
// no template inside the group uses (as AngleFinder counts), 45 when all are used.
int newTemplateAngle(const vxGraphics &group);
// Makes a template of the kind (a type code from the chooser) for the canvas's single selected
// object and adds it as one undo step "Add <caption>" where templatePlace says; a group that
// already holds something gives the template newTemplateAngle. Then the hub's updateWorkspace
// and startRender. The new template, or null when nothing was added (not one object selected,
// no strokes group there, or the kind makes no template).
vxGraphics addTemplate(vGLWidget *canvas, quint32 kind);

// Which buttons a panel enables for a selection (the distinct selected objects).
struct ButtonStates
{
    bool createSection = false;
    bool createTemplate = false;
    bool removeObject = false;
    bool sendToBack = false;
    bool oneDown = false;
    bool oneUp = false;
    bool sendToFront = false;
};
// One or more objects: Remove, unless the one object is the root. With one object that has a
// parent: the moves that can be made; Add template for a free mesh or a template; New section
// for a section layer that has a source picture (its own or inherited) and is no free mesh or
// template. With hiddenDisables (the tree form) a hidden object, or one below a hidden
// ancestor, gets nothing but Remove.
ButtonStates buttonStates(const QList<vxGraphics> &selected, bool hiddenDisables);

// Whether the object and all its ancestors are visible; a parent chain that loops counts as
// hidden.
bool visibleInTree(const vxGraphics &object);
// The distinct non-null objects of the list, in order.
QList<vxGraphics> distinctObjects(const QList<vxGraphics> &objects);

// The chooser's place: `rect` moved, keeping its size, `margin` pixels inside `area` where it
// reaches out of it (left before right, bottom before top).
QRect clampInside(const QRect &rect, const QRect &area, int margin = 10);
// The available area of the screen that shows the point (the primary screen when none does).
QRect availableScreenArea(const QPoint &globalPoint);
// The chooser of template kinds in a frameless popup window owned by `owner` (deleted with it):
// a vertical box with margin 2 around a new TemplatesList, which `list` receives. The popup is
// not shown.
QWidget *makeChooserPopup(QWidget *owner, TemplatesList **list);
// Puts the popup at `globalTopLeft` with the given size, clamped 10 pixels inside the available
// area of the screen there, shows it and activates it.
void showChooserPopup(QWidget *popup, const QPoint &globalTopLeft, const QSize &size);

} // namespace LayerPanelOps
