#pragma once
// The record of deleted bolts: made while they still exist (it keeps their
// node records), it re-inserts each at its former index on undo and takes
// them out again on redo.
//
// GUI thread only.

#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QList>
#include <QVector>

#include <memory>

namespace krel {

class Bolt;

class DeleteBoltUndo : public Undo
{
public:
    DeleteBoltUndo();
    explicit DeleteBoltUndo(Bolt* bolt);
    explicit DeleteBoltUndo(const QList<Bolt*>& bolts);
    ~DeleteBoltUndo() override;

    QVector<GraphAddress> layers() const;
    QByteArray bolts() const;
    QVector<qint32> indexes() const;

    void undo() override;
    void redo() override;
    int memoryUsage() const override;
    // Layers, bolts, indexes.
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
