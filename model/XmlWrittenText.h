#pragma once

class QByteArray;
class QDomDocument;
class QString;

// Reads back text that QDomDocument::toByteArray wrote (the program's own undo snapshots) into
// the tree that QDomDocument::setContent(text, false) would build from it: the same elements,
// attributes, text, CDATA sections, comments and processing instructions, text that is only
// white space left out as setContent leaves it out. setContent goes through a general reader
// that costs several times the building of the tree itself, which a step over hundreds of
// objects pays for each of them. Text with anything beyond what the writer makes (a document
// type, an XML declaration, an entity other than the five predefined ones, a malformed piece,
// names outside ASCII) is handed to setContent itself, so the result and its errors are
// setContent's in every case. No bounds are applied: the text must be the program's own.
bool loadWrittenXml(const QByteArray &text, QDomDocument &document, QString *message = nullptr,
                    int *line = nullptr, int *column = nullptr);
