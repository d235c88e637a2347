/*
 * Shows one variable name on a button and lets the user replace it. A click builds a menu from the
 * graphic evaluated at the parameter's input port; picking an entry or clearing goes through
 * setValue, and valueDidUpdate brings the button text and the clear button in line with the name.
 * Creating a variable goes further: it prompts for a name, adds a generator node to the graph
 * behind the node cache and stores the name in the same undo step. That last part runs in the
 * prompt's callback, so it has to check again that view and cache still belong together.
 */
#include "studio/parameter_views/variable_parameter_view.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"
#include "studio/commands/graph_builder.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/nodes/variable_generator_node.h"
#include "studio/parameters/variable_parameter.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <vector>

namespace krel {

// The attribute bit of the variable-generator kinds.
static constexpr int kVariableGeneratorAttribute = 0x10;
// The graph builder's options for a generator appended from the view.
static constexpr int kVariableGeneratorBuildOptions = 0x73;

// The buttons come to belong to the view through its layout; the parameter is a plain pointer that
// the view does not delete.
struct VariableParameterView::Impl
{
    QPushButton* name = nullptr;
    QPushButton* clear = nullptr;
    VariableParameter* parameter = nullptr;
    VariableParameterView* view = nullptr;
};

// The input port the parameter names: its own id, or the node's default
// input for the id with every bit set.
static Port* variableInputPort(NodeCache* cache, VariableParameter* parameter)
{
    Node* node = cache ? cache->node() : nullptr;
    // A null cache or parameter ends in a null port, so variablesOnOffer can pass on the result of
    // its cast unchecked.
    if (!node || !parameter)
        return nullptr;
    unsigned int portId = parameter->portId();
    if (portId == VariableParameter::DefaultInputPort)
        portId = node->defaultInputPortId();
    return node->dataPort(portId);
}

// The variables of the graphic evaluated at that port, if it carries one.
static std::vector<VariableInfo> variablesOnOffer(AbstractParameterModel* model, VariableParameter* parameter)
{
    auto* cache = dynamic_cast<NodeCache*>(model);
    Port* port = variableInputPort(cache, parameter);
    // The static_cast below has no runtime check, so this type test is what makes it valid. A port
    // of another type offers no variables.
    if (!port || port->dataType() != DataGraphic)
        return {};
    auto* graphic = static_cast<Graphic*>(cache->data(port->id(), 0, 0));
    return graphic ? graphic->variableInfo() : std::vector<VariableInfo>();
}

// Whatever is not a span, segment, path or graphic gets the point icon, so a new component shows
// as a point until it has a case here.
static QByteArray componentIconId(Component component)
{
    switch (component) {
    case SpanComponent:
        return QByteArrayLiteral("krel.plugin.tool.edit.component_modes.span");
    case SegmentComponent:
        return QByteArrayLiteral("krel.plugin.tool.edit.component_modes.segment");
    case PathComponent:
        return QByteArrayLiteral("krel.plugin.tool.edit.component_modes.path");
    case GraphicComponent:
        return QByteArrayLiteral("krel.plugin.tool.edit.component_modes.graphic");
    default:
        return QByteArrayLiteral("krel.plugin.tool.edit.component_modes.point");
    }
}

VariableParameterView::VariableParameterView(AbstractParameterModel* model, VariableParameter* parameter, int flags,
                                             QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    d->view = this;

    d->name = new QPushButton(QString(), nullptr);
    d->name->setMaximumHeight(28);
    d->name->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    d->name->setProperty("styleClass", QStringLiteral("parameterField"));
    d->name->setStyleSheet(QStringLiteral("padding-left: 6px;"));
    d->name->setText(QStringLiteral("Empty"));

    d->clear = new QPushButton(createIcon("krel.core.parameter.bool", QSize()), QString(), nullptr);
    d->clear->setMaximumHeight(28);
    d->clear->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(d->name);
    row->addWidget(d->clear);
    // Installing the layout makes the view the parent of both buttons, so Qt deletes them with it;
    // until here they have no owner.
    setLayout(row);

    // Sets the enabled state of both buttons, so it can only be called once they exist.
    metadataDidUpdate();
    setProperty("styleClass", QStringLiteral("parameterField"));
    const QString current = value().toString();
    d->clear->setVisible(!current.isEmpty());
    if (!current.isEmpty())
        d->name->setText(current);
    setMaximumHeight(28);

    connect(d->name, &QPushButton::clicked, this, &VariableParameterView::openMenu);
    connect(d->clear, &QPushButton::clicked, this, &VariableParameterView::clearVariable);
}

VariableParameterView::~VariableParameterView() = default;

QPushButton* VariableParameterView::nameButton() const
{
    return d->name;
}

QPushButton* VariableParameterView::clearButton() const
{
    return d->clear;
}

// Only changes widgets and never writes to the model, so it cannot set off another update. A null
// value turns into an empty string and is shown like a cleared name.
void VariableParameterView::valueDidUpdate(const QVariant& value)
{
    const QString name = value.toString();
    if (!name.isEmpty()) {
        d->name->setText(name);
        d->clear->setVisible(true);
    } else {
        d->name->setText(QStringLiteral("Empty"));
        d->clear->setVisible(false);
    }
}

void VariableParameterView::metadataDidUpdate()
{
    // Being read-only or locked is enough on its own: a writable but locked parameter gives true
    // && false, and both buttons are disabled.
    const bool enabled = !isReadOnly() && !isLocked();
    d->name->setEnabled(enabled);
    d->clear->setEnabled(enabled);
}

void VariableParameterView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // Only the backdrop is painted here; the buttons are child widgets, which Qt draws over it
    // afterwards.
    painter.fillRect(rect(), QColor(90, 90, 90));
}

