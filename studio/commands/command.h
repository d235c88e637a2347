#pragma once
// A command: one action (menu entry, toolbar button, shortcut) with an id,
// an enable mode the command manager follows, a type, a shortcut scope, a
// component mask and default arguments. Triggering the action builds a
// context and runs `execute`.
//
// The active panel and the windows are the GUI's, which sits above this
// floor: the GUI shell installs them through `installGuiHooks`. Without
// them a command runs as if no panel were active and opens no panel.
//
// Ownership: the command owns its action, also a wrapped one. GUI thread
// only.

#include <QAction>
#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace krel {

class CommandContainer;
class HelpManager;
class Panel;
class Project;
class SelectionManager;
class ToolManager;
class UndoManager;

// What a command runs with; the caller owns it for the call. The services
// a command needs are handed to it here; a null one is not there.
struct CommandContext
{
    QHash<QString, QVariant> arguments;
    Panel* panel = nullptr;
    Project* project = nullptr;
    SelectionManager* selection = nullptr;
    UndoManager* undo = nullptr;
    ToolManager* tools = nullptr;
    HelpManager* help = nullptr;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;

    // Sets the open project, the selection, undo, tools and help to the
    // application's (null without the application object).
    void takeServices();
};

class Command : public QObject
{
    Q_OBJECT
public:
    enum CommandType : int { Plain = 0, Checkable = 1, Option = 2 };
    enum CommandScope : int { ApplicationScope = 0, PanelScope = 1 };
    // When the command manager enables the command.
    enum EnableMode : int {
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

    // The GUI's side of commands. Any member may be empty.
    struct GuiHooks
    {
        std::function<Panel*()> activePanel;
        std::function<bool(Panel*, const QKeySequence&)> handleSequence;
        std::function<CommandContainer*(Panel*)> panelCommands;
        std::function<void(const QByteArray& panelId, unsigned int window)> insertPanel;
        std::function<void(const QByteArray& panelId, double width, double height)> createWindow;
    };
    static void installGuiHooks(GuiHooks hooks);
    static const GuiHooks& guiHooks();

    Command(CommandContainer* container, const QByteArray& id, EnableMode mode, QObject* parent = nullptr);
    // Wraps an action made elsewhere: a fresh UUID id, mode 9, panel scope;
    // whatever the caller connected to the action stays its trigger.
    Command(CommandContainer* container, QAction* action, QObject* parent = nullptr);
    ~Command() override;

    // Called once by the container that created the command.
    virtual void init();
    // What `execute` answers: the command acted; it stopped without
    // acting (nothing suitable selected, an argument missing, a choice
    // cancelled); or it tried and failed (a file that could not be
    // written). Acted and Stopped keep the numbers they had as plain ints.
    enum class Result : int { Stopped = 0, Failed = 1, Acted = 2 };
    // The results by their short names, as commands answer them.
    static constexpr Result Stopped = Result::Stopped;
    static constexpr Result Failed = Result::Failed;
    static constexpr Result Acted = Result::Acted;

    virtual Result execute(const CommandContext& context) const;
    virtual void changeEnabledState(bool enabled);

    CommandContainer* container() const;
    QAction* action() const;
    QByteArray id() const;
    EnableMode enableMode() const;
    CommandScope scope() const;
    CommandType type() const;
    QByteArray optionGroup() const;
    int component() const;

    void setType(CommandType type);
    // Takes effect when the command is registered with the manager.
    void setOptionGroup(const QByteArray& group);
    void setScope(CommandScope scope);
    void setComponent(int component);
    void setArguments(const QHash<QString, QVariant>& arguments);
    QHash<QString, QVariant> arguments() const;

    QKeySequence shortcut() const;
    QList<QKeySequence> shortcuts() const;
    bool isEnabled() const;
    void setIsEnabled(bool enabled);
    // Localises again: after a language or accent-colour change.
    void reloadAction();

public slots:
    void actionCalled();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
