#include "studio/commands/command_manager.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"

#include <QKeyEvent>

namespace krel {

CommandManager::CommandManager(QObject* parent)
    : QObject(parent), m_root(new CommandContainer(this, QByteArrayLiteral("root")))
{
    m_containers.append(m_root);
}

CommandContainer* CommandManager::rootContainer() const
{
    return m_root;
}

void CommandManager::addContainer(CommandContainer* container)
{
    if (container && !m_containers.contains(container))
        m_containers.append(container);
}

QKeySequence CommandManager::sequenceFromKeyEvent(const QKeyEvent* event)
{
    if (!event)
        return QKeySequence();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    QString text;
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (modifiers & Qt::MetaModifier)
        text += QStringLiteral("Meta+");
    if (event->type() == QEvent::KeyPress)
        text += QKeySequence(event->key()).toString(QKeySequence::PortableText);
    return QKeySequence(text, QKeySequence::PortableText);
}

Command* CommandManager::commandForSequence(const QKeySequence& sequence) const
{
    return m_root->commandForSequence(sequence);
}

void CommandManager::executeCommand(const QByteArray& id, const QHash<QString, QVariant>& arguments)
{
    Q_UNUSED(id)
    Q_UNUSED(arguments)
}

} // namespace krel