void VariableParameterView::clearVariable()
{
    // Clearing stores an empty string and does not remove the value; an empty name is what
    // valueDidUpdate and buildMenu take as no variable.
    setValue(QVariant(QString()));
}

// Reads the graphic, the stored name and the plugin registry at the moment of the call, so a menu
// kept for later would go stale. The connections have the view as their context: once the view is
// gone, the entries trigger nothing.
QMenu* VariableParameterView::buildMenu()
{
    auto* menu = new QMenu(nullptr);
    if (d->parameter) {
        for (const VariableInfo& info : variablesOnOffer(model(), d->parameter)) {
            // Type and component must both match: a variable of the right type on points is not
            // offered to a parameter that asks for paths.
            if (info.type != d->parameter->variableType() || info.component != d->parameter->componentType())
                continue;
            QAction* action = menu->addAction(createIcon(componentIconId(info.component), QSize()), info.name);
            action->setShortcut(QKeySequence());
            // Copied for the lambda, because info refers into a temporary list that is gone when
            // the loop ends, long before the action is triggered.
            const QString name = info.name;
            connect(action, &QAction::triggered, this, [this, name] { setValue(QVariant(name)); });
        }
    }
    if (!value().toString().isEmpty()) {
        menu->addSeparator();
        QAction* clear = menu->addAction(createIcon("krel.core.parameter.bool", QSize()), QStringLiteral("Clear"));
        clear->setShortcut(QKeySequence());
        connect(clear, &QAction::triggered, this, &VariableParameterView::clearVariable);
    }
    menu->addSeparator();
    QMenu* create = menu->addMenu(QStringLiteral("Create"));
    if (PluginFactory* registry = PluginFactory::installed()) {
        for (const NodeInformation& kind : registry->nodesWithAttributes(kVariableGeneratorAttribute)) {
            // A kind is offered only if it both takes and returns a graphic; one that makes a
            // graphic from another input is left out.
            if (kind.inputType != DataGraphic || kind.outputType != DataGraphic)
                continue;
            QAction* action = create->addAction(kind.title);
            action->setShortcut(QKeySequence());
            const QByteArray type = kind.id;
            connect(action, &QAction::triggered, this, [this, type] { addVariableGenerator(type); });
        }
    }
    menu->setMinimumWidth(width());
    return menu;
}

