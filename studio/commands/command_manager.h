#pragma once
// The application's registry of commands. It owns the container "root"
// (main menus, toolbars and global shortcuts) and knows every bound
// container, in which it looks commands up by id; it gives each option
// group one exclusive action group; it keeps, per enable mode 1 to 8, the
// registered commands and the state of the condition behind the mode and
// switches them when projects open and close, the active graph changes and
// the node or component selection changes; it runs commands by id and maps
// key events, key sequences and key codes onto each other.
//
// Ownership: the application object owns the manager; the manager owns the
// root container and the action groups, not the commands of other
// containers. GUI thread only.

#include "kernel/geometry/component.h"
#include "studio/commands/command.h"
#include "studio/document/selection_manager.h"

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class QAction;
class QKeyEvent;

namespace krel {

class CommandContainer;
class Graph;
class Project;

class CommandManager : public QObject
{
    Q_OBJECT
public:
    explicit CommandManager(QObject* parent = nullptr);
    ~CommandManager() override;

    // Binds the root, follows the application's managers and takes over
    // their current state.
    void init();

    CommandContainer* rootContainer() const;
    void addContainer(CommandContainer* container);
    void removeContainer(CommandContainer* container);
    void registerCommand(Command* command);
    void deregisterCommand(Command* command);
    void addCommand(Command* command);
    void addAction(QAction* action);

    // Runs the first command of the id in the bound containers, enabled or
    // not, and answers its result; Failed when no container has the id.
    Command::Result executeCommand(const QByteArray& id, const QHash<QString, QVariant>& arguments);
    QAction* actionForCommandId(const QByteArray& id) const;
    QVector<QAction*> actionsForCommandId(const QByteArray& id) const;
    // Only the root's commands are searched.
    Command* commandForSequence(const QKeySequence& sequence) const;

    static QKeySequence sequenceFromKeyEvent(const QKeyEvent* event);
    // The plain key a one-key sequence stands for; 0 when it maps to none.
    static int keyFromSequence(const QKeySequence& sequence);

public slots:
    void languageUpdated();
    void settingValueChanged(const QByteArray& key, const QVariant& value);
    void projectOpened(krel::Project* project);
    void projectClosed(krel::Project* project);
    void activeGraphChanged(krel::Graph* graph, krel::Graph* previous);
    void nodeSelectionChanged(krel::SelectionManager::SelectionData data);
    void componentSelectionChanged(krel::Component type);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
