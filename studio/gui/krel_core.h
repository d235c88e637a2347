#pragma once
// The application object: creates, owns and destroys every manager, runs
// the evaluation thread, prepares the user's application-data folder,
// feeds the resource files to the managers and runs the quit sequence. It is
// the top of the framework: it installs its managers and its shell services
// into `studio/core/core.h`'s table and announces projects through
// `ProjectEvents`, which is how every floor below reaches them; the open
// project is `Project::current()`, the undo manager `UndoManager::current()`
// and the registry `PluginFactory::installed()`.

#include "kernel/paint/material.h"
#include "studio/commands/command.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/message.h"
#include "studio/core/project_events.h"
#include "studio/core/resource_manager.h"
#include "studio/document/project.h"
#include "studio/parameters/graph_address.h"
#include "studio/plugins/plugin_factory.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QKeySequence>
#include <QSet>
#include <QString>
#include <QVersionNumber>

#include <functional>
#include <memory>

namespace krel {

class CacheController;
class CacheManager;
class CommandManager;
class EvaluationPool;
class FileManager;
class Graph;
class GraphSessionManager;
class GuiManager;
class HelpManager;
class IconFactory;
class Localization;
class Memory;
class Node;
class NodeCache;
class ParameterFactory;
class PluginFactory;
class Project;
class SelectionManager;
class Settings;
class ToolManager;
class UndoManager;
class UpdateChecker;

class KrelCore : public QApplication
{
    Q_OBJECT
public:
    enum QuitState { Constructed = 0, Initialised = 1, Quitting = 2 };

    KrelCore(int& argc, char** argv);
    ~KrelCore() override;

    // The application object of this process, or null when the
    // application is not a KrelCore.
    static KrelCore* instance();

    void init(const ResourceManager& resources);
    bool launchGui();
    void closeGui();

    QVersionNumber version() const;
    // The version this program writes into its records, also when no
    // application object exists.
    static QVersionNumber currentVersion();
    static QDir pluginDirectory();
    void addLicense(const QString& library, const QString& file);
    QHash<QString, QString> licenses() const;
    int quitState() const;

    // The managers only the application object hands out; the others are
    // reached through `studio/core/core.h`.
    Memory* memory() const;
    ParameterFactory* parameters() const;
    GuiManager* gui() const;
    FileManager* fileManager() const;
    ResourceManager* resources() const;
    // The active session's graph.
    Graph* graph() const;
    // The active graph when it is a scene; null otherwise.
    Graph* scene() const;
    NodeCache* cache() const;
    // The active session's address; empty when no session is active.
    GraphAddress graphAddress() const;
    EvaluationPool* evaluationPool() const;
    UpdateChecker* updateChecker() const;
    static QString appDataPath();

    static void alert(const QString& message, const QString& title);
    static bool confirm(const QString& message, const QString& title);

    // Keys and shortcuts (held keys and the keyboard override are offered
    // to every floor as `core::keyIsDown` and `core::setKeyboardOverride`).
    QSet<int> keysDown() const;
    QKeySequence activeSequence() const;
    bool keyboardOverride() const;

    // Message bus (messages are sent with `core::sendMessage`).
    // Adds a handler and answers its number, which stays its own until it is
    // removed, whatever other handlers come and go.
    int addMessageHandler(std::function<bool(Message)> handler);
    void removeMessageHandler(int number);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    bool closeProject(bool promptForSave = true, std::function<void()> after = {});
    // Closes the open project (asking to save it) and opens the project file
    // at `path`; an empty path does nothing. The project commands choose the
    // file.
    void loadProject(const QString& path = QString());
    // Reads the project file at `path` under the shell's progress dialog,
    // shown only for a long load; null when it failed, which is reported.
    // The open project is left alone.
    krel::Project* readProject(const QString& path);
    // Rebuilds and opens the project of an ended run from its scratch files
    // (ScratchManager::restoreProject) under the same progress dialog as a
    // project load. Called once the user answered the recovery question.
    bool restoreProject();
    void openProject(krel::Project* project);
    // Saves the open project to its file; a project that was never saved
    // runs the save-as command, which asks for one. Acted only when the
    // file was written; Stopped for a cancelled choice or no open project;
    // Failed for a failed write (reported to the user).
    Command::Result saveProject();
    // Saves the open project to `path`; false for an empty path, a failed
    // write or no open project.
    bool saveProjectAs(const QString& path);
    void loadFromArguments(const QStringList& arguments);

    void prepareForQuit();
    void quitApplication();
    void stateChanged(Qt::ApplicationState state);

    void resourceAdded(const krel::Resource& resource);
    void settingsChanged();
    void languageChanged();
    void selectionChanged();

signals:
    void applicationInitBegan();
    void applicationInitComplete();
    void applicationQuitBegan();
    void applicationSuspended();
    void applicationRestored();
    void guiCreated();
    void guiDestroyed();
    // Never emitted by the application object itself; material controls
    // announce edits of the default material through it.
    void materialDidUpdate(const krel::Material& material);

protected:
    bool event(QEvent* event) override;

private:
    bool keyIsDown(int key) const;
    void setKeyboardOverride(bool on);
    bool sendMessage(const Message& message);
    void setParameterToLink(Node* node, unsigned int parameterId);
    bool hasParameterToLink(Node** node, unsigned int* parameterId) const;
    void buildApplicationDataFolder();
    // Names the plug-ins the loader refused, once per start.
    void showRefusedPlugins();
    void closeNow();
    void beginQuit();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
