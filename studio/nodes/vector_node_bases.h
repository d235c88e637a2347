#pragma once
// The bases of the vector nodes. A concrete vector node declares its own
// parameters and computes one graphic; the base does the plumbing around
// that: taking and copying the input, resolving the mask, publishing the
// output graphic and the output mask, and remembering the component
// selection for the editing tools.
//
// - GraphicGeneratorNode: a new graphic from parameters alone; no input.
// - VirudiModifierNode: copies the input graphic and changes it.
// - MaskedVirudiModifierNode: copies the input graphic, changes the
//   components a mask selects and hands a mask on downstream.
// - VirudiMaskGeneratorNode: passes the graphic on with a new mask.
// - VirudiMaskModifierNode: passes the graphic on with a changed mask.
//
// Every evaluateGraphic hook is called by its base's evaluate with a graphic
// and a cache, never with null: a modifier whose cache is no scene cache
// passes its input on unchanged, so the kinds do not check again.
//
// Threading: init, parameterData, layoutParameters, initialConnect and
// cleanUp run on the GUI thread; evaluate and the evaluateGraphic hooks on
// an evaluation thread, reading parameters only through the cache. The
// mask parameter's own settings (mode, inversion, custom mask, name) are
// copied when the node's step is added to a pass (see PreparedNodeCache).

#include "studio/nodes/prepared_node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/scene_node.h"

#include "kernel/graphic/graphic_mask.h"

#include <memory>
#include <vector>

#include <QStringList>

namespace krel {

class EvaluationContext;
class Graphic;
class MaskParameter;
class NodeCache;
class ParameterLayout;
class SceneNodeCache;
class SelectionManager;

// The selection manager in which the vector nodes store and find component
// selections. The application object installs it; without one (tools,
// tests) nothing is stored and every lookup finds an empty selection.
void installNodeSelectionManager(SelectionManager* manager);
SelectionManager* nodeSelectionManager();

// A pass's copy of a mask parameter's settings: a detached parameter that
// answers `initializeMask` as the node's did when the step was added.
struct PreparedMaskState : PreparedState
{
    std::shared_ptr<const MaskParameter> mask;
};
// A detached copy of the parameter (null for null).
std::shared_ptr<const MaskParameter> copyMaskParameter(const MaskParameter* parameter);

class GraphicGeneratorNode : public SceneNode
{
public:
    enum : unsigned int {
        OutputPort = 0,
        FillTransformName = 2,
        StrokeTransformName = 3,
        LibraryMaterialParameter = 4,
        FirstOwnParameter = 5,
    };

    GraphicGeneratorNode(const QByteArray& type, int attributes);

    void init() override;
    // The layout is the scene node's.
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;

    // A new empty graphic named by the node's unique id with an empty child
    // path, so that the output keeps its identity from one pass to the
    // next. The caller owns it.
    virtual Graphic* createGraphic(NodeCache* cache) const;
    virtual void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const = 0;
};

class VirudiModifierNode : public SceneNode
{
public:
    enum : unsigned int { InputPort = 0, OutputPort = 1 };

    VirudiModifierNode(const QByteArray& type, int attributes);

    void init() override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // Stores the active selection of the output as the node's component
    // selection.
    void cleanUp(NodeCache* cache) const override;

    virtual void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, const EvaluationContext& context) const = 0;
};

class MaskedVirudiModifierNode : public SceneNode, public IPreparingNode
{
public:
    enum : unsigned int {
        InputPort = 0,
        OutputPort = 1,
        MaskParameterId = 2,
        OutputMaskValue = 3,
        FirstOwnParameter = 4,
    };

    // Adds the vector-input and masked-modifier bits.
    MaskedVirudiModifierNode(const QByteArray& type, int attributes);

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    // Adopts the selection of the node upstream, or everything when there
    // is none.
    void initialConnect(Port* port) override;
    NodeCache* createCache(NodeCache* parent) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // Stores the output mask as the node's component selection.
    void cleanUp(NodeCache* cache) const override;
    std::shared_ptr<const PreparedState> prepareEvaluation(NodeCache* cache) const override;

    // Subclasses add their own groups here, after the mask group.
    virtual void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout);
    // `input` says which components to change; what the subclass leaves in
    // `output` is what the nodes downstream work on.
    virtual void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                                 const EvaluationContext& context) const = 0;

    MaskParameter* maskParameter() const;

protected:
    // Kinds that copy more than the mask derive their state from
    // PreparedMaskState and make it here; the base fills in the mask.
    virtual std::shared_ptr<PreparedMaskState> makePrepared(NodeCache* cache) const;
};

class VirudiMaskGeneratorNode : public SceneNode
{
public:
    enum : unsigned int {
        InputPort = 0,
        OutputPort = 1,
        MaskParameterId = 2,
        InvertParameter = 3,
        NameParameter = 4,
        FirstOwnParameter = 5,
    };

    VirudiMaskGeneratorNode(const QByteArray& type, int attributes);

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    void cleanUp(NodeCache* cache) const override;

    // Fills `mask` (starting empty, points, mode none) for the graphic and
    // sets its component kind.
    virtual void evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                                 const EvaluationContext& context) const = 0;
};

class VirudiMaskModifierNode : public SceneNode, public IPreparingNode
{
public:
    enum : unsigned int {
        InputPort = 0,
        OutputPort = 1,
        MaskParameterId = 2,
        OutputMaskParameter = 3,
        InvertParameter = 4,
        FirstOwnParameter = 5,
    };

    VirudiMaskModifierNode(const QByteArray& type, int attributes);

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    NodeCache* createCache(NodeCache* parent) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    void cleanUp(NodeCache* cache) const override;
    std::shared_ptr<const PreparedState> prepareEvaluation(NodeCache* cache) const override;

    // Transforms `mask` in place (convert, grow, shrink and so on).
    virtual void evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                                 const EvaluationContext& context) const = 0;
};

// Inverts every component mask of `mask` over the components its graphic
// in `root` has (a mask filed under the empty id counts as the root's);
// entries of graphics not in the hierarchy stay as they are.
void invertOverGraphics(GraphicMask& mask, Graphic& root);

// One graphic a mask touches and its component mask; a null mask means
// every component (the mask stands for everything).
struct TouchedGraphic
{
    Graphic* graphic = nullptr;
    const ComponentMask* mask = nullptr;
};

// The graphics of the hierarchy of `root` that `mask` touches: every
// graphic when the mask is filled; otherwise, in the order of its component
// masks, each graphic whose mask selects something, ending at the first
// entry whose graphic is not in the hierarchy.
std::vector<TouchedGraphic> graphicsTouched(const GraphicMask& mask, Graphic& root);

// An option list from the language file; the given labels, in the binding
// order, when the file lacks the list or gives fewer entries (tools and
// tests run without one).
QStringList translatedOptions(const QByteArray& key, const QStringList& fallback);

// A data port carrying an empty value of its type (a graphic or a raster)
// that the port owns. The caller adds it to a node.
Port* portWithEmptyData(DataType type, unsigned int id, const QString& name, PortDirection direction,
                        int attributes = 0);

} // namespace krel
