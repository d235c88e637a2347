/*
 * Keeps one set of process-wide hooks that the application object fills in, and forwards each free
 * function to whatever is installed at that moment. Services and managers are stored as addresses
 * of the owner's pointers and followed again on each call, while shell requests are stored as
 * callables. Both the address and the pointer behind it may be null, so lookups go through small
 * helpers that turn either case into null. The functions at the end build on those helpers and
 * supply a fallback value when the service is absent. Nothing here takes a lock or owns a service.
 */
#include "studio/core/core.h"

#include "studio/core/help_manager.h"
#include "studio/core/icon_factory.h"
#include "studio/core/localization.h"
#include "studio/core/settings.h"

#include <QStandardPaths>

namespace krel {

namespace {

// The pointer variables behind these addresses must outlive their installation: uninstall before
// they are destroyed, or the next lookup reads freed memory.
Settings* const* s_settings = nullptr;
Localization* const* s_localization = nullptr;
IconFactory* const* s_icons = nullptr;
core::Managers s_managers;
// An entry left empty has to be tested before it is called, because calling an empty std::function
// throws.
core::Shell s_shell;
core::TextPrompt s_textPrompt = nullptr;

// Two nulls are possible: no slot was installed, or the owner has cleared the pointer in it.
template <class Manager>
Manager* installedManager(Manager* const* slot)
{
    return slot ? *slot : nullptr;
}

Settings* settingsService()
{
    return s_settings ? *s_settings : nullptr;
}

Localization* localizationService()
{
    return s_localization ? *s_localization : nullptr;
}

IconFactory* iconService()
{
    return s_icons ? *s_icons : nullptr;
}

} // namespace

namespace core {

void installServices(Settings* const* settings, Localization* const* localization,
                     IconFactory* const* icons)
{
    s_settings = settings;
    s_localization = localization;
    s_icons = icons;
}

QString languageCode()
{
    Localization* localization = localizationService();
    return localization ? localization->languageCode() : QString();
}

Settings* settings()
{
    return settingsService();
}

Localization* localization()
{
    return localizationService();
}

IconFactory* icons()
{
    return iconService();
}

// Qt only names the folder here; it may not exist yet, so a caller that writes must create it.
QString appDataPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// The whole table is replaced, so an entry left null drops a manager installed earlier.
void installManagers(const Managers& managers)
{
    s_managers = managers;
}

SelectionManager* selection() { return installedManager(s_managers.selection); }
ToolManager* tools() { return installedManager(s_managers.tools); }
HelpManager* help() { return installedManager(s_managers.help); }
CommandManager* commands() { return installedManager(s_managers.commands); }
GraphSessionManager* sessions() { return installedManager(s_managers.sessions); }
CacheManager* cacheManager() { return installedManager(s_managers.cacheManager); }
CacheController* controller() { return installedManager(s_managers.controller); }

// Widgets give hints also where no application object runs (a dialog shown
// on its own).
void showHint(const HelpHint& hint)
{
    if (HelpManager* manager = help())
        manager->setHint(hint);
}

void clearHint()
{
    if (HelpManager* manager = help())
        manager->clearHint();
}

void installShell(Shell shell)
{
    s_shell = std::move(shell);
}

bool keyIsDown(int key)
{
    return s_shell.keyIsDown && s_shell.keyIsDown(key);
}

void setKeyboardOverride(bool on)
{
    if (s_shell.setKeyboardOverride)
        s_shell.setKeyboardOverride(on);
}

bool sendMessage(const Message& message)
{
    return s_shell.sendMessage && s_shell.sendMessage(message);
}

void setParameterToLink(Node* node, unsigned int parameterId)
{
    if (s_shell.setParameterToLink)
        s_shell.setParameterToLink(node, parameterId);
}

// Without the entry the two outputs stay untouched, so read them only after a true answer.
bool hasParameterToLink(Node** node, unsigned int* parameterId)
{
    return s_shell.hasParameterToLink && s_shell.hasParameterToLink(node, parameterId);
}

void obscureAllExcept(const QList<QByteArray>& panelIds)
{
    if (s_shell.obscureAllExcept)
        s_shell.obscureAllExcept(panelIds);
}

void setIsObscured(bool obscured)
{
    if (s_shell.setIsObscured)
        s_shell.setIsObscured(obscured);
}

void installTextPrompt(TextPrompt prompt)
{
    s_textPrompt = prompt;
}

// With no prompt installed the callback is dropped without being called, so a caller must not wait
// for it.
void promptText(const QString& title, const QString& text, std::function<void(QString)> callback,
                QWidget* parent)
{
    if (s_textPrompt)
        s_textPrompt(title, text, std::move(callback), parent);
}

} // namespace core

QVariant applicationSetting(const QByteArray& key, const QVariant& fallback)
{
    Settings* settings = settingsService();
    return settings ? settings->getValue(key, fallback) : fallback;
}

void setApplicationSetting(const QByteArray& key, const QVariant& value)
{
    if (Settings* settings = settingsService())
        settings->setValue(key, value);
}

// Without the service (tools, tests) an id stands for itself, as an id
// without a translation does.
QString translateString(const QByteArray& id)
{
    Localization* localization = localizationService();
    return localization ? localization->translateString(id) : QString::fromUtf8(id);
}

// An index has no text of its own to fall back on, so the result is empty, unlike translateString.
QString translate(Translation index)
{
    Localization* localization = localizationService();
    return localization ? localization->translateIndex(index) : QString();
}

QStringList translateStringList(const QByteArray& id)
{
    Localization* localization = localizationService();
    return localization ? localization->translateStringList(id) : QStringList();
}

QIcon createIcon(const QByteArray& id, const QSize& size)
{
    IconFactory* icons = iconService();
    return icons ? icons->createIcon(id, size) : QIcon();
}

QPixmap createPixmapIcon(const QByteArray& id, const QSize& size)
{
    IconFactory* icons = iconService();
    return icons ? icons->createPixmap(id, size) : QPixmap();
}

} // namespace krel
