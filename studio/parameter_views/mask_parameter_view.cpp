/*
 * Edits a mask parameter through a row of buttons: its mode, its inversion and a custom mask
 * picked in the viewport. The mode slots write to the parameter, and valueDidUpdate brings the
 * buttons back in line with it. Picking is a session that viewportSelectionToggle opens by
 * borrowing the component tool, the temporary selection and the panels. The button, the tool or
 * the selection manager can end it, and they all come together in finishPicking, which hands
 * everything back. The two menus choose an embedded mask by name or add a mask node upstream.
 */
#include "studio/parameter_views/mask_parameter_view.h"

#include "kernel/graphic/graphic.h"
#include "studio/commands/graph_builder.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/graph/selection_set.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/component_selection_tool.h"

#include <QButtonGroup>
#include <QDebug>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

namespace krel {

namespace {

QPushButton* maskViewButton(const char* icon, const char* tip, bool checkable)
{
    auto* button = new QPushButton();
    button->setIcon(createIcon(QByteArray(icon), QSize(16, 16)));
    button->setToolTip(QString::fromLatin1(tip));
    button->setCheckable(checkable);
    return button;
}

ToolManager* maskViewTools()
{
    return core::tools();
}

SelectionManager* maskViewSelection()
{
    return core::selection();
}

// Null when there is no tool manager or when some other tool is current, so it also answers
// whether the component tool is still active.
ComponentSelectionTool* maskViewComponentTool()
{
    ToolManager* tools = maskViewTools();
    return tools ? qobject_cast<ComponentSelectionTool*>(tools->currentTool()) : nullptr;
}

// The button shows the state without running its toggle slot.
void maskViewUncheck(QPushButton* button)
{
    const QSignalBlocker blocker(button);
    button->setChecked(false);
}

} // namespace

// The buttons, plus the state of a picking session, which is filled in by viewportSelectionToggle
// and taken down by finishPicking.
struct MaskParameterView::Impl
{
    QButtonGroup* group = nullptr;
    QPushButton* viewport = nullptr;
    QPushButton* all = nullptr;
    QPushButton* none = nullptr;
    QPushButton* embedded = nullptr;
    QPushButton* input = nullptr;
    QPushButton* custom = nullptr;
    QPushButton* invert = nullptr;
    QPushButton* create = nullptr;
    // The tool to bring back after picking, held by id because the tool object does not outlive
    // its replacement.
    QByteArray previousTool;
    MaskParameter* parameter = nullptr;

    // One picking at a time; its way out runs once.
    bool picking = false;
    // The cache the picking works in, kept so that commit and cancel use
    // the same one (for a layer, its render cache).
    NodeCache* working = nullptr;
    // Handles to the session's four connections, so that ending it cuts these and leaves the
    // button connections alone.
    QMetaObject::Connection toolCommit;
    QMetaObject::Connection toolCancel;
    QMetaObject::Connection selectionEnd;
    QMetaObject::Connection selectionCancel;

    // Disconnecting a handle that was never set, or was already cut, merely returns false, so this
    // can be called at any time.
    void disconnectAll()
    {
        QObject::disconnect(toolCommit);
        QObject::disconnect(toolCancel);
        QObject::disconnect(selectionEnd);
        QObject::disconnect(selectionCancel);
    }
};

MaskParameterView::MaskParameterView(AbstractParameterModel* model, MaskParameter* parameter, int flags,
                                     QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    d->group = new QButtonGroup(this);
    d->group->setExclusive(true);
    d->viewport = maskViewButton("krel.core.edit", "Select in viewport", true);
    d->all = maskViewButton("krel.core.mask.select_all", "Select All", true);
    d->none = maskViewButton("krel.core.clear", "Select None", true);
    d->embedded = maskViewButton("krel.core.mask.select_text", "Embedded Selection", true);
    d->input = maskViewButton("krel.core.mask.select_input", "Input Selection", true);
    d->custom = maskViewButton("krel.core.mask.select_custom", "Custom Selection", true);
    d->invert = maskViewButton("krel.core.invert", "Invert Selection", true);
    d->create = maskViewButton("krel.core.add", "Create Mask Node", false);
    // The five mode buttons exclude one another. Viewport and invert stay outside the group
    // because they toggle on their own.
    for (QPushButton* button : {d->all, d->custom, d->none, d->embedded, d->input})
        d->group->addButton(button);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->viewport);
    layout->addSpacing(6);
    for (QPushButton* button : {d->custom, d->input, d->all, d->none, d->embedded})
        layout->addWidget(button);
    layout->addSpacing(6);
    layout->addWidget(d->invert);
    layout->addSpacing(6);
    layout->addWidget(d->create);

