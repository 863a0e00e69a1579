#pragma once

#include <QImage>
#include <QPixmap>

// The picture of a template kind by its exact class code (the ten built-in kinds); any other code
// gets the shared empty picture. The image form may be read on any thread; the pixmap form only
// on the GUI thread.
QImage templateIconImage(quint32 classId);
QPixmap templateIcon(quint32 classId);
