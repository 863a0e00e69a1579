#pragma once

#include <QByteArray>

class QDomDocument;
class QDomNode;

// The UTF-8 text of a DOM tree, byte for byte as QDomDocument::toByteArray(indent) prints it,
// without the whole text standing in memory first as UTF-16 and then again as UTF-8: a copy of
// a page of rendered strokes spent half its time and most of its peak there.
//
// Trees with parts this writer does not print itself (a document type, namespaces, entity
// references, an XML declaration, surrogate code units in names or values) are printed by Qt.

// The document's text as toByteArray(indent) gives it.
QByteArray xmlDocumentBytes(const QDomDocument &document, int indent);

// Appends the text of a child of the document's root element and its sub-tree as the document's
// printing gives it there, when no text nodes stand beside it: a long text can be printed one
// child at a time, each child's tree dropped once printed.
void appendXmlNodeBytes(QByteArray &out, const QDomNode &node, int indent);
