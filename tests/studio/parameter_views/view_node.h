#pragma once
// The node behind the parameter view tests: one parameter of every kind
// these views show, answers to the roles they read that the test sets, and
// a count of the writes asked of it. It sits in a project's edited graph
// or in a scene of a chosen unit, so the views talk to its cache.

#include "kernel/raster/raster.h"
#include "studio/document/raster_scene.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/graph/port.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/string_parameter.h"
#include "studio/widgets/widget_fixture.h"

#include <QHash>

namespace krel::test {

enum ViewParameter : unsigned int {
    IntegerId = 2,
    BoolId,
    ButtonId,
    TextId,
    WordsId,
    IconsId,
    MiddleIconId,
    PointId,
    FontId,
    DecimalId,
};

class ViewNode : public Node
{
public:
    ViewNode() : Node("krel.test.view_node", 0)
    {
        init();
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Out"), OutputDirection));
        addParameter(new IntegerParameter(IntegerId, QVariant(144.0), 0x82));
        addParameter(new BoolParameter(BoolId, false, 0x82));
        addParameter(new ButtonParameter(ButtonId, 0x82));
        auto* text = new StringParameter(TextId, QStringLiteral("abc"), 0x82);
        text->setMaxLength(8);
        addParameter(text);
        addParameter(new OptionParameter(WordsId, {QStringLiteral("Soft"), QStringLiteral("Hard")}, 0, 0x82));
        addParameter(new OptionParameter(IconsId, {QStringLiteral("krel.core.accept"), QStringLiteral("krel.core.reject")},
                                         0, 0x82));
        addParameter(new OptionParameter(
            MiddleIconId, {QStringLiteral("First"), QStringLiteral("krel.core.accept"), QStringLiteral("Third")}, 0,
            0x82));
        addParameter(new PointDParameter(PointId, point_d(144.0, 72.0), 0x82));
        addParameter(new StringParameter(FontId, QString(), 0x82));
        addParameter(new DoubleParameter(DecimalId, QVariant(1.0), 0x82));
    }
    bool setParameterValue(const unsigned int& id, const QVariant& value) override
    {
        ++writes;
        return Node::setParameterValue(id, value);
    }
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        if (roles.contains(id) && roles.value(id).contains(int(role)))
            return roles.value(id).value(int(role));
        if (role == Parameter::ReadOnlyRole && readOnly)
            return true;
        if (role == Parameter::UnitMaskRole && id < FirstUserParameter)
            return 255;
        return Node::parameterData(id, role);
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        cache->setData(0, new Raster(1, 1, Gray8, Color()), true, 0);
    }
    template <class Kind>
    Kind* kind(unsigned int id) const
    {
        return static_cast<Kind*>(parameter(id));
    }

    QHash<unsigned int, QHash<int, QVariant>> roles;
    int writes = 0;
    bool readOnly = false;
};

// The views' tests: a view node with its cache, in a plain graph or in a
// scene whose length unit is chosen.
class ViewTest : public WidgetTest
{
protected:
    // `made` replaces the plain view node (a kind with more parameters).
    void openNode(Unit sceneUnit = NoUnit, ViewNode* made = nullptr)
    {
        node = made ? made : new ViewNode();
        if (sceneUnit == NoUnit) {
            auto* outputs = new GraphOutputsNode();
            outputs->init();
            openGraph({node, outputs});
            Graph* graph = core().graph();
            ASSERT_NE(graph, nullptr);
            graph->addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Result"), OutputDirection));
            graph->connectPorts(node->defaultOutputPort(), outputs->dataInputPorts().value(0));
        } else {
            openScene(sceneUnit);
        }
        cache = cacheOf(node);
        ASSERT_NE(cache, nullptr);
        settleEvaluation();
    }

    void openScene(Unit unit)
    {
        registerValueTypes();
        auto* project = new Project(false);
        core().openProject(project);
        auto* scene = new RasterScene();
        scene->initGraph(100, 80, RGBA8);
        scene->setName(QStringLiteral("Scene"));
        scene->setUnit(unit);
        scene->insertNode(node);
        auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
        item->edit();
        project->setModifiedSinceSave(false);
    }

    QVariant stored(unsigned int id) { return node->parameterValue(id); }

    ViewNode* node = nullptr;
    NodeCache* cache = nullptr;
};

} // namespace krel::test
