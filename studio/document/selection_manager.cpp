#include "studio/document/selection_manager.h"

namespace krel {

SelectionManager::SelectionManager(QObject* parent) : QObject(parent) {}

void SelectionManager::setSelectionMode(Component component)
{
    if (component == m_selectionMode)
        return;
    m_selectionMode = component;
    emit selectionModeChanged(component);
    emit componentSelectionChanged(component);
}

void SelectionManager::setSelection(const QList<Node*>& nodes, SelectionMode mode, int options)
{
    Q_UNUSED(options)
    switch (mode) {
    case SelectionAdd:
        for (Node* node : nodes)
            if (!m_nodes.contains(node))
                m_nodes.append(node);
        break;
    case SelectionReplace:
        m_nodes = nodes;
        break;
    case SelectionRemove:
        for (Node* node : nodes)
            m_nodes.removeAll(node);
        break;
    case SelectionToggle:
        for (Node* node : nodes) {
            if (m_nodes.contains(node))
                m_nodes.removeAll(node);
            else
                m_nodes.append(node);
        }
        break;
    }
    emit nodeSelectionChanged();
    emit selectionChanged();
}

void SelectionManager::setSelection(Node* node, SelectionMode mode, int options)
{
    setSelection(QList<Node*>{node}, mode, options);
}

void SelectionManager::clearSelection()
{
    if (m_nodes.isEmpty())
        return;
    m_nodes.clear();
    emit nodeSelectionChanged();
    emit selectionChanged();
    emit selectionCleared();
}

void SelectionManager::clearComponentSelection()
{
    emit selectionChanged();
    emit componentSelectionChanged(m_selectionMode);
}

} // namespace krel
