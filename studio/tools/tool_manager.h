#pragma once
// The application's registry of tools and keeper of the active tool. Each
// registered tool has a checkable action in one exclusive group; triggering
// it makes a fresh tool and sets it current, and the previous tool is
// deleted after its parameter values are saved. The values of every tool
// outlive the run in "tool.settings" in the user's local data folder, and
// are given back to a new instance while its plug-in's version stays.
//
// Ownership: the manager owns the containers (with their actions) and the
// current tool.
//
// Threading: GUI thread only.

#include "studio/core/help_manager.h"
#include "studio/tools/tool.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVersionNumber>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QDataStream;

namespace krel {

class Project;
class ToolManager;

class ToolManager : public QObject
{
    Q_OBJECT
public:
    // Stored with a registration; every registration passes 0.
    enum ToolEnableMode { AlwaysEnabled = 0 };
    // Makes a new tool; the caller owns it.
    using ToolFactory = std::function<Tool*()>;
    using SavedValues = QHash<QByteArray, QHash<unsigned int, QVariant>>;
    using SavedVersions = QHash<QByteArray, QVersionNumber>;

    explicit ToolManager(QObject* parent = nullptr);
    // Saves the settings, then deletes the current tool, the containers
    // (with their actions) and the action group.
    ~ToolManager() override;

    // Reads "tool.settings" and follows the application's project signals.
    void init();
    void registerPluginTool(const QByteArray& id, ToolFactory factory, ToolEnableMode mode,
                            const QHash<QString, QVariant>& metadata);
    // Triggers the id's action, which makes a new instance; an unknown id
    // does nothing.
    void activateTool(const QByteArray& id);
    // Takes ownership; null clears the current tool.
    void setTool(Tool* tool);
    Tool* currentTool() const;
    QAction* actionForToolId(const QByteArray& id) const;
    void saveSettings();
    void restoreSettings();

    bool hasTool(const QByteArray& id) const;
    // Registered ids in registration order.
    QList<QByteArray> toolIds() const;
    // The version of the plug-in that registered the tool; empty for the
    // built-in tools.
    static QVersionNumber toolVersion(const QByteArray& id);
    // Where the settings live.
    static QString settingsPath();

    // The settings file's two records. The reader empties the hash it was
    // reading when the stream fails and reads no further.
    static void writeSettings(QDataStream& stream, const SavedValues& values, const SavedVersions& versions);
    static bool readSettings(QDataStream& stream, SavedValues& values, SavedVersions& versions);

    SavedValues savedValues() const;
    SavedVersions savedVersions() const;

public slots:
    void toolSetFrameColor(QColor color);
    void toolClearFrameColor();
    void projectDidOpen(krel::Project* project);
    void projectWillClose(krel::Project* project);

signals:
    void toolActivated(krel::ToolPtr tool);
    void setFrameColor(QColor color);
    void clearFrameColor();
    void hintChanged(krel::HelpHint hint);
    void feedbackChanged(QString text);

private:
    void storeValues(Tool* tool);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// One registered tool: its factory and its action.
class ToolContainer : public QObject
{
    Q_OBJECT
public:
    ToolContainer(ToolManager* manager, const QByteArray& id, ToolManager::ToolFactory factory,
                  ToolManager::ToolEnableMode mode, const QHash<QString, QVariant>& metadata);
    ~ToolContainer() override;

    QByteArray id() const { return m_id; }
    QAction* action() const { return m_action; }
    ToolManager::ToolEnableMode enableMode() const { return m_mode; }
    QHash<QString, QVariant> metadata() const { return m_metadata; }

public slots:
    // Sets a new tool from the factory current; an empty factory does
    // nothing.
    void actionTriggered();

private:
    ToolManager* m_manager;
    QByteArray m_id;
    ToolManager::ToolFactory m_factory;
    ToolManager::ToolEnableMode m_mode;
    QHash<QString, QVariant> m_metadata;
    QAction* m_action;
};

} // namespace krel
