#pragma once

#include <QtGlobal>

#include <vector>

// GL buffer names belong to the share group they were made in and may only be deleted with a
// context of that group current. Their owners can be dropped on any thread, so a name they give
// up is handed back here and deleted by the next draw made in its own group. A group is known by a
// serial kept on its QOpenGLContextGroup, never by its address, which a later group may reuse;
// when a group is destroyed its buffers go with it and its waiting names are forgotten.
//
// Kept apart from the GL calls: Qt's GL headers and GLEW's cannot meet in one file.

// Serial of the share group of the current context; 0 when no context is current.
quint64 currentGlShareGroup();
// Any thread.
void handBackGlBuffer(quint64 group, quint32 name);
// The names handed back for the group, removed from the waiting list; the caller deletes them
// with a context of that group current.
void takeHandedBackGlBuffers(quint64 group, std::vector<quint32> &out);
