#pragma once
// The base of every undo record: a named, typed edit that can be taken back
// and applied again, with the node selection from before the edit.
//
// Records are not QObjects and are used on the GUI thread only.

#include "studio/graph/selection_set.h"

#include <QDataStream>
#include <QString>

#include <functional>
#include <memory>

namespace krel {

class Undo
{
public:
    enum UndoType : qint32 {
        CreateNode = 0,
        CreateBolt = 1,
        DeleteNode = 2,
        DeleteBolt = 3,
        LayerOrder = 4,
        RenderNode = 5,
        Layer = 6,
        Parameter = 7,
        ParameterMulti = 8,
        Port = 9,
        NodePassthrough = 10,
        Group = 13,
        // A record a plug-in keeps for its own view state; the framework
        // cannot make one, so an envelope naming it does not read.
        BlockPlacement = 14,
        // The keys of one parameter's track (studio/commands/track_keys_undo.h),
        // which keeps no body in a stream: an envelope naming it does not
        // read either.
        TrackKeys = 15,
        // The size of a scene (studio/commands/scene_size_undo.h), which
        // keeps no body in a stream either.
        SceneSize = 16,
    };

    Undo(const QString& name, UndoType type);
    virtual ~Undo();
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;

    QString name() const;
    void setName(const QString& name);
    UndoType type() const;
    void setType(UndoType type);
    SelectionSet selection() const;
    void setSelection(const SelectionSet& selection);

    virtual void undo() = 0;
    virtual void redo() = 0;
    // Records that take their before state at construction take the after
    // state here.
    virtual void endCapture();
    // A group calls it on each of its records, newest first, before it
    // undoes any of them, so that a record can tell what the group's other
    // records are about to take back.
    virtual void prepareUndo();
    // True when the record changes nothing and is to be dropped.
    virtual bool isEmpty() const;
    virtual int memoryUsage() const;
    // Every record body begins with the name these two handle.
    virtual void readFromStream(QDataStream& stream);
    virtual void writeToStream(QDataStream& stream);

    // The maker of empty records by type that the envelope reader uses; the
    // undo manager installs it. Without one nothing can be read back.
    using Factory = std::function<Undo*(UndoType)>;
    static void installFactory(Factory factory);
    static Undo* create(UndoType type);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The envelope: qint32 type, then the record's own writeToStream.
QDataStream& operator<<(QDataStream& stream, Undo* undo);
// A fresh record of the type read, filled by its readFromStream; null when
// the type cannot be made or the stream failed (the record is then freed).
QDataStream& operator>>(QDataStream& stream, Undo*& undo);

} // namespace krel
