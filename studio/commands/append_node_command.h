#pragma once
// The command that appends a new node of a kind to the current selection.
// Scaffolding: the command carries what it was made with; appending
// through a graph builder comes with graph editing.

#include "studio/commands/command.h"

namespace krel {

class AppendNodeCommand : public Command
{
    Q_OBJECT
public:
    AppendNodeCommand(CommandContainer* container, const QByteArray& id, const QByteArray& nodeType,
                      EnableMode mode, int components)
        : Command(container, id, mode, nullptr), m_nodeType(nodeType), m_components(components)
    {
    }

    QByteArray nodeType() const { return m_nodeType; }
    int components() const { return m_components; }

private:
    QByteArray m_nodeType;
    int m_components;
};

} // namespace krel
