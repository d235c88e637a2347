/*
 * Runs the evaluation that the vector nodes share: a graphic is created or copied from the input,
 * handed to the subclass's evaluateGraphic hook, and published in the node cache only after the
 * hook has finished with it. Masks take a second path: prepareEvaluation copies the mask
 * parameter's settings, evaluate resolves them against the copied graphic, and the resulting mask
 * becomes the graphic's active selection. cleanUp reads that result back from the cache and files
 * it with the installed selection manager, where initialConnect of a node further down looks it
 * up. evaluate works from the cache and the prepared copy, not from the live mask parameter.
 */
#include "studio/nodes/vector_node_bases.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/port.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/string_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"

#include <QPointer>

namespace krel {

namespace {

// Mask parameters that mask no data port.
constexpr unsigned int kNoMaskedPort = 0xFFFFFFFFu;

QPointer<SelectionManager>& selectionManagerSlot()
{
    // The function-local static is built on first use. A QPointer turns null when the manager is
    // destroyed, so nodes that outlive it get null and not a dangling pointer. It is returned by
    // reference because installNodeSelectionManager assigns through it.
    static QPointer<SelectionManager> manager;
    return manager;
}

const Graphic* inputGraphicOf(const NodeCache* cache)
{
    // Port 0 is InputPort in every kind that reads an input here, but OutputPort in
    // GraphicGeneratorNode, so this must not be used for generators. The cast is unchecked and
    // relies on port 0 being declared as DataGraphic.
    return static_cast<const Graphic*>(cache->data(0, 0));
}

// A copy of the input (sharing its point and span lists until the node
// writes them), or a new empty graphic with an id of its own when a
// connected input delivered nothing.
Graphic* copyOfInput(const NodeCache* cache)
{
    if (const Graphic* in = inputGraphicOf(cache))
        return new Graphic(*in);
    // This id is random and so differs on each pass, unlike a generator's, which comes from the
    // node's unique id. A mask filed under it in one pass finds no graphic in the next.
    return new Graphic(GraphicId(QUuid::createUuid()));
}

// Whether the parameter's input port is linked, read from the cache's copy
// of the ports, never from the node's ports.
bool parameterPortConnected(const NodeCache* cache, unsigned int id)
{
    // All four conditions are needed: a data port or an output may carry the same number as the
    // parameter, and a parameter port without a link must leave the parameter's own settings in
    // force.
    for (const PortCache* port : cache->ports())
        if (port->parameterPort && port->isInput() && port->id == id && !port->connections.isEmpty())
            return true;
    return false;
}

GraphicMask maskValue(const NodeCache* cache, unsigned int id)
{
    return variantAs(cache->value(id), GraphicMask());
}

void storeSelection(const Node* node, const GraphicMask& mask)
{
    // The const_cast is there because cleanUp is const while the manager takes a plain Node
    // pointer.
    if (SelectionManager* manager = nodeSelectionManager())
        manager->storeComponentSelection(const_cast<Node*>(node), mask);
}

// The effective mask of the prepared copy of a mask parameter for the
// graphic; without a copy nothing is selected.
GraphicMask effectiveMask(const PreparedMaskState* state, const GraphicMask& current, Graphic* graphic)
{
    if (state && state->mask)
        return state->mask->initializeMask(current, graphic);
    // The empty mask keeps the component kind of the current one, so a hook that branches on the
    // kind still takes the same branch.
    GraphicMask none(current.component);
    return none;
}

QVariant maskVariant(const GraphicMask& mask)
{
    return QVariant::fromValue(mask);
}

} // namespace

void installNodeSelectionManager(SelectionManager* manager)
{
    selectionManagerSlot() = manager;
}

SelectionManager* nodeSelectionManager()
{
    return selectionManagerSlot().data();
}

std::shared_ptr<const MaskParameter> copyMaskParameter(const MaskParameter* parameter)
{
    if (!parameter)
        return nullptr;
    auto copy = std::make_shared<MaskParameter>();
    // copyFrom takes a non-const reference, hence the cast on the source. The copy is handed out
    // as const, so the evaluation thread can read its settings but not change them.
    copy->copyFrom(*const_cast<MaskParameter*>(parameter));
    return copy;
}

void invertOverGraphics(GraphicMask& mask, Graphic& root)
{
    for (ComponentMask& entry : mask.masks) {
        Graphic* graphic = nullptr;
        if (entry.graphicId.isNull())
            graphic = &root;
        else if (!root.graphicForGraphicId(entry.graphicId, &graphic))
            graphic = nullptr;
        if (!graphic)
            continue;
        const std::uint32_t count = mask.componentCount(*graphic);
        // invert takes the last index, not the count: a graphic with 12 components passes 11. With
        // no components, count - 1u would wrap round to the largest unsigned value, so the entry
        // is cleared instead.
        if (count == 0)
            entry.clear();
        else
            entry.invert(count - 1u);
    }
}

// ---- GraphicGeneratorNode ----

GraphicGeneratorNode::GraphicGeneratorNode(const QByteArray& type, int attributes) : SceneNode(type, attributes) {}

void GraphicGeneratorNode::init()
{
    SceneNode::init();
    addParameter(new LibraryItemParameter(LibraryMaterialParameter, {MaterialItem::TypeId}, GraphAddress(), 0x82));
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
}

QVariant GraphicGeneratorNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        // The base's init adds no parameter under the two transform ids. Their names are given
        // here for subclasses that do add them, so such a subclass must keep these numbers.
        switch (id) {
        case FillTransformName: return translateString("krel.core.graphic.material_fill_transform");
        case StrokeTransformName: return translateString("krel.core.graphic.material_stroke_transform");
        case LibraryMaterialParameter: return translateString("krel.core.graphic.library_material");
        default: break;
        }
    }
    return SceneNode::parameterData(id, role);
}

