#pragma once

#include <QString>

// Texts for property group codes and property ids. Both are pure functions, safe on any thread.

// The translated title of a group code or property id, as the property-kind lists and their undo
// steps show it; empty for a code without one.
QString propertyTitle(quint32 code);

// The short untranslated caption that names a property change ("edit %1", lower-cased by the
// caller): the property group's caption for group codes and line property ids, their bound ids
// included; the title for anything else.
QString propertyCaption(quint32 code);
