#pragma once
// Commands that change how a scene is divided into layers: baking a
// layer's node chain into one static node holding its last result,
// exploding a layer into its children, grouping the selected nodes,
// opening the layers-to-graph dialog, and duplicating a layer's output
// into a new layer linked to it through a null node. Each records its
// change on the undo stack of the active graph.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel {

class Node;
class SceneNode;

class BakeLayerCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit BakeLayerCommand(CommandContainer* container);
    // Bakes every layer that holds a selected node, in one step "Bake".
    int execute(const CommandContext& context) const override;
};

class ExplodeLayerCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ExplodeLayerCommand(CommandContainer* container);
    // Moves the children of every layer that holds a selected node up one
    // level and deletes those layers, in one step "Explode".
    int execute(const CommandContext& context) const override;
};

class GroupLayersCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit GroupLayersCommand(CommandContainer* container);
    int execute(const CommandContext& context) const override;
};

class LayersToGraphCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit LayersToGraphCommand(CommandContainer* container);
    // Opens the dialog, which performs and records the conversion.
    int execute(const CommandContext& context) const override;
};

class DuplicateToLinkedNull : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit DuplicateToLinkedNull(CommandContainer* container);
    // Acts on the first selected node only.
    int execute(const CommandContext& context) const override;
    // A null node of the output's kind fed by `node`, in a new layer that
    // takes the parameter values of the source's layer; null when the
    // output is neither raster nor vector.
    static Node* duplicate(SceneNode* node);
};

} // namespace krel