Graphic* GraphicGeneratorNode::createGraphic(NodeCache* cache) const
{
    Q_UNUSED(cache)
    return new Graphic(GraphicId(uniqueId()));
}

void GraphicGeneratorNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    // Returning before the graphic is created means that nothing is left without an owner when
    // there is no cache to take it.
    if (!cache)
        return;
    Graphic* graphic = createGraphic(cache);
    // An override of createGraphic may return null. The same graphic that the default would make
    // then takes its place, so the hook is given a graphic in either case.
    if (!graphic)
        graphic = new Graphic(GraphicId(uniqueId()));
    evaluateGraphic(graphic, cache, context);
    cache->setData(OutputPort, graphic, true, 0);
}

// ---- VirudiModifierNode ----

VirudiModifierNode::VirudiModifierNode(const QByteArray& type, int attributes)
    : SceneNode(type, attributes | VectorInput)
{
}

void VirudiModifierNode::init()
{
    SceneNode::init();
    addDataPort(portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
}

void VirudiModifierNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    if (!cache)
        return;
    // The hook writes to a copy because the input belongs to the node upstream, and other nodes
    // may be reading the same graphic.
    Graphic* copy = copyOfInput(cache);
    if (auto* scene = dynamic_cast<SceneNodeCache*>(cache))
        evaluateGraphic(copy, scene, context);
    cache->setData(OutputPort, copy, true, 0);
}

void VirudiModifierNode::cleanUp(NodeCache* cache) const
{
    SceneNode::cleanUp(cache);
    // Without a cache or an output nothing is stored, so a selection filed earlier stays as it
    // was. The cast relies on the default output being the graphic port.
    if (const auto* out = cache ? static_cast<const Graphic*>(cache->defaultOutputData()) : nullptr)
        storeSelection(this, out->activeSelection());
}

// ---- MaskedVirudiModifierNode ----

MaskedVirudiModifierNode::MaskedVirudiModifierNode(const QByteArray& type, int attributes)
    : SceneNode(type, attributes | VectorInput | MaskedVectorModifier)
{
}

void MaskedVirudiModifierNode::init()
{
    SceneNode::init();
    // The mask is tied to InputPort, since it selects components of the incoming graphic. The two
    // mask kinds further down pass kNoMaskedPort instead.
    addParameter(new MaskParameter(MaskParameterId, InputPort, PointComponent, 0x82));
    // Optional: a masked modifier with nothing at its input still works on
    // an empty graphic and publishes its output and masks.
    addDataPort(portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection, Port::Optional));
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
}

QVariant MaskedVirudiModifierNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole && id == MaskParameterId)
        return translate(2);
    return SceneNode::parameterData(id, role);
}

MaskParameter* MaskedVirudiModifierNode::maskParameter() const
{
    // The result can be null, and both callers allow for it: initialConnect returns early, and
    // copyMaskParameter passes the null on, which effectiveMask later turns into an empty
    // selection.
    return dynamic_cast<MaskParameter*>(parameter(MaskParameterId));
}

void MaskedVirudiModifierNode::initialConnect(Port* port)
{
    SceneNode::initialConnect(port);
    MaskParameter* mask = maskParameter();
    if (!mask)
        return;
    const GraphicMask current = variantAs(parameterValue(MaskParameterId), GraphicMask());
    // A node that already carries an active selection keeps it. The parameter is initialised from
    // that value and the upstream selection is not asked for, as it would overwrite the node's
    // own.
    if (current.maskMode == GraphicMask::ActiveSelectionMask && current.hasSelection()) {
        mask->initializeParameter(current);
        return;
    }
    GraphicMask selection;
    Port* far = port ? port->firstConnection() : nullptr;
    SelectionManager* manager = nodeSelectionManager();
    // Without a link, a far node or a manager, the selection stays default-made, with no masks and
    // mode none, and so falls into the "All" case below.
    if (far && far->node() && manager)
        selection = manager->retrieveComponentSelection(far->node(), Component(0));
    mask->initializeParameter(selection);
    // The mode is set after initializeParameter, so the choice of everything is the last word on
    // the mode. The value stored next is still the empty selection; it is the parameter's mode
    // that stands for all components.
    if (selection.masks.empty() || selection.maskMode == GraphicMask::NoneMask)
        mask->setMaskMode(MaskParameter::All);
    setParameterValue(MaskParameterId, maskVariant(selection));
    // Filing the selection under this node as well lets a node connected behind it find it through
    // the same lookup, even before this node has been evaluated.
    storeSelection(this, selection);
}

NodeCache* MaskedVirudiModifierNode::createCache(NodeCache* parent)
{
    // evaluate fetches its state through preparedState, and this cache type is what carries that
    // state. When no state is found, effectiveMask selects nothing.
    return new PreparedNodeCache(this, parent);
}

std::shared_ptr<PreparedMaskState> MaskedVirudiModifierNode::makePrepared(NodeCache* cache) const
{
    Q_UNUSED(cache)
    return std::make_shared<PreparedMaskState>();
}

std::shared_ptr<const PreparedState> MaskedVirudiModifierNode::prepareEvaluation(NodeCache* cache) const
{
    std::shared_ptr<PreparedMaskState> state = makePrepared(cache);
    // An override of makePrepared may return null. evaluate then works with an empty mask unless
    // the mask port is linked. A derived state gets its mask filled in here, so the override need
    // not do it.
    if (state)
        state->mask = copyMaskParameter(maskParameter());
    return state;
}

void MaskedVirudiModifierNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    if (!cache)
        return;
    Graphic* copy = copyOfInput(cache);
    GraphicMask input = maskValue(cache, MaskParameterId);
    // The mask has two sources. A linked one arrives as a finished value and goes to
    // fileConnectedMask, so the parameter's mode, inversion and custom mask play no part. An
    // unlinked one is worked out by effectiveMask from the settings copied in prepareEvaluation.
    if (parameterPortConnected(cache, MaskParameterId)) {
        fileConnectedMask(input, *copy);
    } else {
        const auto state = preparedState<PreparedMaskState>(cache, this);
        input = effectiveMask(state.get(), input, copy);
    }
    // The cached parameter value is replaced by the resolved mask before the hook runs, so the
    // cache and the hook's input agree.
    cache->setValue(MaskParameterId, maskVariant(input));
    // The output starts as the input, so a hook that leaves it alone passes the same selection on.
    // The same holds when the cache is no scene cache and the hook is skipped.
    GraphicMask output = input;
    if (auto* scene = dynamic_cast<SceneNodeCache*>(cache))
        evaluateGraphic(copy, scene, input, output, context);
    cache->setValue(OutputMaskValue, maskVariant(output));
    copy->setActiveSelection(output);
    cache->setData(OutputPort, copy, true, 0);
}

void MaskedVirudiModifierNode::cleanUp(NodeCache* cache) const
{
    SceneNode::cleanUp(cache);
    // OutputMaskValue is present only once evaluate has got as far as writing it. Without this
    // test, an unevaluated node would overwrite its stored selection with an empty one.
    if (cache && cache->hasValue(OutputMaskValue))
        storeSelection(this, maskValue(cache, OutputMaskValue));
}

void MaskedVirudiModifierNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    Q_UNUSED(cache)
    Q_UNUSED(layout)
}

// ---- VirudiMaskGeneratorNode ----

VirudiMaskGeneratorNode::VirudiMaskGeneratorNode(const QByteArray& type, int attributes)
    : SceneNode(type, attributes | VectorInput)
{
}

void VirudiMaskGeneratorNode::init()
{
    SceneNode::init();
    // The parameter holds the mask that this node produces, written by evaluate, so it masks no
    // input port.
    addParameter(new MaskParameter(MaskParameterId, kNoMaskedPort, PointComponent, 0x82));
    addParameter(new BoolParameter(InvertParameter, false, 0x82, 1, DataBool));
    addParameter(new StringParameter(NameParameter, QString(), 0x82));
    addDataPort(portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
}

QVariant VirudiMaskGeneratorNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case MaskParameterId: return translate(2);
        case InvertParameter: return QStringLiteral("Invert");
        case NameParameter: return QStringLiteral("Name");
        default: break;
        }
    }
    return SceneNode::parameterData(id, role);
}

void VirudiMaskGeneratorNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    if (!cache)
        return;
    Graphic* copy = copyOfInput(cache);
    GraphicMask mask;
    evaluateGraphic(copy, cache, mask, context);
    // Over the graphic's own component count: a fixed bound would select
    // indices the graphic lacks, or lose those past it.
    if (cache->boolValue(InvertParameter))
        invertOverGraphics(mask, *copy);
    // The value is stored before the name is set, so the cached mask does not carry the name. The
    // mask added to the graphic and the active selection do.
    cache->setValue(MaskParameterId, maskVariant(mask));
    const QString name = cache->stringValue(NameParameter);
    // Without a name the mask is not added to the graphic's own list of masks and travels only as
    // the cached value and the active selection.
    if (!name.isEmpty()) {
        mask.name = name.toStdString();
        copy->addMask(mask);
    }
    copy->setActiveSelection(mask);
    cache->setData(OutputPort, copy, true, 0);
}

void VirudiMaskGeneratorNode::cleanUp(NodeCache* cache) const
{
    SceneNode::cleanUp(cache);
    if (const auto* out = cache ? static_cast<const Graphic*>(cache->defaultOutputData()) : nullptr)
        storeSelection(this, out->activeSelection());
}

// ---- VirudiMaskModifierNode ----

VirudiMaskModifierNode::VirudiMaskModifierNode(const QByteArray& type, int attributes)
    : SceneNode(type, attributes | VectorInput)
{
}

