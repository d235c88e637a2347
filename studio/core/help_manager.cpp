/*
 * Merges the JSON help tables of the program and its plug-ins into one map from id to page path,
 * and turns ids into local file URLs. init, pluginAdded and languageChanged fill the map through
 * readHelpTable; showHelp looks an id up with urlForId and passes the URL to dispatch, which
 * offers it to the listeners and then, if none showed it, to the handlers. setPluginFolders has to
 * run before init for the plug-in tables to be read there. The current hint is kept apart from the
 * pages and announced by signals.
 */
#include "studio/core/help_manager.h"

#include "studio/core/logging.h"
#include "studio/core/core.h"
#include "studio/core/localization.h"
#include "studio/core/installed_hook.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace krel {

// "Ctrl+Shift+C" splits into three parts and gives the codes 2, 3 and 67 - 56 = 11, which is KeyA
// + 2.
HintOption::HintOption(const QString& text, const QKeySequence& keys) : m_text(text)
{
    const QStringList parts = keys.toString(QKeySequence::PortableText).split(QLatin1Char('+'));
    for (const QString& part : parts) {
        // An empty sequence splits into one empty part, and "Ctrl++" leaves two behind "Ctrl";
        // at(0) below needs at least one character.
        if (part.isEmpty())
            continue;
        if (part == QLatin1String("Alt"))
            m_codes.append(Alt);
        else if (part == QLatin1String("Ctrl"))
            m_codes.append(Ctrl);
        else if (part == QLatin1String("Shift"))
            m_codes.append(Shift);
        else if (part.at(0) != QLatin1Char('8'))
            // Letters map onto KeyA..KeyZ by their code: 'A' - 56 = 9.
            m_codes.append(ActionCode(part.at(0).unicode() - 56));
    }
}

HelpManager::HelpManager(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<HelpHint>("HelpHint");
}

HelpManager::~HelpManager() = default;

void HelpManager::init()
{
    // A second init must not connect again, or one language change would read all tables twice.
    // Without a Localization the tables are still read, but language changes are not followed.
    if (Localization* localization = core::localization())
        connect(localization, &Localization::languageChanged, this, &HelpManager::languageChanged,
                Qt::UniqueConnection);
    readAllTables();
}

void HelpManager::setPluginFolders(std::function<QStringList()> folders)
{
    m_pluginFolders = std::move(folders);
}

void HelpManager::installPluginFolder(PluginFolder folder)
{
    installedHook<HelpManager, HelpManager::PluginFolder>() = std::move(folder);
}

void HelpManager::pluginAdded(IPlugin* plugin)
{
    // Calling an empty std::function throws, so a plug-in added before the hook is installed is
    // passed over.
    if (plugin && installedHook<HelpManager, HelpManager::PluginFolder>())
        readHelpTable(installedHook<HelpManager, HelpManager::PluginFolder>()(plugin));
}

void HelpManager::readAllTables()
{
    // The program's table goes first because insert replaces: a plug-in's entry for the same id
    // then wins.
    readHelpTable(QCoreApplication::applicationDirPath());
    if (m_pluginFolders) {
        const QStringList folders = m_pluginFolders();
        for (const QString& folder : folders)
            readHelpTable(folder);
    }
}

void HelpManager::readHelpTable(const QString& folder)
{
    QFile file(folder + QStringLiteral("/help/help.json"));
    // A folder without a table is normal and adds nothing.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return;
    const QJsonObject table = document.object();
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const QByteArray id = it.key().toLatin1();
        // In folder "/opt/p", the entry "blur": "blur.html" becomes "/opt/p/help/blur.html".
        const QString page = folder + QStringLiteral("/help/") + it.value().toString();
        m_pages.insert(id, page.toLatin1());
    }
}

QUrl HelpManager::urlForId(const QByteArray& id) const
{
    auto it = m_pages.constFind(id);
    if (it == m_pages.constEnd())
        it = m_pages.constFind(QByteArrayLiteral("invalid"));
    if (it == m_pages.constEnd()) {
        qCDebug(lcCore).noquote() << QStringLiteral("Could not find help: ") + QString::fromLatin1(id);
        return QUrl();
    }
    const QByteArray& page = *it;
    return QUrl::fromLocalFile(
        QString::fromLatin1(page.constData(), int(qstrnlen(page.constData(), uint(page.size())))));
}

QUrl HelpManager::homeUrl() const
{
    return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/help/")
                               + core::languageCode() + QStringLiteral("/index.html"));
}

void HelpManager::showHelp(const QByteArray& id)
{
    dispatch(urlForId(id));
}

void HelpManager::showHelp(const QByteArray& id, unsigned int parameterId)
{
    QUrl url = urlForId(id);
    // This test must come before setFragment: an empty URL with a fragment no longer counts as
    // empty and would pass the check in dispatch.
    if (!url.isValid() || url.isEmpty())
        return;
    url.setFragment(QStringLiteral("parameter-") + QString::number(parameterId));
    dispatch(url);
}

void HelpManager::dispatch(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return;
    // Every listener sees the page, even after one showed it.
    bool shown = false;
    // The loop runs over a copy, so a listener may add or remove listeners while it is being
    // called.
    const QList<HelpListener*> listeners = m_listeners;
    for (HelpListener* listener : listeners) {
        if (listener->showHelp(url))
            shown = true;
    }
    if (shown)
        return;
    const QList<UrlHandler> handlers = m_handlers;
    // Handlers are asked in the order they were added, and the first to return true ends the
    // search.
    for (const UrlHandler& handler : handlers) {
        if (handler && handler(url))
            return;
    }
}

void HelpManager::addListener(HelpListener* listener)
{
    // A listener added twice would be shown each page twice. The list does not own its listeners.
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void HelpManager::removeListener(HelpListener* listener)
{
    m_listeners.removeOne(listener);
}

void HelpManager::addHandler(UrlHandler handler)
{
    m_handlers.append(std::move(handler));
}

void HelpManager::setHint(const HelpHint& hint)
{
    // Equal options end the call before the store and the signal; value and total play no part in
    // the test.
    if (hint.options == m_hint.options)
        return;
    m_hint = hint;
    emit hintsChanged(m_hint);
}

void HelpManager::clearHint()
{
    m_hint = HelpHint();
    emit hintsCleared();
}

void HelpManager::languageChanged()
{
    // Without clearing, ids absent from the newly read tables would keep their old pages. A
    // plug-in that came through pluginAdded is read again only if m_pluginFolders lists it.
    m_pages.clear();
    readAllTables();
}

} // namespace krel
