/*
 * Turns a typed list of indices and ranges into a selection of components in a vector graphic.
 * evaluateGraphic sets the component kind on the mask, then walks the graphic's hierarchy and
 * calls fillMask with the same pattern for each graphic it meets. fillMask does the parsing and
 * skips tokens it can't read, so one bad token does not spoil the rest. Parameters are added in
 * init rather than addOwnParameters.
 */
#include "plugins/calc/nodes/mask_pattern_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/string_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"

#include <QStringList>
#include <QVector>

#include <algorithm>

namespace krel {
namespace calc {

const QByteArray MaskPatternNode::IdType = QByteArrayLiteral("krel.plugin.param.node.mask_pattern");

const ParameterRow MaskPatternNodeRows[] = {
    {MaskPatternNode::PatternParameter, plain("Pattern"), 0, 0},
    {MaskPatternNode::ComponentTypeParameter, plain("Component Type"), 0, 0},
};

MaskPatternNode::MaskPatternNode() : WithParameterRows(MaskPatternNodeRows, IdType, 0) {}

NodeInformation MaskPatternNode::info()
{
    // The lambda builds a new node on each call, so info itself creates none.
    return calc::nodeInfo(IdType, [] { return new MaskPatternNode(); },
                          {NodeInformation::NodeCategoryIds::Virudi, NodeInformation::NodeCategoryIds::Mask},
                          NodeInformation::CreateNodeMenus | NodeInformation::MaskMenu);
}

void MaskPatternNode::init()
{
    // The base class sets itself up first, and this node's two parameters are added on top.
    VirudiMaskGeneratorNode::init();
    // The labels are the kinds' own words, not translated.
    const QStringList labels = {QStringLiteral("Point"), QStringLiteral("Span"), QStringLiteral("Segment"),
                                QStringLiteral("Path"), QStringLiteral("Graphic")};
    // The labels stand in the order of the cases in componentForIndex, which receives the chosen
    // index; a label added or moved here needs the same change there.
    addParameter(new OptionParameter(ComponentTypeParameter, labels, 0, calc::kDirty));
    addParameter(new StringParameter(PatternParameter, QString(), calc::kDirty));
}

void MaskPatternNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // Calling the base class first puts its part of the layout ahead of this node's group.
    VirudiMaskGeneratorNode::layoutParameters(cache, layout);
    calc::addParameterGroup(this, cache, layout, {ComponentTypeParameter, PatternParameter});
}

Component MaskPatternNode::componentForIndex(int index)
{
    switch (index) {
    case 0: return PointComponent;
    case 1: return SpanComponent;
    case 2: return SegmentComponent;
    case 3: return PathComponent;
    case 4: return GraphicComponent;
    default: return Component(0);
    }
}

void MaskPatternNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                                      const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!graphic || !cache)
        return;
    // One component kind holds for the whole mask, so it is set once, ahead of the loop over the
    // graphics.
    mask.component = componentForIndex(cache->integerValue(ComponentTypeParameter));
    const QString pattern = cache->stringValue(PatternParameter);
    for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(graphic))
        fillMask(mask.maskForGraphic(*entry.graphic), mask.componentCount(*entry.graphic), pattern);
}

void MaskPatternNode::fillMask(ComponentMask& mask, std::uint32_t count, const QString& pattern) const
{
    Q_UNUSED(count)
    const auto readIndex = [](const QString& text, int* out) {
        // toInt reports failure through ok for empty text, for letters and for numbers too large
        // for an int. Negative numbers are refused as well, since callers cast the result to
        // unsigned.
        bool ok = false;
        *out = text.toInt(&ok, 10);
        return ok && *out >= 0;
    };
    // Ranges stay ranges: no token costs memory or time per index it names.
    const QVector<QStringRef> tokens = pattern.splitRef(QLatin1Char(' '), Qt::KeepEmptyParts);
    // Empty parts are kept, so two spaces in a row give an empty token, which readIndex then
    // rejects. An empty pattern selects nothing for the same reason.
    for (const QStringRef& token : tokens) {
        if (!token.contains(QLatin1Char('-'))) {
            int index = 0;
            if (readIndex(token.toString(), &index))
                mask.setIndex(unsigned(index), true);
            continue;
        }
        // A token with a dash must split into exactly two parts. "1-2-3" gives three and is
        // skipped; "-3" gives an empty part and "3", and fails in readIndex.
        const QVector<QStringRef> parts = token.split(QLatin1Char('-'), Qt::KeepEmptyParts);
        if (parts.size() != 2)
            continue;
        int a = 0;
        int b = 0;
        // Both ends must be readable before anything is set. min and max put them in order, so
        // "9-5" calls setRange with 5 and 9, just as "5-9" does.
        if (readIndex(parts[0].toString(), &a) && readIndex(parts[1].toString(), &b))
            mask.setRange(unsigned(std::min(a, b)), unsigned(std::max(a, b)), true);
    }
}

} // namespace calc
} // namespace krel
