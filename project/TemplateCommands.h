#pragma once

#include "project/UndoCommands.h"

#include <QList>
#include <QMap>
#include <QVector>

// Undo commands that replace stroke templates wholesale: a new set of templates for several
// strokes groups, and a change of the kind of templates. Both keep the replaced objects alive,
// so an undo puts the very same objects back.

// A template of the given kind that takes over everything the two kinds share with `old`
// (written and read back through XML, without generated strokes or preview icons). The pass
// pictures are carried over by reference: written without pictures, the copy would otherwise
// lose them. Null when the factory makes no strokes template for the kind. The copy is not yet a
// child of anything; the caller places it. Also the replacement of the properties panel's kind
// change.
vxGraphics makeTemplateOfKind(const vxGraphics &old, quint32 kind);

// Gives each strokes group its own copies of the given templates, in place of all it holds.
// The copies are made at the first redo and kept: a later redo puts the same objects back, so a
// command above this one in the history still finds the templates it changed.
class commChangeTemplates : public UndoCommandFrame
{
public:
    commChangeTemplates(const QString &text, const QList<TGraphicsBase> &groups,
                        const QList<TGraphicsBase> &templates, vGLWidget *canvas);
    ~commChangeTemplates() override;
    int id() const override { return 28; }

protected:
    void undoChange() override;
    void redoChange() override;

private:
    QList<TGraphicsBase> groups;
    QList<TGraphicsBase> templates;
    QMap<quint32, QList<TGraphicsBase>> saved;
    QMap<quint32, QVector<vxGraphics>> copies;
};

// Replaces every listed template of another kind, in its place, by a template of the requested
// kind made at construction; templates of that kind already are left alone.
class commChangeTypeTemplates : public UndoCommandFrame
{
public:
    commChangeTypeTemplates(const QString &text, const QList<TGraphicsBase> &templates,
                            quint32 kind, vGLWidget *canvas);
    ~commChangeTypeTemplates() override;
    int id() const override { return 29; }
    // Whether the factory could make the requested kind at all; a creator pushes nothing when not.
    bool kindMade() const { return made; }
    int replacementCount() const { return replacementByOld.size(); }

protected:
    void undoChange() override;
    void redoChange() override;

private:
    void swap(const QMap<quint32, vxGraphics> &toByFrom, const QMap<quint32, vxGraphics> &order,
              bool back);

    QList<TGraphicsBase> templates;
    QMap<quint32, vxGraphics> replacementByOld;
    QMap<quint32, vxGraphics> oldByReplacement;
    // The group gives a template it takes in the default caption of its kind; an old template
    // put back by the undo keeps the caption it had.
    QMap<quint32, QString> oldCaptions;
    bool made = true;
};
