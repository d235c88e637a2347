#pragma once
// A named set of commands keyed by id; panels and tool bars own one each.
//
// Scaffolding (least version): stores, creates and finds commands; binding
// to the command manager's enabling and execution comes with the command
// manager.

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QObject>

class QAction;

namespace krel {

class Command;
class CommandManager;

class CommandContainer : public QObject
{
    Q_OBJECT
public:
    CommandContainer(QObject* parent, const QByteArray& name);
    ~CommandContainer() override;

    // Binds the container to the application's command manager.
    void init();
    QHash<QByteArray, Command*> commands() const;
    void addCommand(Command* command);
    Command* createCommand(const QByteArray& id);
    Command* findCommand(const QByteArray& id) const;
    QAction* actionForCommandId(const QByteArray& id) const;
    // The first command whose action carries the sequence; null for an
    // empty sequence.
    Command* commandForSequence(const QKeySequence& sequence) const;
    CommandManager* manager() const;
    QByteArray description() const;

private:
    QHash<QByteArray, Command*> m_commands;
    QByteArray m_name;
    CommandManager* m_manager = nullptr;
};

} // namespace krel
