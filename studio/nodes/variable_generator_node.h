#pragma once
// Nodes that create or overwrite one per-component variable of a graphic
// on the components a mask selects. The base finds or creates the variable
// on every graphic the mask touches and hands it to one hook per value
// type; `VariableSnippet` supplies the four parameters that describe the
// variable (type, component kind, name, preset) so other nodes can carry
// the same set.

#include "studio/nodes/vector_node_bases.h"

#include "kernel/graphic/graphic.h"
#include "kernel/paint/variable.h"
#include "kernel/raster/color.h"

#include <QString>
#include <QVector>

namespace krel {

class Node;

// Through this interface the variable editors configure a node they insert
// for a missing variable.
class IVirudiVariableGeneratorNode
{
public:
    virtual ~IVirudiVariableGeneratorNode() = default;
    virtual void createVariable(const GraphicMask& mask, const QString& name, Component component,
                                VariableType type) = 0;
};

// The four parameters base (type), base + 1 (component kind), base + 2
// (name) and base + 3 (presets). Option index i of the type is double,
// integer, colour; of the component kind points, spans, segments, paths.
class VariableSnippet
{
public:
    static void init(const unsigned int& base, Node* node);
    static void layoutParameters(const unsigned int& base, NodeCache* cache, ParameterLayout* layout);
    // Answers the name, keyframe, listing and row-layout roles of the four
    // ids; `handled` is false for everything it leaves to the caller.
    static QVariant parameterData(const unsigned int& base, const unsigned int& id, Parameter::ParameterRole role,
                                  bool* handled);
    // Applies a chosen preset through the node's own setParameterValue. The
    // "Presets" entry (0 or less) clears the name and keeps type and kind;
    // an index beyond the list is ignored. The caller stores the value.
    static void setParameterValue(const unsigned int& base, const unsigned int& id, const QVariant& value,
                                  Node* node);
    // What the cached values say for this pass. The name and the type keep
    // what the caller put in when the cache has no name or no valid type.
    static void populateData(const unsigned int& base, NodeCache* cache, VariableType& type, Component& component,
                             QString& name);

    // The mappings between option indices and kinds; -1 for a kind without
    // an option.
    static int typeIndex(VariableType type);
    static int componentIndex(Component component);
    static bool typeForIndex(int index, VariableType* type);
    static Component componentForIndex(int index);
    // The variable presets, in order.
    static QVector<VariableInfo> presets();
};

class VirudiVariableGeneratorNode : public MaskedVirudiModifierNode, public IVirudiVariableGeneratorNode
{
public:
    enum : unsigned int {
        VariableTypeParameter = 4,
        ComponentParameter = 5,
        NameParameter = 6,
        PresetsParameter = 7,
    };

    VirudiVariableGeneratorNode(const QByteArray& type, int attributes);

    void createVariable(const GraphicMask& mask, const QString& name, Component component,
                        VariableType type) override;
    // Fill one graphic's variable of the chosen type; the generator itself
    // leaves the variable at its default, kinds deriving from it compute it.
    virtual void evaluateDouble(Variable<double, VariableDouble>* /*variable*/, Component /*component*/,
                                Graphic* /*graphic*/, const GraphicMask& /*mask*/, NodeCache* /*cache*/) const
    {
    }
    virtual void evaluateInteger(Variable<int, VariableInt>* /*variable*/, Component /*component*/,
                                 Graphic* /*graphic*/, const GraphicMask& /*mask*/, NodeCache* /*cache*/) const
    {
    }
    virtual void evaluateColor(Variable<Color, VariableColor>* /*variable*/, Component /*component*/,
                               Graphic* /*graphic*/, const GraphicMask& /*mask*/, NodeCache* /*cache*/) const
    {
    }

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    // Presets rewrite name, kind and type; a new component kind re-targets
    // the mask at once, before the value is stored.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel
