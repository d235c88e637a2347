#include "plugins/standard/diagram/block_menu.h"

namespace krel {

BlockMenu::BlockMenu(Block* block, QWidget* parent) : QMenu(parent), m_block(block) {}

BlockMenu::~BlockMenu() = default;

} // namespace krel
