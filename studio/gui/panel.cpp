#include "studio/gui/panel.h"

#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/core/krel_core.h"
#include "studio/gui/gui_manager.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace krel {

Panel::Panel(const QByteArray& id, QWidget* parent)
    : QWidget(parent), m_id(id), m_commands(new CommandContainer(this, id))
{
}

bool Panel::handleSequence(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return false;
    const int key = CommandManager::keyFromSequence(sequence);
    if (key == 0)
        return false;
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    if (!gui)
        return false;
    QKeyEvent press(QEvent::KeyPress, key, QGuiApplication::keyboardModifiers(), QString(), false, 1);
    return gui->processKeyEvent(&press);
}

} // namespace krel
