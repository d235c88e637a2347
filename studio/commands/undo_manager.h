#pragma once
// The one front of the undo system. It follows the active graph (its
// current stack is the stack of the active graph's top graph), remembers
// the selection from before an edit, holds one pending capture (a record
// that takes its before state when an edit begins and its after state when
// it ends), opens and closes groups, and pushes, undoes and redoes records.
// GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/graph/undo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace krel {

class Graph;
class GraphSessionManager;
class Node;
class SelectionManager;
class Settings;
class UndoGroup;
class UndoStack;

using GraphPtr = Graph*;
using UndoPtr = Undo*;

class UndoManager : public QObject, public IEventListener
{
    Q_OBJECT
public:
    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    // Follows the sessions' active graph and the settings' undo maximum;
    // the selection manager gives the selection stored with each edit and
    // takes the one an undo walk restores. Any of them may be null.
    void init(GraphSessionManager* sessions, Settings* settings, SelectionManager* selection);

    // Takes ownership. Into the open group when there is one; else onto
    // the current stack with the stored selection.
    void push(Undo* undo);
    // Records that the nodes were created: layers first, in one group.
    void push(const QList<Node*>& nodes, const QString& name);
    void startGroup(const QString& name);
    void endGroup();
    void startCapture(Undo* undo);
    void startParameterCapture(Node* node);
    void startParameterCapture(const QList<Node*>& nodes);
    // Harmless with nothing pending.
    void endCapture();
    void cancelCapture();
    void storeSelection();

    void undo();
    void redo();
    void clear();
    void setIndex(int index);
    // −1 with no current stack.
    int index() const;
    int size() const;
    bool canUndo() const;
    bool canRedo() const;
    Undo* undoAtIndex(int index) const;
    void pop();

    UndoStack* currentStack() const;
    SelectionSet storedSelection() const;
    Undo* pendingCapture() const;
    UndoGroup* openGroup() const;

    // An empty record of the type, with its default name.
    static Undo* createUndo(Undo::UndoType type);

    // The newest undo manager that still exists, through
    // which records reach the selection they clear and restore, and node
    // streams the active graph session; null when there is none.
    static UndoManager* current();
    GraphSessionManager* sessions() const;
    SelectionManager* selectionManager() const;

    void receiveEvent(int code, void* sender, void* a, void* b) override;

signals:
    void changed();
    // Sent as an undo or redo begins, before the stack moves: an edit still
    // open (a drawing whose record is pushed when it completes) finishes
    // first, so the step taken is that edit's and not the one before it.
    void aboutToStep();
    // Sent as a new edit begins, before its record reaches the stack (a
    // push, or the first group or capture opened): an edit still open
    // finishes first, so its record comes before the new one and an undo
    // takes the newest edit away.
    void aboutToRecord();
    void graphChanged(krel::GraphPtr graph);
    void addedToStack(krel::UndoPtr undo);
    // Declared for listeners; nothing emits it.
    void removedFromStack(krel::UndoPtr undo);

public slots:
    void activeGraphChanged(krel::GraphPtr graph, krel::GraphPtr previous);
    void settingsChanged(const QByteArray& key, const QVariant& value);

private:
    // Makes this manager's record factory and selection restorer the ones
    // undo records use.
    void installHooks();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
