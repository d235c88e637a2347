#pragma once
// The undo stacks. Scaffolding until the undo records exist.

#include <QObject>

namespace krel {

class UndoManager : public QObject
{
    Q_OBJECT
public:
    explicit UndoManager(QObject* parent = nullptr) : QObject(parent) {}
    void init() {}
};

} // namespace krel