    // These two listen to toggled, which setChecked also emits; code that merely shows a state
    // must therefore block their signals. The mode buttons use clicked, which comes from the user
    // and not from setChecked.
    connect(d->invert, &QPushButton::toggled, this, &MaskParameterView::invertMaskSelection);
    connect(d->viewport, &QPushButton::toggled, this, &MaskParameterView::viewportSelectionToggle);
    connect(d->create, &QPushButton::clicked, this, &MaskParameterView::openMenu);
    connect(d->all, &QPushButton::clicked, this, &MaskParameterView::selectAllPressed);
    connect(d->custom, &QPushButton::clicked, this, &MaskParameterView::selectCustomPressed);
    connect(d->input, &QPushButton::clicked, this, &MaskParameterView::selectActivePressed);
    connect(d->embedded, &QPushButton::clicked, this, &MaskParameterView::openNameMenu);
    connect(d->none, &QPushButton::clicked, this, &MaskParameterView::selectNonePressed);

    valueDidUpdate(value());
}

MaskParameterView::~MaskParameterView()
{
    // The tool, the selection and the panels must not stay taken by a view
    // that is gone.
    if (d->picking)
        finishPicking(false);
    d->disconnectAll();
}

QPushButton* MaskParameterView::viewportButton() const { return d->viewport; }
QPushButton* MaskParameterView::allButton() const { return d->all; }
QPushButton* MaskParameterView::noneButton() const { return d->none; }
QPushButton* MaskParameterView::embeddedButton() const { return d->embedded; }
QPushButton* MaskParameterView::inputButton() const { return d->input; }
QPushButton* MaskParameterView::customButton() const { return d->custom; }
QPushButton* MaskParameterView::invertButton() const { return d->invert; }
QPushButton* MaskParameterView::createButton() const { return d->create; }

bool MaskParameterView::isPicking() const
{
    return d->picking;
}

// Null for a model that is not a node cache; picking and both menus then have nothing to work on.
NodeCache* MaskParameterView::nodeCache() const
{
    return dynamic_cast<NodeCache*>(model());
}

// For a layer, the picking has to happen in the cache that renders it, so the search goes from the
// node's cache to its layer cache and on to render cache 0. If any of these is missing, the node's
// own cache is used.
NodeCache* MaskParameterView::workingCache() const
{
    NodeCache* cache = nodeCache();
    if (!cache)
        return nullptr;
    if (cache->nodeAttributes() & Node::LayerAttribute)
        if (auto* layer = dynamic_cast<LayerCache*>(cache->layerCache()))
            if (SceneNodeCache* render = layer->renderCache(0))
                return render;
    return cache;
}

void MaskParameterView::valueDidUpdate(const QVariant& value)
{
    Q_UNUSED(value)
    if (!d->parameter)
        return;
    QPushButton* checked = nullptr;
    // A mode without a button leaves checked null and the group as it was.
    switch (d->parameter->maskMode()) {
    case MaskParameter::Custom: checked = d->custom; break;
    case MaskParameter::Input: checked = d->input; break;
    case MaskParameter::None: checked = d->none; break;
    case MaskParameter::All: checked = d->all; break;
    case MaskParameter::Embedded: checked = d->embedded; break;
    }
    if (checked) {
        const QSignalBlocker blocker(checked);
        // In an exclusive group, checking one button also unchecks the one before it.
        checked->setChecked(true);
    }
    // Without the blocker, toggled would write the state just read back into the parameter through
    // invertMaskSelection.
    const QSignalBlocker blocker(d->invert);
    d->invert->setChecked(d->parameter->isInvert());
}

