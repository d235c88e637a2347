#include "studio/commands/command_manager.h"

#include "studio/commands/command.h"

#include <QKeyEvent>

namespace krel {

CommandManager::CommandManager(QObject* parent) : QObject(parent) {}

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
    Q_UNUSED(sequence)
    return nullptr;
}

void CommandManager::executeCommand(const QByteArray& id, const QHash<QString, QVariant>& arguments)
{
    Q_UNUSED(id)
    Q_UNUSED(arguments)
}

} // namespace krel
