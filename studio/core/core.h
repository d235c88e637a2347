#pragma once
// The application-wide services every floor of the framework may use:
// settings, translations and icons; the managers the application object
// makes (selection, tools, help, commands, graph sessions, caches); and what
// the shell does for the floors below it (held keys, the message bus, the
// parameter waiting to be linked, obscuring panels, the text prompt). The
// application object installs the services it makes; before that (tools,
// tests) a setting reads as its fallback, an id translates to itself, an
// icon is empty, a manager is null and a shell request does nothing.
// This table is the one route to these services: lower floors never reach
// the application object itself.

#include "studio/core/localization.h"
#include "studio/core/message.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QWidget;

namespace krel {

class CacheController;
class CacheManager;
class CommandManager;
class GraphSessionManager;
class HelpManager;
struct HelpHint;
class IconFactory;
class Node;
class SelectionManager;
class Settings;
class ToolManager;

namespace core {

// The services are read through the given slots, so a service the owner
// deletes and clears is gone for the functions below at once. Null slots
// uninstall. The owner keeps the services.
void installServices(Settings* const* settings, Localization* const* localization,
                     IconFactory* const* icons);

QString languageCode();
Settings* settings();
Localization* localization();
IconFactory* icons();
// The user's application-data folder (the platform's local data location).
QString appDataPath();

// The managers the application object makes, read through its slots as the
// services above are: a manager the owner deletes and clears is gone here at
// once. A default table uninstalls.
struct Managers {
    SelectionManager* const* selection = nullptr;
    ToolManager* const* tools = nullptr;
    HelpManager* const* help = nullptr;
    CommandManager* const* commands = nullptr;
    GraphSessionManager* const* sessions = nullptr;
    CacheManager* const* cacheManager = nullptr;
    CacheController* const* controller = nullptr;
};
void installManagers(const Managers& managers);

SelectionManager* selection();
ToolManager* tools();
HelpManager* help();
CommandManager* commands();
GraphSessionManager* sessions();
CacheManager* cacheManager();
CacheController* controller();

// The help panel's hint; nothing happens without the help manager.
void showHint(const HelpHint& hint);
void clearHint();

// What the application object does for the floors below it. A missing
// entry does nothing and answers false. A default table uninstalls.
struct Shell {
    std::function<bool(int key)> keyIsDown;
    // Fields switch it while they have the focus, so that typed keys are
    // not taken for shortcuts.
    std::function<void(bool on)> setKeyboardOverride;
    std::function<bool(const Message& message)> sendMessage;
    std::function<void(Node* node, unsigned int parameterId)> setParameterToLink;
    std::function<bool(Node** node, unsigned int* parameterId)> hasParameterToLink;
    // The GUI's obscuring of panels while a tool waits for a pick.
    std::function<void(const QList<QByteArray>& panelIds)> obscureAllExcept;
    std::function<void(bool obscured)> setIsObscured;
};
void installShell(Shell shell);

bool keyIsDown(int key);
void setKeyboardOverride(bool on);
bool sendMessage(const Message& message);
void setParameterToLink(Node* node, unsigned int parameterId);
bool hasParameterToLink(Node** node, unsigned int* parameterId);
void obscureAllExcept(const QList<QByteArray>& panelIds);
void setIsObscured(bool obscured);

// The shell's non-modal text prompt: shows the question and returns at
// once; the callback receives the text. The GUI installs it when the
// library loads; without it nothing is asked.
using TextPrompt = void (*)(const QString& title, const QString& text, std::function<void(QString)> callback,
                            QWidget* parent);
void installTextPrompt(TextPrompt prompt);
void promptText(const QString& title, const QString& text, std::function<void(QString)> callback,
                QWidget* parent);

} // namespace core

QVariant applicationSetting(const QByteArray& key, const QVariant& fallback = QVariant());
void setApplicationSetting(const QByteArray& key, const QVariant& value);
QString translateString(const QByteArray& id);
QString translate(Translation index);
QStringList translateStringList(const QByteArray& id);
QIcon createIcon(const QByteArray& id, const QSize& size);
QPixmap createPixmapIcon(const QByteArray& id, const QSize& size);

} // namespace krel
