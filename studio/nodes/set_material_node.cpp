/*
 * Puts one material on the children of a graphic that the mask selects, and the fill and stroke
 * transforms on the graphic itself. The work is split in two: makePrepared looks up the library
 * material and copies it, then evaluateGraphic reads that copy from the cache and falls back to
 * the material parameter when there is none. The two static getMaterialNode functions serve
 * callers that want a node to edit: they return the given node if it already fits, or append a new
 * one behind it.
 */
#include "studio/nodes/set_material_node.h"

#include "studio/document/library_item.h"
#include "studio/document/selection_manager.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/graph.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/transform_parameter.h"
#include "studio/parameters/value_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel {

const QByteArray SetMaterialNode::IdType = QByteArrayLiteral("krel.core.node.set_material");

SetMaterialNode::SetMaterialNode() : MaskedVirudiModifierNode(IdType, VectorInput | TakesMaterial) {}

void SetMaterialNode::init()
{
    MaskedVirudiModifierNode::init();
    addParameter(new krel::MaterialParameter(MaterialParameter, Material(), 0x82));
    addParameter(new LibraryItemParameter(LibraryMaterialParameter, {MaterialItem::TypeId}, GraphAddress(), 0x82));
    addParameter(new TransformParameter(FillTransformParameter, LayerTransform(), 0x82));
    addParameter(new TransformParameter(StrokeTransformParameter, LayerTransform(), 0x82));
    // The mask is looked up only after the base's init has run. Its type is set to graphics
    // because evaluateGraphic picks whole children, not points or contours.
    if (MaskParameter* mask = maskParameter())
        mask->setType(GraphicComponent);
}

QVariant SetMaterialNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::ViewFlagsRole && id == MaterialParameter)
        return 1;
    if (role == Parameter::NameRole) {
        switch (id) {
        case MaterialParameter: return QStringLiteral("Material");
        case LibraryMaterialParameter: return QStringLiteral("Library Material");
        case FillTransformParameter: return QStringLiteral("Fill Transform");
        case StrokeTransformParameter: return QStringLiteral("Stroke Transform");
        default: break;
        }
    }
    return MaskedVirudiModifierNode::parameterData(id, role);
}

// The library material's address is not reported here; makePrepared resolves it directly.
QVector<GraphAddress> SetMaterialNode::prerequisites() const
{
    return {};
}

std::shared_ptr<PreparedMaskState> SetMaterialNode::makePrepared(NodeCache* cache) const
{
    auto state = std::make_shared<PreparedMaterial>();
    // Without a cache the parameter's stored value is used. An address that leads to no material
    // item leaves the optional empty, which evaluateGraphic reads as "use the material parameter".
    const QVariant value = cache ? cache->value(LibraryMaterialParameter) : parameterValue(LibraryMaterialParameter);
    const GraphAddress address = variantAs(value, GraphAddress());
    if (auto* item = dynamic_cast<MaterialItem*>(address.toLibraryItem()))
        if (item->type() == MaterialItem::TypeId)
            state->libraryMaterial = item->material();
    return state;
}

void SetMaterialNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                      GraphicMask& output, const EvaluationContext& context) const
{
    Q_UNUSED(output)
    Q_UNUSED(context)
    if (!graphic || !cache)
        return;
    Material material = variantAs(cache->value(MaterialParameter), Material());
    // A library material replaces the parameter's material entirely; the two are not mixed.
    const auto state = preparedState<PreparedMaterial>(cache, this);
    if (state && state->libraryMaterial)
        material = *state->libraryMaterial;
    // What a node sets is the graphic's own material, never one it takes
    // from its parent.
    material.setInherit(false);

    // The mask can arrive in another component type, so it is converted to graphics before its
    // indices are read as child positions.
    const GraphicMask graphics = input.converted(*graphic, GraphicComponent);
    for (const TouchedGraphic& touched : graphicsTouched(graphics, *graphic)) {
        Graphic& parent = *touched.graphic;
        const auto count = unsigned(parent.children.size());
        unsigned int index = 0;
        // No mask on a touched graphic means that all its children take the material.
        if (!touched.mask) {
            for (Graphic& child : parent.children)
                child.setMaterial(material);
            continue;
        }
        // Children and chosen indices are walked side by side. With four children and indices 1
        // and 3, child 0 is passed over, 1 is set, 2 is passed over and 3 is set. This needs
        // ascending indices without repeats: after 1, 1, 3 the second 1 would never match again
        // and child 3 would be missed.
        const std::vector<unsigned int> chosen = touched.mask->toVector(count);
        auto next = chosen.begin();
        for (Graphic& child : parent.children) {
            if (next == chosen.end())
                break;
            if (*next == index) {
                child.setMaterial(material);
                ++next;
            }
            ++index;
        }
    }
    // The transforms belong to the output graphic as a whole, so they are set whatever the mask
    // selects, even when it selects nothing.
    graphic->setFillTransform(variantAs(cache->value(FillTransformParameter), LayerTransform()).matrix());
    graphic->setStrokeTransform(
        variantAs(cache->value(StrokeTransformParameter), LayerTransform()).matrix());
}

SetMaterialNode* SetMaterialNode::getMaterialNode(Node* node)
{
    if (!node)
        return nullptr;
    if (auto* own = dynamic_cast<SetMaterialNode*>(node))
        return own;
    if (node->defaultOutputDataType() != DataGraphic)
        return nullptr;
    // The append service is a replaceable callback. If it is not installed, or returns another
    // kind of node, the result is null and callers must check for it.
    const auto& append = Node::services().appendNode;
    auto* added = append ? dynamic_cast<SetMaterialNode*>(append(IdType, node)) : nullptr;
    // The new node joins the selection only if the node before it was selected. Without a
    // selection manager its flag is set directly.
    if (added && node->isSelected()) {
        if (SelectionManager* manager = nodeSelectionManager())
            manager->setSelection(static_cast<Node*>(added), SelectionAdd);
        else
            added->setIsSelected(true);
    }
    return added;
}

SetMaterialNode* SetMaterialNode::getMaterialNode(NodeCache* cache)
{
    Node* node = cache ? cache->node() : nullptr;
    if (!node)
        return nullptr;
    // An existing set-material node is returned before anything is written, so the material
    // already chosen on it is kept.
    if (auto* own = dynamic_cast<SetMaterialNode*>(node))
        return own;
    SetMaterialNode* added = getMaterialNode(node);
    // Past the cast above, a non-null result comes from the append. Giving it the output's current
    // material means that adding the node does not by itself replace that material with the
    // default one.
    if (added && cache->defaultOutputDataType() == DataGraphic)
        if (const auto* out = static_cast<const Graphic*>(cache->defaultOutputData()))
            added->setParameterValue(MaterialParameter, QVariant::fromValue(out->material));
    return added;
}

} // namespace krel