void MaskParameterView::metadataDidUpdate()
{
    const bool editable = !isReadOnly() && !isLocked();
    for (QPushButton* button : {d->custom, d->all, d->invert, d->viewport})
        button->setEnabled(editable);
}

// The click has already moved the check mark through the exclusive group, so just the mode is
// written. The custom, input and none slots work the same way.
void MaskParameterView::selectAllPressed()
{
    if (d->parameter)
        d->parameter->setMaskMode(MaskParameter::All);
}

void MaskParameterView::selectActivePressed()
{
    if (d->parameter)
        d->parameter->setMaskMode(MaskParameter::Input);
}

void MaskParameterView::selectCustomPressed()
{
    if (d->parameter)
        d->parameter->setMaskMode(MaskParameter::Custom);
}

void MaskParameterView::selectNonePressed()
{
    if (d->parameter)
        d->parameter->setMaskMode(MaskParameter::None);
}

void MaskParameterView::selectNamePressed()
{
    if (d->parameter)
        d->parameter->setMaskMode(MaskParameter::Embedded);
}

void MaskParameterView::clearMaskSelection()
{
    if (d->parameter)
        d->parameter->setMaskMode(MaskParameter::None);
}

void MaskParameterView::invertMaskSelection(bool invert)
{
    if (d->parameter)
        d->parameter->setIsInvert(invert);
}

// Checking the button opens a picking session and unchecking it commits one. Tools and selection
// are looked up before anything is changed, so a session that cannot start leaves no gesture open
// and no tool replaced.
void MaskParameterView::viewportSelectionToggle(bool on)
{
    NodeCache* working = workingCache();
    if (!working || !d->parameter) {
        // Nothing can be picked: the button must not claim a picking.
        maskViewUncheck(d->viewport);
        return;
    }
    if (!on) {
        // Switching the button off keeps what was picked; discarding it takes the cancel signal of
        // the tool or of the selection.
        commitTemporarySelection();
        return;
    }
    if (d->picking)
        return;
    ToolManager* tools = maskViewTools();
    SelectionManager* selection = maskViewSelection();
    if (!tools || !selection) {
        maskViewUncheck(d->viewport);
        return;
    }
    d->picking = true;
    // Held for the whole session, as workingCache() could give another answer by the time it ends.
    d->working = working;
    // Closed in finishPicking, by endGesture on commit and by cancelGesture otherwise.
    beginGesture();
    // Read before the next call, after which the current tool would be the component tool itself.
    if (Tool* current = tools->currentTool())
        d->previousTool = current->id();
    tools->activateTool(ComponentSelectionTool::ToolId);
    if (ComponentSelectionTool* tool = maskViewComponentTool()) {
        // Queued: the tool emits from its own key handling, and the way out
        // replaces (deletes) the tool.
        d->toolCommit = connect(tool, &ComponentSelectionTool::commitSelection, this,
                                &MaskParameterView::commitTemporarySelection, Qt::QueuedConnection);
        d->toolCancel = connect(tool, &ComponentSelectionTool::cancelSelection, this,
                                &MaskParameterView::cancelTemporarySelection, Qt::QueuedConnection);
        // Picking starts from the mask the parameter has now. One with no entries takes its
        // component kind from the current selection mode, so the user goes on picking the same
        // kind.
        GraphicMask mask = working->value(d->parameter->id()).value<GraphicMask>();
        if (mask.masks.empty())
            mask.component = core::selection()->selectionMode();
        Node* node = working->node();
        Port* port = node ? node->dataPort(d->parameter->portId()) : nullptr;
        if (port && port->isConnected()) {
            Port* other = port->firstConnection();
            Node* upstreamNode = other ? other->node() : nullptr;
            NodeCache* upstream = nullptr;
            if (upstreamNode) {
                // The parent of the working cache is asked first, so that the upstream cache comes
                // from the same evaluation tree; the cache manager is the fallback.
                if (NodeCache* parent = working->parentCache())
                    upstream = parent->cacheForNode(upstreamNode, false);
                if (!upstream)
                    upstream = core::cacheManager()->cacheForNode(upstreamNode, true, true);
            }
            // Only an empty upstream cache is marked dirty; one that already holds data is left as
            // it is.
            if (upstream && upstream->isEmpty()) {
                upstream->markDirty(0x80);
                qDebug() << "Mark dirty";
            } else {
                qDebug() << "No cache";
            }
            // Points the cache at the connected input for the time of the session; finishPicking
            // resets it with unsigned(-1).
            working->setSelectionDataPort(port->id());
        }
        // The set is keyed by the working cache's node, and finishPicking looks the result up
        // under that same node's id.
        selection->beginTemporarySelection(SelectionSet(node, mask));
        tool->setComponentMode(mask.component);
    }
    core::obscureAllExcept({QByteArrayLiteral("krel.panel.viewport"), QByteArrayLiteral("krel.panel.parameter-editor")});
    // Connected once the temporary selection has begun, so signals sent while it was being set up
    // cannot end this session. Unlike the tool's signals, these are not queued.
    d->selectionEnd = connect(selection, &SelectionManager::temporarySelectionDidEnd, this,
                              &MaskParameterView::commitTemporarySelection);
    d->selectionCancel = connect(selection, &SelectionManager::temporarySelectionDidCancel, this,
                                 &MaskParameterView::cancelTemporarySelection);
}

