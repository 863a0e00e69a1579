#pragma once

#include "model/vxGraphics.h"

#include <QHash>
#include <QSharedData>
#include <QString>
#include <QVariant>

#include <initializer_list>

class QDomDocument;
class QDomElement;
class XmlIoContext;
class vxObjectAcceptor;

// Update states of the three-phase update protocol.
enum UpdateState : quint8 {
    UpdateClean = 0,
    UpdateChanged = 2,
    UpdateUnchanged = 3,
    UpdateUpdated = 4,
    UpdatePostUpdated = 5,
};

// Root of every document object. Everything here is unsynchronised except the reference count:
// the GUI, render and preview threads share a document tree and coordinate by flags.
class GraphicsData : public QSharedData
{
public:
    GraphicsData();
    GraphicsData(const GraphicsData &) = delete;
    GraphicsData &operator=(const GraphicsData &) = delete;
    virtual ~GraphicsData();

    virtual quint32 classId() const { return 0xFFFFFFFFu; }
    virtual GraphicsData *newInstance() const { return nullptr; }
    virtual void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context);
    virtual bool readXml(const QDomElement &element, XmlIoContext *context);
    virtual bool isLocked() const { return locked; }
    virtual bool accept(vxObjectAcceptor *visitor);
    virtual int intProperty(quint32 id, int defaultValue) const;
    virtual void setIntProperty(quint32 id, int value);
    virtual bool boolProperty(quint32 id, bool defaultValue) const;
    virtual double doubleProperty(quint32 id, double defaultValue) const;
    virtual void setDoubleProperty(quint32 id, double value);
    virtual void setBoolProperty(quint32 id, bool value);
    virtual bool link(quint32 id, vxGraphics &out) const;
    virtual void setLink(quint32 id, const vxGraphics &object);
    virtual int removeLink(quint32 id);
    virtual QVariant property(quint32 id, const QVariant &defaultValue) const;
    virtual void setProperty(quint32 id, const QVariant &value);
    virtual bool update();
    virtual void postUpdate() {}
    virtual void endUpdate() {}
    virtual void dispose() {}

    void markChanged() { updateState = UpdateChanged; }
    static void setSelected(const vxGraphics &object, bool selected);
    static bool isSelected(const vxGraphics &object);
    static QString captionOf(const vxGraphics &object);
    quint32 ensureObjectId();
    quint32 objectId() const { return object_id; }
    // Document objects alive in the process, on every thread; tests count what a read leaves.
    static int liveCount();

    // Writes the attributes common to every object into its element.
    void writeAttributes(QDomElement &element) const;

    // Reads an XML file into this existing object; false when it cannot be opened, parsed or read.
    bool loadFromFile(const QString &fileName);
    // Writes this object as the root element of a new file, through a temporary file that replaces
    // the target only when everything was written; false when anything failed.
    bool saveToFile(const QString &fileName, const QString &rootTag, XmlIoContext *context);
    static bool saveToFile(const vxGraphics &object, const QString &fileName,
                           const QString &rootTag);

    // Run-time annotations that no file keeps ("source_object_id", "project_file_name").
    QVariant dynamicProperty(const char *name) const;
    void setDynamicProperty(const char *name, const QVariant &value);

    QString caption;
    bool visible = true;
    bool locked = false;
    bool selected = false;
    bool expanded = false;
    bool editable = true;
    quint8 updateState = UpdateClean;

protected:
    QHash<quint32, double> doubleProperties;

private:
    QHash<QByteArray, QVariant> dynamicProperties;
    quint32 object_id = 0;
};

// Phase 1 of the update protocol for one handle; true when the object ends in state 4.
bool updateObject(const vxGraphics &object);
// Phase 2 and 3 for one handle.
void postUpdateObject(const vxGraphics &object);
void endUpdateObject(const vxGraphics &object);
// Runs the three phases over the given roots in order, as the canvas does before drawing.
void validateObjects(std::initializer_list<vxGraphics> roots);

// The object as a T when its type code is of the family ((code & mask) == mask) and the object
// really is a T. The code alone does not decide: a plug-in object, a damaged file's type code or
// a test double can carry a family's bits without being of its class.
template <class T> T *familyMember(const vxGraphics &object, quint32 mask)
{
    if (!object || (object->classId() & mask) != mask)
        return nullptr;
    return dynamic_cast<T *>(object.data());
}

// Visitor over document trees. Answering true from visit stops the whole walk; setting
// skipChildren while visiting a group keeps the walk out of that group.
class vxObjectAcceptor
{
public:
    virtual ~vxObjectAcceptor() = default;
    virtual bool visit(const vxGraphics &object);

    bool skipChildren = false;
};
