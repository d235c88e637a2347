#pragma once
// Lets an operation ask the user to pick nodes in the viewport, one step
// after another, before it runs. Each step names the data type a picked
// node's render node must produce and a text telling the user what to
// pick. The picking activates the layer selection tool, shows the current
// step's text as tool feedback, takes the nodes of every node-selection
// change into the current step, and finally hands the filled steps to the
// completion callback; cancelling runs the cancel handler instead.
//
// Ownership: made with `new` by its caller; it deletes itself (later)
// once it completed or was cancelled, and on deletion gives the viewport
// back to the tool that was active before. It holds the layer selection
// tool by a guarded pointer: the tool manager deletes that tool as soon as
// another tool is activated.
//
// Threading: GUI thread only.

#include "studio/document/selection_manager.h"
#include "studio/parameters/data_type.h"
#include "studio/tools/tool.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

namespace krel {

class Graph;
class Node;

class PickingSession : public QObject
{
    Q_OBJECT
public:
    enum StepFlag : int {
        // Cancelling while this step is current completes with the steps
        // filled so far.
        OptionalStep = 0x1,
        // Selection changes add to the step until the user commits.
        CollectStep = 0x2,
        // Read by the caller only.
        CallerStep = 0x4,
    };

    struct SelectionStep
    {
        DataType dataType = DataType(0);
        QString text;
        QList<Node*> nodes;
        unsigned int portIndex = 0;
        int flags = 0;
    };

    using CompletionCallback = std::function<void(QVector<SelectionStep>)>;
    using CancelHandler = std::function<void()>;
    using Filter = std::function<bool(Node*)>;

    // Starts the picking: pre-filled steps are checked and, while a step
    // is left to fill, the layer selection tool is activated.
    PickingSession(const QVector<SelectionStep>& steps, CompletionCallback completion, QObject* parent = nullptr);
    ~PickingSession() override;

    void addSelectionStep(DataType dataType, const QString& text, unsigned int portIndex, int flags);
    void addSelectionStep(const SelectionStep& step);
    void setFilter(Filter filter);
    void setCancelHandler(CancelHandler handler);
    // Shown as the picking tool's feedback.
    void setText(const QString& text);

    QVector<SelectionStep> steps() const;
    int currentStep() const;
    Tool* pickingTool() const;

public slots:
    void cancel();
    void complete();
    void stepComplete();
    void toolActivated(krel::ToolPtr tool);
    void nodeSelectionChanged(krel::SelectionManager::SelectionData data);
    void activeGraphChanged(krel::Graph* graph, krel::Graph* previous);

private:
    void takeNodes(int step, const QList<Node*>& candidates);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
