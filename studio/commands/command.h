#pragma once
// A command registered by id. Scaffolding: the id, the action and the base
// execution exist; contexts and enabling come with the command manager.

#include <QAction>
#include <QByteArray>
#include <QObject>

namespace krel {

class CommandContainer;

class Command : public QObject
{
    Q_OBJECT
public:
    // When the command manager enables the command.
    enum EnableMode {
        Always = 0,
        ProjectOpen = 1,
        GraphActive = 2,
        NodeSelection = 3,
        SceneNodeSelection = 4,
        VirudiSelection = 5,
        ComponentSelection = 6,
        RasterOrVirudiSelection = 7,
        LayerSelection = 8,
        SelfManaged = 9,
    };

    Command(CommandContainer* container, const QByteArray& id, EnableMode mode,
            QObject* parent = nullptr)
        : QObject(parent), m_container(container), m_id(id), m_mode(mode), m_action(new QAction(this))
    {
        connect(m_action, &QAction::triggered, this, &Command::actionCalled);
    }

    QByteArray id() const { return m_id; }
    QAction* action() const { return m_action; }
    CommandContainer* container() const { return m_container; }
    EnableMode enableMode() const { return m_mode; }
    virtual int execute() { return 2; }

public slots:
    // Scaffolding: runs the command; the hand-over of the shortcut to the
    // active panel comes with the command manager.
    void actionCalled() { execute(); }

private:
    CommandContainer* m_container;
    QByteArray m_id;
    EnableMode m_mode;
    QAction* m_action;
};

} // namespace krel