void VariableParameterView::openMenu()
{
    QMenu* menu = buildMenu();
    // exec returns when the menu has closed, and the chosen action's slot has run by then, so the
    // menu can be deleted next. The point (0, height()) is the view's lower left corner: a view 28
    // high opens its menu 28 pixels below its top.
    menu->exec(mapToGlobal(QPoint(0, height())));
    delete menu;
}

// Graph and stored name change only in the prompt's callback; an empty answer changes neither.
void VariableParameterView::addVariableGenerator(const QByteArray& type)
{
    auto* cache = dynamic_cast<NodeCache*>(model());
    if (!cache || !d->parameter)
        return;
    QString suggested = d->parameter->defaultValue();
    if (suggested.isEmpty())
        suggested = QStringLiteral("Unnamed");
    // The prompt is answered later: by then the view (a rebuilt panel) or
    // the cache (a deleted node) may be gone, and the answer is dropped.
    // A view whose cache announced its deletion has no model any more, so
    // a live view still bound to the same cache vouches for the cache.
    QPointer<VariableParameterView> view(this);
    core::promptText(
        QStringLiteral("Variable Name"), suggested,
        [view, cache, type](const QString& name) {
            // The order counts: the view is tested before it is used, and the raw cache pointer is
            // only compared, not followed, until a live view has confirmed it.
            if (!view || name.isEmpty() || view->model() != cache)
                return;
            VariableParameter* parameter = view->d->parameter;
            // Read while the view is known to exist, because the branch without a view below needs
            // the id.
            const unsigned int id = view->id();
            Node* node = cache->node();
            // The new node and the stored name are one undo step: the
            // builder's group stays open for the name's capture.
            UndoManager* undo = UndoManager::current();
            // Becomes true only after a builder has left its undo group open, so endGroup is not
            // called for a group that was never begun.
            bool grouped = false;
            // A node outside a graph gets no generator, yet the name is still stored below.
            if (node && node->graph()) {
                GraphBuilder builder(node->graph(), kVariableGeneratorBuildOptions | GraphBuilder::KeepUndoGroup);
                Port* port = variableInputPort(cache, parameter);
                // Only a connected input has a feeding node to append to; otherwise the builder
                // gets no append node.
                if (port && port->isConnected() && port->firstConnection())
                    builder.setAppendNode(port->firstConnection()->node());
                builder.addNode(type);
                builder.finalize();
                grouped = true;
                const QList<Node*> added = builder.addedNodes();
                // If nothing was added no variable is made, but the name is stored and the group
                // closed all the same.
                if (!added.isEmpty()) {
                    Node* generator = added.first();
                    generator->initAfterUserAdded();
                    if (auto* maker = dynamic_cast<IVirudiVariableGeneratorNode*>(generator)) {
                        // A mask that selects every component of the kind.
                        GraphicMask mask(parameter->componentType());
                        mask.fill(true);
                        // The variable gets the parameter's own component and type, the two values
                        // buildMenu filters by, so it qualifies for this view's menu.
                        maker->createVariable(mask, name, parameter->componentType(), parameter->variableType());
                    }
                }
            }
            // Selecting the new node may have rebuilt the panel that held
            // the view; the cache stays with its node.
            if (view) {
                view->setValue(QVariant(name));
            } else {
                // The same write without the view: it goes to the cache by id and brings its own
                // undo capture.
                cache->beginUndoCapture();
                cache->setParameterValue(id, QVariant(name));
                cache->endUndoCapture();
            }
            if (grouped && undo)
                undo->endGroup();
        },
        nullptr);
}

} // namespace krel
