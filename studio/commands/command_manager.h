#pragma once
// Commands by id and by shortcut. Scaffolding: no command is registered
// yet; the key-sequence helper is complete.

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QKeyEvent;

namespace krel {

class Command;
class CommandContainer;

class CommandManager : public QObject
{
    Q_OBJECT
public:
    explicit CommandManager(QObject* parent = nullptr);

    void init() {}
    static QKeySequence sequenceFromKeyEvent(const QKeyEvent* event);
    // Scaffolding: the root container's command bound to the sequence.
    Command* commandForSequence(const QKeySequence& sequence) const;
    // The application's own container ("root").
    CommandContainer* rootContainer() const;
    // Scaffolding: the container is remembered; registering its commands
    // comes with the command manager.
    void addContainer(CommandContainer* container);
    void executeCommand(const QByteArray& id, const QHash<QString, QVariant>& arguments);

private:
    CommandContainer* m_root;
    QList<QPointer<CommandContainer>> m_containers;
};

} // namespace krel
