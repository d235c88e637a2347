#pragma once
// The parameter editor shown as a user meets it: a project whose graph
// holds a chain of nodes with two parameter groups each, an editor panel
// that follows the selection, and helpers that wait for the sheet to be
// built.

#include "studio/widgets/widget_fixture.h"
#include "support/event_loop.h"

#include "plugins/standard/panels/material_editor_mode.h"
#include "plugins/standard/panels/node_editor_mode.h"
#include "plugins/standard/panels/parameter_editor.h"
#include "studio/core/core.h"

#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"

#include <QComboBox>
#include <QTimer>

namespace krel::test {
using namespace krel::standard;

// A node with two inputs ("In", "Side") and one output, and two parameter
// groups named after it.
class EditedNode : public Node
{
public:
    explicit EditedNode(const QString& name, int attributes = 0) : Node("krel.test.edited", attributes)
    {
        init();
        setName(name);
        addDataPort(new Port(nullptr, DataGraphic, 0u, QStringLiteral("In"), InputDirection));
        addDataPort(new Port(nullptr, DataGraphic, 1u, QStringLiteral("Side"), InputDirection));
        addDataPort(new Port(nullptr, DataGraphic, 100u, QStringLiteral("Out"), OutputDirection));
        addParameter(new DoubleParameter(10, QVariant(1.0), 2));
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override
    {
        for (const char* suffix : {" one", " two"}) {
            auto* group = new ParameterViewGroup(cache, name() + QLatin1String(suffix));
            group->addParameter(10);
            layout->addGroup(group);
        }
        Node::layoutParameters(cache, layout);
    }
};

class ParameterEditorFixture : public WidgetTest
{
protected:
    // A project whose graph holds `names` unlinked; the editor is shown.
    void openNodes(const QStringList& names)
    {
        QList<Node*> made;
        for (const QString& name : names)
            made.append(new EditedNode(name));
        nodes = made;
        openGraph(made);
        editor = show(new ParameterEditor, QSize(520, 600));
        editor->init();
    }
    bool link(Node* from, Node* to, int input = 0)
    {
        return core().graph()->connectPorts(from->dataOutputPorts().value(0), to->dataInputPorts().value(input));
    }
    void select(Node* node) { core::selection()->setSelection(node, SelectionReplace); }
    NodeEditorMode* nodeMode() const { return qobject_cast<NodeEditorMode*>(editor->currentMode()); }
    // Waits until the node mode has built its sheet for `node`.
    bool shows(Node* node)
    {
        return spinUntil([&] {
            NodeEditorMode* mode = nodeMode();
            return mode && !mode->refreshTimer()->isActive() && mode->loadCount() > 0 && mode->currentNode() == node
                   && mode->watchedCache() && mode->watchedCache()->node() == node;
        });
    }
    static QStringList groupTitles(NodeEditorMode* mode)
    {
        QStringList titles;
        if (mode && mode->parameterLayout())
            for (ParameterViewGroup* group : mode->parameterLayout()->groups())
                titles << group->groupTitle();
        return titles;
    }
    static QStringList boxItems(QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    QList<Node*> nodes;
    ParameterEditor* editor = nullptr;
};

} // namespace krel::test
