/*
 * Runs a picking from its start to its single end. The constructor fills in what the caller had
 * pre-selected and connects the signals; each node-selection change then goes through takeNodes
 * into the current step, and stepComplete moves on until complete hands the steps over. complete
 * and cancel can pass to each other, depending on the current step's OptionalStep flag, and the
 * shared finished flag lets just one ending run. Both end in deleteLater, and the destructor
 * brings the earlier tool back.
 */
#include "studio/viewport/picking_session.h"
#include "studio/core/core.h"

#include "studio/core/logging.h"
#include "studio/core/project_events.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/project.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/tools/layer_selection_tool.h"
#include "studio/tools/tool_manager.h"

#include <QDebug>
#include <QPointer>

namespace krel {

struct PickingSession::Impl
{
    CompletionCallback completion;
    CancelHandler cancelHandler;
    Filter filter;
    QString text;
    QVector<SelectionStep> steps;
    int currentStep = 0;
    QByteArray previousToolId;
    QPointer<LayerSelectionTool> pickingTool;
    // Completed or cancelled: waiting for the deferred deletion, deaf to
    // everything that could finish it a second time.
    bool finished = false;
    // The user activated another tool: it stays active.
    bool userChoseTool = false;
};

namespace {

ToolManager* pickingToolManager()
{
    return core::tools();
}

} // namespace

// The completion callback can run in here, before the caller has the new pointer, when the given
// steps leave nothing to pick. No filter is set yet at this point, so pre-filled nodes of the
// later steps are tested for data type and duplicates only.
PickingSession::PickingSession(const QVector<SelectionStep>& steps, CompletionCallback completion, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->completion = std::move(completion);
    ToolManager* tools = pickingToolManager();
    // Read before activateTool below replaces the current tool.
    if (tools && tools->currentTool())
        d->previousToolId = tools->currentTool()->id();
    d->steps = steps;
    // Nodes in the first step are taken as given, without the checks of takeNodes.
    if (!d->steps.isEmpty() && !d->steps[0].nodes.isEmpty())
        d->currentStep = 1;
    for (int i = 1; i < d->steps.size() && !d->finished; ++i) {
        const QList<Node*> prefilled = d->steps[i].nodes;
        // Cleared first because takeNodes refuses a node that some step already holds; left in
        // place, each pre-filled node would count as its own duplicate.
        d->steps[i].nodes.clear();
        takeNodes(i, prefilled);
        if (d->steps[i].nodes.isEmpty())
            break;
        // With two steps, both pre-filled, currentStep starts at 1 and becomes 2 here, which
        // completes the picking and ends the loop through finished.
        stepComplete();
    }
    if (d->finished)
        return;
    // Every step is already filled (a single pre-filled step, or none):
    // nothing is left to pick, and nothing else would ever complete.
    if (d->currentStep >= d->steps.size()) {
        complete();
        return;
    }
    if (!tools)
        return;

    tools->activateTool(LayerSelectionTool::ToolId);
    // Null if the activation left some other tool current, so each use of pickingTool tests it.
    d->pickingTool = qobject_cast<LayerSelectionTool*>(tools->currentTool());
    setText(d->steps[d->currentStep].text);
    if (GraphSessionManager* sessions = core::sessions())
        connect(sessions, &GraphSessionManager::activeGraphChanged, this, &PickingSession::activeGraphChanged);
    if (SelectionManager* selection = core::selection())
        connect(selection, &SelectionManager::nodeSelectionChanged, this, &PickingSession::nodeSelectionChanged);
    // Connected after activateTool, so that the session's own activation does not arrive as the
    // user's choice and cancel it.
    connect(tools, &ToolManager::toolActivated, this, &PickingSession::toolActivated);
    if (ProjectEvents* events = ProjectEvents::current())
        connect(events, &ProjectEvents::projectWillClose, this, &PickingSession::cancel);
    if (d->pickingTool) {
        connect(d->pickingTool, &LayerSelectionTool::cancelSelection, this, &PickingSession::cancel);
        connect(d->pickingTool, &LayerSelectionTool::commitSelection, this, &PickingSession::stepComplete);
    }
}

PickingSession::~PickingSession()
{
    ToolManager* tools = pickingToolManager();
    // Cut before the old tool comes back: its activation would otherwise reach toolActivated and
    // could cancel a session that is deleted before it ended.
    if (tools)
        disconnect(tools, &ToolManager::toolActivated, this, &PickingSession::toolActivated);
    if (d->pickingTool)
        d->pickingTool->clearFeedback();
    if (tools && !d->previousToolId.isNull() && !d->userChoseTool)
        tools->activateTool(d->previousToolId);
}

void PickingSession::addSelectionStep(DataType dataType, const QString& text, unsigned int portIndex, int flags)
{
    SelectionStep step;
    step.dataType = dataType;
    step.text = text;
    step.portIndex = portIndex;
    step.flags = flags;
    d->steps.append(step);
}

// Steps added later queue behind those given at construction. That list needs a step still to
// fill, or the picking has already completed by now.
void PickingSession::addSelectionStep(const SelectionStep& step) { d->steps.append(step); }
void PickingSession::setFilter(Filter filter) { d->filter = std::move(filter); }
void PickingSession::setCancelHandler(CancelHandler handler) { d->cancelHandler = std::move(handler); }

void PickingSession::setText(const QString& text)
{
    d->text = text;
    if (d->pickingTool)
        d->pickingTool->setFeedback(text);
}

QVector<PickingSession::SelectionStep> PickingSession::steps() const { return d->steps; }
int PickingSession::currentStep() const { return d->currentStep; }
Tool* PickingSession::pickingTool() const { return d->pickingTool; }

// Puts the fitting candidates into the step and drops the rest silently. The data type is tested
// on the render node, while the filter sees, and the step stores, the candidate itself.
void PickingSession::takeNodes(int step, const QList<Node*>& candidates)
{
    if (step < 0 || step >= d->steps.size())
        return;
    for (Node* node : candidates) {
        if (!node)
            continue;
        bool taken = false;
        // Looks through every step, the target included, so a node listed twice among the
        // candidates is still taken once.
        for (const SelectionStep& s : d->steps)
            taken = taken || s.nodes.contains(node);
        if (taken)
            continue;
        Node* render = Layer::getRenderNode(node, 0);
        if (!render || render->defaultOutputDataType() != d->steps[step].dataType)
            continue;
        if (d->filter && !d->filter(node))
            continue;
        d->steps[step].nodes.append(node);
    }
}

void PickingSession::nodeSelectionChanged(SelectionManager::SelectionData data)
{
    if (d->finished)
        return;
    takeNodes(d->currentStep, data.added);
    if (d->currentStep >= d->steps.size())
        return;
    // A pick that was refused (wrong data type, the filter) leaves the
    // step waiting: completing it empty would hand the caller too little.
    if (d->steps[d->currentStep].nodes.isEmpty())
        return;
    // A plain step ends with its first accepted change and keeps every node that fitted: if three
    // nodes are added and two fit, it holds two.
    if (!(d->steps[d->currentStep].flags & CollectStep)) {
        stepComplete();
        return;
    }
    if (d->pickingTool)
        d->pickingTool->setIsCommitEnabled(true);
}

void PickingSession::stepComplete()
{
    if (d->finished)
        return;
    if (d->pickingTool)
        d->pickingTool->setIsCommitEnabled(false);
    ++d->currentStep;
    if (d->currentStep >= d->steps.size()) {
        complete();
        return;
    }
    setText(d->steps[d->currentStep].text);
}

void PickingSession::complete()
{
    if (d->finished)
        return;
    // A required step still open turns this into a cancel. Coming from stepComplete, currentStep
    // is already past the end and the test does not apply.
    if (d->currentStep < d->steps.size() && !(d->steps[d->currentStep].flags & OptionalStep)) {
        cancel();
        return;
    }
    // Set before the callback, which may change the selection or the tool and so call back into
    // this session.
    d->finished = true;
    if (SelectionManager* selection = core::selection())
        disconnect(selection, &SelectionManager::nodeSelectionChanged, this, &PickingSession::nodeSelectionChanged);
    QVector<SelectionStep> filled;
    for (const SelectionStep& step : d->steps) {
        // Stops at the first gap, so the caller gets an unbroken run from step 0: two filled steps
        // and a cancelled optional third give two.
        if (step.nodes.isEmpty())
            break;
        filled.append(step);
    }
    if (d->completion)
        d->completion(filled);
    else
        qCWarning(lcViewport) << "A picking completed without a completion callback.";
    // Deferred, because a signal that led here may still be running through this object.
    deleteLater();
}

void PickingSession::cancel()
{
    if (d->finished)
        return;
    // complete tests the same flag the other way round, so the two cannot call each other in a
    // loop.
    if (d->currentStep < d->steps.size() && (d->steps[d->currentStep].flags & OptionalStep)) {
        complete();
        return;
    }
    d->finished = true;
    if (d->cancelHandler)
        d->cancelHandler();
    deleteLater();
}

void PickingSession::toolActivated(ToolPtr tool)
{
    if (d->finished)
        return;
    // Whatever the user chose instead stays active once the picking goes.
    d->userChoseTool = tool != nullptr;
    cancel();
}

void PickingSession::activeGraphChanged(Graph*, Graph*) { cancel(); }

} // namespace krel