void MaskParameterView::commitTemporarySelection()
{
    // A queued tool signal posted before the disconnect is still delivered afterwards. The flag
    // makes such a late call do nothing, and the same holds for cancelling.
    if (d->picking)
        finishPicking(true);
}

void MaskParameterView::cancelTemporarySelection()
{
    if (d->picking)
        finishPicking(false);
}

// The single way out of a session, for commit, cancel and destruction. It clears the session state
// first, then settles mask and gesture, then gives back the button, the panels and the tool.
void MaskParameterView::finishPicking(bool commit)
{
    // Disconnected first: ending the temporary selection below announces
    // its end, which must not come back here.
    d->disconnectAll();
    d->picking = false;
    // Moved to a local, so the view already counts as idle while the calls below run.
    NodeCache* working = d->working;
    d->working = nullptr;
    SelectionManager* selection = maskViewSelection();
    if (working)
        working->setSelectionDataPort(unsigned(-1));
    if (commit) {
        const SelectionSet picked = selection ? selection->endTemporarySelection() : SelectionSet();
        GraphicMask mask;
        if (working) {
            // A node that is missing from the picked set leaves the mask default-constructed:
            // committing with nothing picked stores an empty custom mask.
            auto found = picked.maskHash().constFind(working->nodeUniqueId());
            if (found != picked.maskHash().constEnd())
                mask = *found;
        }
        mask.maskMode = GraphicMask::CustomMask;
        if (d->parameter && model()) {
            // The mask is stored before the mode, so whoever reacts to the switch to Custom finds
            // the new mask in place. Both writes fall inside the gesture opened at the start.
            d->parameter->setCustomMask(mask);
            d->parameter->setMaskMode(MaskParameter::Custom);
        }
        endGesture();
    } else {
        // On cancel the parameter is not written here; the gesture and the temporary selection are
        // both dropped.
        cancelGesture();
        if (selection)
            selection->cancelTemporarySelection();
    }
    maskViewUncheck(d->viewport);
    // The obscuring is given back before the previous tool returns: a tool
    // that obscures on its own takes a hold of its own, which must stay.
    core::setIsObscured(false);
    if (ToolManager* tools = maskViewTools()) {
        // Without a recorded tool there is nothing to return to, so the component tool is removed,
        // provided it is still the current one.
        if (!d->previousTool.isEmpty())
            tools->activateTool(d->previousTool);
        else if (maskViewComponentTool())
            tools->setTool(nullptr);
    }
}

// Takes the node's components from the selection manager as they stand and stores them as the
// custom mask. It opens no session and leaves the mode alone.
void MaskParameterView::commitViewportSelection()
{
    NodeCache* cache = nodeCache();
    SelectionManager* selection = maskViewSelection();
    if (!cache || !d->parameter || !selection || !cache->node())
        return;
    d->parameter->setCustomMask(selection->retrieveComponentSelection(cache->node(), d->parameter->type()));
}

