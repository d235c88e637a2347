#pragma once
// The context menu of a block.
//
// Scaffolding (least version): an empty menu the block can run; its items
// come with the block menu's own work.
//
// Threading: GUI thread only.

#include <QMenu>

namespace krel {

class Block;

class BlockMenu : public QMenu
{
    Q_OBJECT
public:
    BlockMenu(Block* block, QWidget* parent);
    ~BlockMenu() override;

    // True once "Delete" ran: the block may be gone then.
    bool deleteTriggered() const { return m_deleteTriggered; }

private:
    Block* m_block = nullptr;
    bool m_deleteTriggered = false;
};

} // namespace krel
