#include "studio/commands/command_manager.h"

#include "studio/commands/command.h"

#include <QKeyEvent>
#include <QVector>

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

int CommandManager::keyFromSequence(const QKeySequence& sequence)
{
    static const QVector<int> keys = [] {
        QVector<int> list{Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Insert, Qt::Key_Home,
                          Qt::Key_End,    Qt::Key_Enter,     Qt::Key_Return, 61,
                          45,             92,                123,            125,
                          59,             44,                39,             47};
        for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
            list.append(key);
        for (int key = Qt::Key_1; key <= Qt::Key_9; ++key)
            list.append(key);
        list.append(Qt::Key_0);
        for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key)
            list.append(key);
        return list;
    }();
    for (int key : keys) {
        if (sequence.matches(QKeySequence(key)) != QKeySequence::NoMatch)
            return key;
    }
    return 0;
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
