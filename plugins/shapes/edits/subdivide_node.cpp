#include "plugins/shapes/edits/subdivide_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/graphic/graphic.h"

#include <cmath>
#include <utility>
#include <vector>

namespace krel {

const QByteArray SubdivideNode::IdType = QByteArrayLiteral("krel.plugin.node.subdivide");

SubdivideNode::SubdivideNode() : MaskedVirudiModifierNode(IdType, 0) {}

NodeInformation SubdivideNode::info()
{
    return shapesNodeInfo(IdType, [] { return new SubdivideNode(); }, NodeInformation::NodeCategoryIds::Edit,
                          DataGraphic);
}

void SubdivideNode::init()
{
    MaskedVirudiModifierNode::init();
    addParameter(new OptionParameter(
        ModeParameter,
        translatedOptions(IdType + ".modes", {QStringLiteral("Count"), QStringLiteral("Maximum Length")}), ByCount,
        LayoutDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, ValueDirtyFlags));
    addParameter(DoubleParameter::createBoundedMin(MaximumLengthParameter, 10.0, 0.0, ValueDirtyFlags));
}

QVariant SubdivideNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        if (id == ModeParameter)
            return translate(CommonMode);
        if (id == CountParameter)
            return translate(CommonSubdivisions);
        if (id == MaximumLengthParameter)
            return translateString(IdType + ".maximum_length");
    }
    return MaskedVirudiModifierNode::parameterData(id, role);
}

void SubdivideNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache && layout) {
        auto* group = new ParameterViewGroup(cache, translateString(IdType));
        group->addParameter(ModeParameter);
        group->addParameter(cache->integerValue(ModeParameter) != ByCount ? MaximumLengthParameter : CountParameter);
        layout->addWidget(group);
    }
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

unsigned int SubdivideNode::cutsForLength(double length, double maximum)
{
    // Compared while still a double: a tiny maximum or a huge length would
    // give a count no integer holds, and such a span stays whole anyway.
    const double n = std::ceil(length / maximum) - 1.0;
    if (!(n >= 1.0 && n <= double(MaximumCuts)))
        return 0;
    return unsigned(n);
}

void SubdivideNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                    GraphicMask& output, const EvaluationContext&) const
{
    if (!graphic || !cache)
        return;
    output.clear();
    output.component = SpanComponent;
    const GraphicMask spans = input.converted(*graphic, SpanComponent);
    const bool byLength = cache->integerValue(ModeParameter) == ByLength;
    const double maximum = cache->doubleValue(MaximumLengthParameter);
    if (byLength && maximum == 0.0)
        return;
    const int count = cache->integerValue(CountParameter);

    std::vector<std::uint32_t> selected;
    walkSelection<SpanComponent>(
        spans, *graphic, [&selected](Graphic&, std::uint32_t i) { selected.push_back(i); },
        [&](Graphic& g) {
            // From the highest span down, so the numbers of the spans still
            // to be cut stay where they are.
            std::vector<std::pair<std::uint32_t, unsigned int>> cut;
            for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
                const std::uint32_t s = *it;
                unsigned int n = 0;
                if (byLength)
                    n = cutsForLength(g.spanAtIndex(s).length, maximum);
                else if (count >= 1 && unsigned(count) <= MaximumCuts)
                    n = unsigned(count);
                if (n == 0)
                    continue;
                Segment& segment = g.segmentForSpanIndex(s);
                const std::vector<Span> pieces = g.spanAtIndex(s).subdivide(g, n);
                segment.insertSpans(pieces);
                g.reindexSpans();
                cut.emplace_back(s, n);
            }
            selected.clear();
            g.recalculate();
            // Each cut span's pieces, numbered after all cuts: its old
            // number plus the pieces the cuts of lower spans added.
            ComponentMask& mask = output.maskForGraphicId(g.graphicId());
            std::uint64_t added = 0;
            for (auto it = cut.rbegin(); it != cut.rend(); ++it) {
                const std::uint64_t first = it->first + added;
                mask.setRange(std::uint32_t(first), std::uint32_t(first + it->second), true);
                added += it->second;
            }
        });
    graphic->rebuildBounds(true);
}

} // namespace krel
