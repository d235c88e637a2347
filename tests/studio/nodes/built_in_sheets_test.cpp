// The whole parameter sheet each built-in node kind builds: every group in
// the order it is added, its rows, whether it starts open, whether the
// sheet lists it among its groups and the colour of its border.

#include "node_test_support.h"

#include "studio/graph/layer.h"
#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/nodes/material_node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"

#include <gtest/gtest.h>

#include <functional>

namespace krel::test {
namespace built_in_sheets_test {

// One line per group: title, rows, open or shut now and by default,
// listed by the sheet or only held, and the border colour when one is set.
QString describe(const ParameterLayout& layout)
{
    QStringList lines;
    // The listed groups are fetched once, so each group found in the object tree below can be
    // looked up in them.
    const QList<ParameterViewGroup*> listed = layout.groups();
    // findChildren searches the whole object tree under the layout, so a group the layout owns but
    // leaves out of groups() still gets a line, marked "held".
    for (const ParameterViewGroup* group : layout.findChildren<ParameterViewGroup*>()) {
        QStringList ids;
        for (unsigned int id : group->parameterIds())
            ids.append(QString::number(id));
        // A group titled Fill with rows 5, 2 and 17 becomes "Fill[5,2,17]". An empty title leaves
        // the line starting at the bracket, and a group without rows gives "[]".
        QString line = group->title() + QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
        line += group->isExpanded() ? QStringLiteral(" open") : QStringLiteral(" shut");
        line += group->isDefaultExpanded() ? QStringLiteral(" default-open") : QStringLiteral(" default-shut");
        // The cast only matches the element type of the list; contains() compares pointers and
        // changes nothing in the group.
        line += listed.contains(const_cast<ParameterViewGroup*>(group)) ? QStringLiteral(" listed")
                                                                         : QStringLiteral(" held");
        // The colour is appended only when valid, so an expected line without one also checks that
        // the group has no border colour set.
        if (group->backgroundColor().isValid())
            line += QLatin1Char(' ') + group->backgroundColor().name();
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// The sheet buildInterface gives the node on a cache of its own; `prepare`
// sets cache values before the sheet is built.
QString sheetOf(Node* node, const std::function<void(NodeCache&)>& prepare = {})
{
    // The node is owned from the first line on and declared before its cache, so the cache is
    // deleted first and never outlives the node it was made from.
    std::unique_ptr<Node> owner(node);
    std::unique_ptr<NodeCache> cache(node->createCache(nullptr));
    // A row of the table that passes {} gives an empty std::function, which tests false here;
    // calling it would throw.
    if (prepare)
        prepare(*cache);
    QString sheet;
    {
        // The inner scope ends the layout, and the groups parented to it, before the cache it was
        // built from is destroyed. Only the finished string leaves the scope.
        ParameterLayout layout(QByteArrayLiteral("test"));
        node->buildInterface(cache.get(), &layout);
        sheet = describe(layout);
    }
    cache->destroy();
    return sheet;
}

// A layer comes from its own create() followed by init(), so it needs a factory beside the made<>
// calls. The caller takes ownership of the result.
Node* newLayer()
{
    Layer* layer = Layer::create();
    layer->init();
    return layer;
}

// One row of the table. The node is held as a factory rather than a pointer, so it is created only
// when its row runs and sheetOf can own and delete it.
struct Case
{
    const char* name;
    std::function<Node*()> make;
    std::function<void(NodeCache&)> prepare;
    // The groups in the order describe() finds them, one per line, compared as a whole: a missing,
    // extra or reordered group fails the row.
    const char* expected;
};

TEST(BuiltInSheets, EveryGroupRowAndState)
{
    // The parameter is built with id 0 but shows up as row 1000: adding it as a user parameter
    // assigns the id.
    const auto withUserParameters = [] {
        auto* node = new Node("krel.test.node", 0);
        node->init();
        node->addUserParameter(new DoubleParameter(0, QVariant(1.0), 2));
        return node;
    };
    // Several kinds appear twice, with default and with changed values, to show rows that depend
    // on a value. Setting 17 on a layer, for example, turns Advanced[13,17,26,19] into
    // Advanced[13,17,18,26,19], and the override of the raster node brings in row 5 after row 4.
    const std::vector<Case> cases = {
        {"node", withUserParameters, {}, "User Parameters[1000] shut default-open listed\nNode[1] shut default-open listed"},
        {"material", [] { return made<MaterialNode>(); }, {}, "Fill[5,2,17] shut default-open listed\nStroke[9,6,10,13,15,14,11,12] shut default-open listed\nNode[1] shut default-open listed"},
        {"material gradient", [] { return made<MaterialNode>(); },
         [](NodeCache& c) {
             // The values go into the cache and not the node, so the sheet must read them from the
             // cache. Fill type 1 swaps row 2 for 3, and stroke type 2 swaps row 6 for 8.
             c.setValue(MaterialNode::FillTypeParameter, 1);
             c.setValue(MaterialNode::StrokeTypeParameter, 2);
         },
         "Fill[5,3,17] shut default-open listed\nStroke[9,8,10,13,15,14,11,12] shut default-open listed\nNode[1] shut default-open listed"},
        {"to raster", [] { return made<VirudiToRasterNode>(); }, {}, "krel.core.node.virudi_to_raster[4,2,7,6] shut default-open listed\nNode[1] shut default-open listed"},
        {"to raster override", [] { return made<VirudiToRasterNode>(); },
         [](NodeCache& c) { c.setValue(VirudiToRasterNode::OverrideParameter, true); }, "krel.core.node.virudi_to_raster[4,5,2,7,6] shut default-open listed\nNode[1] shut default-open listed"},
        {"raster mask", [] { return made<RasterMaskGeneratorNode>(RasterMaskGeneratorNode::IdType, 0); }, {}, "[2,3] shut default-open listed\nNode[1] shut default-open listed"},
        {"instance", [] { return made<InstanceNode>(); }, {}, "krel.core.node.instance[2,4,3] shut default-open listed\nNode[1] shut default-open listed"},
        {"layer", newLayer, {}, "krel.core.layer[3,5,6,8,12,14,15,21,16] shut default-open listed\nMaterial[25,22,23,24] shut default-open listed\nAdvanced[13,17,26,19] shut default-open listed\nNode[1] shut default-open listed"},
        {"layer gamma", newLayer,
         [](NodeCache& c) { c.setValue(17, true); }, "krel.core.layer[3,5,6,8,12,14,15,21,16] shut default-open listed\nMaterial[25,22,23,24] shut default-open listed\nAdvanced[13,17,18,26,19] shut default-open listed\nNode[1] shut default-open listed"},
        {"empty raster", [] { return made<EmptyRasterNode>(); }, {}, "krel.core.node.empty_raster_node[2,3,6,4,5] shut default-open listed\nNode[1] shut default-open listed"},
        {"set material", [] { return made<SetMaterialNode>(); }, {}, "[2] shut default-open listed\nkrel.core.node.set_material[5,4] shut default-open listed\nNode[1] shut default-open listed"},
        {"transform points", [] { return made<TransformPointsNode>(); }, {}, "[2] shut default-open listed\nkrel.plugin.node.transform_points[4,5,7,8,6,9] shut default-open listed\nNode[1] shut default-open listed"},
        {"graph inputs", [] { return made<GraphInputsNode>(); }, {}, "Graph Parameters[] shut default-open listed"},
        {"graph outputs", [] { return made<GraphOutputsNode>(); }, {}, "Graph Parameters[] shut default-open listed\nNode[1] shut default-open listed"},
    };
    for (const Case& row : cases) {
        // All rows share the one expectation below, so the trace is what names the failing row.
        SCOPED_TRACE(row.name);
        const QString sheet = sheetOf(row.make(), row.prepare);
        // EXPECT lets the remaining rows run after a mismatch, and std::string makes both sheets
        // readable in the failure message.
        EXPECT_EQ(sheet.toStdString(), std::string(row.expected));
    }
}

} // namespace built_in_sheets_test
} // namespace krel::test
