#pragma once

#include <QList>
#include <QString>

class QAction;
class QSettings;

// Shortcut stores keep each action's shortcut under its object name (a menu's entry under its
// menu's): two actions may share a text ("Transform", "Strokes"), and a store keyed by text
// gave both one entry. An action without a name is kept under its text.
QString actionShortcutKey(const QAction *action);

// The key under which `store` holds the shortcut of `action`, or an empty string. Stores written
// before they were keyed by name hold texts: such an entry stands for the action only when no
// other command of `actions` (menus aside) has the same text.
QString storedShortcutKey(const QAction *action, const QList<QAction *> &actions,
                          const QSettings &store);
