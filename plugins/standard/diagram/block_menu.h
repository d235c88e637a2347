#pragma once
// The context menu of a block: the node's name, enabled state, deletion,
// duplication into a linked layer, appending a node, the render role and
// channels, docking permission, custom layout, parameter rows and their
// choice, disconnection and help. Every change goes through the node or a
// framework service; the block follows through its node events.
//
// The menu lives for one `exec`; after "Delete" the block and its node may
// be gone, which `deleteTriggered` tells the caller.
//
// Threading: GUI thread only.

#include <QMenu>

class QAction;

namespace krel {
class Node;
} // namespace krel

namespace krel::standard {

class Block;

class BlockMenu : public QMenu
{
    Q_OBJECT
public:
    BlockMenu(Block* block, QWidget* parent);
    ~BlockMenu() override;

    // True once "Delete" ran: the block may be gone then.
    bool deleteTriggered() const { return m_deleteTriggered; }

public slots:
    void parameterMenuSelected(QAction* action);
    void channelMenuSelected(QAction* action);
    void toggleParameterVisibility();
    void enableNode(bool enabled);
    void toggleDockable(bool allowed);
    void rename();
    void toggleRenderNode(bool on);
    void disconnectAllPorts();
    void duplicateToNull();
    void deleteNode();
    void toggleAutoLayout(bool custom);
    void showHelp();
    void appendNode(QAction* action);

private:
    void addPanelCommands(QWidget* parent);
    void addSceneItems();
    void addParametersMenu();

    Block* m_block = nullptr;
    Node* m_node = nullptr;
    bool m_deleteTriggered = false;
};

} // namespace krel::standard
