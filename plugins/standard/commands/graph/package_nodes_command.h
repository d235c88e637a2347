#pragma once
// Packages a chain of selected nodes into a scene of its own: the chain
// (the selected nodes linked through their first upstream and downstream
// neighbours) moves into a new transparent scene "Package" of the source
// scene's size and format, fed by a graph inputs node and feeding a graph
// outputs node, and an instance node holding that scene takes the chain's
// place in the source graph. Other selected nodes move along unwired.
//
// One undo group "Package" holds the deletion of the moved nodes and the
// instance's creation; filling the package records nothing, since the
// package is no part of the graph the undo stack belongs to.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class PackageNodesCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit PackageNodesCommand(CommandContainer* container);
    // Acted after packaging; Stopped when the chain takes neither raster
    // nor vector input, or nothing is selected.
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