void VirudiMaskModifierNode::init()
{
    SceneNode::init();
    // There are two mask parameters: MaskParameterId is what the node starts from, and
    // OutputMaskParameter receives the result in evaluate.
    addParameter(new MaskParameter(OutputMaskParameter, kNoMaskedPort, PointComponent, 0x82));
    addParameter(new BoolParameter(InvertParameter, false, 0x82, 1, DataBool));
    addParameter(new MaskParameter(MaskParameterId, kNoMaskedPort, PointComponent, 0x82));
    addDataPort(portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
}

QVariant VirudiMaskModifierNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case MaskParameterId: return translate(2);
        case OutputMaskParameter: return QStringLiteral("Output Mask");
        case InvertParameter: return QStringLiteral("Invert");
        default: break;
        }
    }
    return SceneNode::parameterData(id, role);
}

NodeCache* VirudiMaskModifierNode::createCache(NodeCache* parent)
{
    return new PreparedNodeCache(this, parent);
}

std::shared_ptr<const PreparedState> VirudiMaskModifierNode::prepareEvaluation(NodeCache* cache) const
{
    Q_UNUSED(cache)
    auto state = std::make_shared<PreparedMaskState>();
    // Only the incoming mask's settings are copied. The output mask is a result of the evaluation
    // and has no settings that it depends on.
    state->mask = copyMaskParameter(dynamic_cast<MaskParameter*>(parameter(MaskParameterId)));
    return state;
}

void VirudiMaskModifierNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    if (!cache)
        return;
    Graphic* copy = copyOfInput(cache);
    const auto state = preparedState<PreparedMaskState>(cache, this);
    GraphicMask mask = effectiveMask(state.get(), maskValue(cache, MaskParameterId), copy);
    evaluateGraphic(copy, cache, mask, context);
    // Inversion follows the hook, and the order shows in the result. If a hook grows point 3 of 10
    // to points 2 to 4, inverting afterwards leaves the other seven; inverting first and then
    // growing would select all ten.
    if (cache->boolValue(InvertParameter))
        invertOverGraphics(mask, *copy);
    // The result goes to its own id, so the mask the node was given stays readable under
    // MaskParameterId and is not transformed a second time.
    cache->setValue(OutputMaskParameter, maskVariant(mask));
    copy->setActiveSelection(mask);
    cache->setData(OutputPort, copy, true, 0);
}

void VirudiMaskModifierNode::cleanUp(NodeCache* cache) const
{
    SceneNode::cleanUp(cache);
    if (const auto* out = cache ? static_cast<const Graphic*>(cache->defaultOutputData()) : nullptr)
        storeSelection(this, out->activeSelection());
}

std::vector<TouchedGraphic> graphicsTouched(const GraphicMask& mask, Graphic& root)
{
    std::vector<TouchedGraphic> out;
    if (mask.filled) {
        for (const GraphicHierarchyIterator::Entry& e : GraphicHierarchyIterator(root))
            out.push_back({e.graphic, nullptr});
        return out;
    }
    for (const ComponentMask& entry : mask.masks) {
        Graphic* graphic = nullptr;
        // An unknown graphic ends the walk and is not skipped: with entries for A, a missing
        // graphic and B, only A is returned. An entry without blocks is merely passed over.
        if (!root.graphicForGraphicId(entry.graphicId, &graphic) || !graphic)
            break;
        if (entry.blocks.empty())
            continue;
        // The result points into mask.masks, so the caller must keep the mask alive and its list
        // unchanged while using it.
        out.push_back({graphic, &entry});
    }
    return out;
}

QStringList translatedOptions(const QByteArray& key, const QStringList& fallback)
{
    const QStringList list = translateStringList(key);
    // Options are bound by position, so a short list would leave some choices without a label.
    // Against three fallback labels, a list of two is rejected as a whole and a list of four is
    // returned in full.
    return list.size() >= fallback.size() ? list : fallback;
}

Port* portWithEmptyData(DataType type, unsigned int id, const QString& name, PortDirection direction, int attributes)
{
    // A clone makes the empty value it carries and owns it.
    const Port made(nullptr, type, id, name, direction, attributes);
    return made.clone();
}

} // namespace krel
