#pragma once
// The undo stacks. Scaffolding until the undo records exist.

#include <QObject>

namespace krel {

class Node;

class UndoManager : public QObject
{
    Q_OBJECT
public:
    explicit UndoManager(QObject* parent = nullptr) : QObject(parent) {}
    void init() {}
    // Parameter captures around value drags. Scaffolding: the undo records
    // come with the undo stacks.
    void startParameterCapture(Node* node) { Q_UNUSED(node) }
    void endCapture() {}
};

} // namespace krel
