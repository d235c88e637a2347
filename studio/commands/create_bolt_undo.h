#pragma once
// The record of a bolt added to its layer. Undo takes the bolt out and
// keeps its node record; redo appends it to the layer again.
//
// GUI thread only.

#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include <QByteArray>

#include <memory>

namespace krel {

class Bolt;

class CreateBoltUndo : public Undo
{
public:
    CreateBoltUndo();
    // The bolt has been created and added to its layer.
    explicit CreateBoltUndo(Bolt* bolt);
    ~CreateBoltUndo() override;

    GraphAddress layer() const;
    qint32 index() const;
    QByteArray bolt() const;

    void undo() override;
    void redo() override;
    int memoryUsage() const override;
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