// Lists the masks in the graphic on the input port, in the order the graphic gives them;
// openNameMenu relies on that order. Anything missing on the way there gives an empty list.
QStringList MaskParameterView::embeddedMaskNames() const
{
    QStringList names;
    NodeCache* cache = nodeCache();
    Node* node = cache ? cache->node() : nullptr;
    if (!node || !d->parameter)
        return names;
    unsigned int portId = d->parameter->portId();
    // unsigned(-1) means that the parameter names no port, so the node's default input is used.
    if (portId == unsigned(-1))
        portId = node->defaultInputPortId();
    Port* port = node->dataPort(portId);
    // This check is what permits the static_cast below: cache data is taken for a Graphic only on
    // a port of that type.
    if (!port || port->dataType() != DataGraphic)
        return names;
    auto* graphic = static_cast<Graphic*>(cache->data(portId, 0));
    if (!graphic)
        return names;
    for (const MaskInfo& info : graphic->maskInfo())
        names << info.name;
    return names;
}

void MaskParameterView::openNameMenu()
{
    // The button shows the mode, not a click: the menu's choice decides.
    valueDidUpdate(value());
    const QStringList names = embeddedMaskNames();
    QMenu menu(QStringLiteral("Embedded Masks"));
    for (const QString& name : names)
        menu.addAction(name);
    // A disabled entry cannot be chosen, and its index 0 would fail the size test below in any
    // case.
    if (names.isEmpty())
        menu.addAction(QStringLiteral("No Embedded Masks"))->setEnabled(false);
    QAction* chosen = menu.exec(d->embedded->mapToGlobal(QPoint(0, d->embedded->height())));
    // The actions were added in the order of names, so positions match: the second entry has index
    // 1 and gives names.at(1). Going by index also keeps two masks of the same name apart. A
    // dismissed menu gives -1.
    const int at = chosen ? menu.actions().indexOf(chosen) : -1;
    if (at < 0 || at >= names.size() || !d->parameter)
        return;
    // The name is set first, so the switch to Embedded already refers to the chosen mask.
    d->parameter->setName(names.at(at));
    d->parameter->setMaskMode(MaskParameter::Embedded);
}

// Offers the plugin nodes registered for the mask menu. Graphic in and graphic out is required
// because the chosen node is placed in the path that feeds this node's graphic input.
void MaskParameterView::openMenu()
{
    PluginFactory* plugins = PluginFactory::installed();
    if (!plugins)
        return;
    QList<NodeInformation> candidates;
    for (const NodeInformation& info : plugins->nodesWithAttributes(NodeInformation::MaskMenu))
        if (info.inputType == DataGraphic && info.outputType == DataGraphic)
            candidates.append(info);
    QMenu menu;
    for (const NodeInformation& info : qAsConst(candidates)) {
        QAction* action = menu.addAction(info.title.isEmpty() ? QString::fromUtf8(info.id) : info.title);
        action->setShortcut(QKeySequence());
        // The id travels with the action, as the visible title need not be unique and may be
        // empty.
        action->setData(info.id);
    }
    QAction* chosen = menu.exec(d->create->mapToGlobal(QPoint(0, d->create->height())));
    if (chosen)
        addMaskGenerator(chosen->data().toByteArray());
}

// Adds a node of the given type after the one now feeding the mask's port, then lets the parameter
// take its mask from the input. An unconnected port has nothing to append to, so the call ends
// without a change.
void MaskParameterView::addMaskGenerator(const QByteArray& type)
{
    NodeCache* cache = nodeCache();
    Node* node = cache ? cache->node() : nullptr;
    if (!node || !d->parameter || !node->graph())
        return;
    Port* port = node->dataPort(d->parameter->portId());
    if (!port || !port->isConnected() || !port->firstConnection() || !port->firstConnection()->node())
        return;
    {
        // The inner scope destroys the builder before the mode is changed.
        GraphBuilder builder(node->graph(), 0x73);
        builder.setAppendNode(port->firstConnection()->node());
        builder.addNode(type);
        builder.finalize();
        // When no node was added, the parameter keeps its mode instead of switching to an input
        // that carries no new mask.
        if (builder.addedNodes().isEmpty())
            return;
    }
    d->parameter->setMaskMode(MaskParameter::Input);
}

} // namespace krel
