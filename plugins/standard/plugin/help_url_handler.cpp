/*
 * Checks a help link against the help folders and, if it passes, opens it in a new help panel.
 * showHelpUrl gathers the folders afresh on each call, so the check follows the plug-ins loaded at
 * that moment.
 */
#include "plugins/standard/plugin/help_url_handler.h"

#include "plugins/standard/panels/help_panel.h"

#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/gui/gui_manager.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace krel::standard {

bool isShowableHelpUrl(const QUrl& url, const QStringList& folders)
{
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("qrc"))
        return true;
    if (!url.isLocalFile())
        return false;
    // Resolving links first keeps "help/../.." and symbolic links from
    // reaching outside.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // The canonical path is empty for a file that does not exist, so a missing page is declined
    // here.
    if (path.isEmpty())
        return false;
    for (const QString& folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && path.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

QStringList helpFolders()
{
    QStringList folders {QCoreApplication::applicationDirPath() + QStringLiteral("/help")};
    if (KrelCore::instance())
        if (PluginFactory* plugins = PluginFactory::installed())
            for (IPlugin* plugin : plugins->plugins())
                if (!plugin->folderPath().isEmpty())
                    folders.append(plugin->folderPath() + QStringLiteral("/help"));
    return folders;
}

bool showHelpUrl(const QUrl& url)
{
    // False also comes back when there is no GUI; only a declined link is logged.
    if (!isShowableHelpUrl(url, helpFolders())) {
        qCWarning(lcGui).noquote() << "Declined a help link outside the help folders:" << url.toString();
        return false;
    }
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    if (!gui)
        return false;
    auto* panel = new HelpPanel(url);
    panel->init();
    gui->createWindow(panel, 0, 0, nullptr);
    panel->showHelp(url);
    return true;
}

} // namespace krel::standard
