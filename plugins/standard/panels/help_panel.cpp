/*
 * Displays help pages in a text browser. A clicked link, a request from the help manager, a newly
 * selected node and an activated tool each end in open(), which turns a relative address into a
 * full one and checks it before the browser loads it. The constructor prepares the browser and
 * shows the first page, and init() registers the panel with the help manager. The destructor
 * withdraws it only if that registration took place.
 */
#include "plugins/standard/panels/help_panel.h"

#include "plugins/standard/plugin/help_url_handler.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/node.h"
#include "studio/tools/tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/widgets/flush_layout.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace krel::standard {

const QByteArray HelpPanel::IdType = QByteArrayLiteral("krel.panel.help");

HelpPanel::HelpPanel(const QUrl& url) : Panel(IdType)
{
    m_browser = new QTextBrowser(this);
    // Links go through the same check as every other address.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    // With both kinds of link opening switched off, a click does no more than emit this signal,
    // and linkClicked() passes the address to open().
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpPanel::linkClicked);
    const QString program = QCoreApplication::applicationDirPath();
    // The style sheet has to be in place before the first page is opened, because a document's
    // default style sheet has no effect on content it already holds.
    QFile styles(program + QStringLiteral("/help/styles.css"));
    if (styles.open(QIODevice::ReadOnly))
        m_browser->document()->setDefaultStyleSheet(QString::fromUtf8(styles.readAll()));
    // Relative links resolve in the folder of the user's language first.
    m_browser->setSearchPaths({program + QStringLiteral("/help/") + core::languageCode() + QLatin1Char('/')});
    auto* layout = flushLayout<QVBoxLayout>();
    layout->addWidget(m_browser);
    setPanelLayout(layout);
    // A valid address from the caller wins over the home page. Without KrelCore there is no help
    // manager to ask, and the browser stays empty.
    if (url.isValid()) {
        open(url);
    } else if (KrelCore::instance()) {
        if (HelpManager* help = core::help())
            open(help->homeUrl());
    }
    if (KrelCore::instance()) {
        if (SelectionManager* selection = core::selection())
            connect(selection, &SelectionManager::selectionChanged, this, &HelpPanel::selectionChanged);
        if (ToolManager* tools = core::tools())
            connect(tools, &ToolManager::toolActivated, this, &HelpPanel::toolChanged);
    }
}

HelpPanel::~HelpPanel()
{
    // The application object is looked up again because it may already be gone when the panel is
    // destroyed.
    if (m_listening)
        if (KrelCore::instance())
            if (HelpManager* help = core::help())
                help->removeListener(this);
}

void HelpPanel::init()
{
    Panel::init();
    // The flag keeps a repeated init() from registering the panel twice.
    if (m_listening)
        return;
    if (KrelCore::instance()) {
        if (HelpManager* help = core::help()) {
            help->addListener(this);
            m_listening = true;
        }
    }
}

bool HelpPanel::showHelp(const QUrl& url)
{
    if (url.isValid())
        open(url);
    return true;
}

QUrl HelpPanel::source() const
{
    return m_browser->source();
}

void HelpPanel::buildMenu(QMenuBar* menubar)
{
    Panel::buildMenu(menubar);
}

void HelpPanel::selectionChanged()
{
    SelectionManager* selection = core::selection();
    HelpManager* help = core::help();
    Node* node = selection ? selection->firstNode() : nullptr;
    // With no node selected the current page stays, so clearing the selection does not take it
    // away from the reader.
    if (node && help)
        open(help->urlForId(node->nodeType()));
}

void HelpPanel::toolChanged(krel::Tool* tool)
{
    HelpManager* help = core::help();
    if (tool && help)
        open(help->urlForId(tool->id()));
}

void HelpPanel::linkClicked(const QUrl& url)
{
    open(url);
}

void HelpPanel::open(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return;
    QUrl target = url;
    if (target.isRelative()) {
        // A page of the user's language comes first; otherwise the link
        // follows the page it is on. An anchor alone stays on that page.
        const QUrl current = m_browser->source();
        const QStringList paths = m_browser->searchPaths();
        const QUrl inLanguage =
            paths.isEmpty() ? QUrl() : QUrl::fromLocalFile(paths.constFirst()).resolved(url);
        // A link such as "#top" has a fragment but no path, so it is resolved against the page
        // shown. A link such as "tools.html" is tried in the language folder first and then beside
        // the current page.
        const bool anchorOnly = url.path().isEmpty() && url.hasFragment();
        if (!anchorOnly && inLanguage.isValid() && QFileInfo::exists(inLanguage.toLocalFile()))
            target = inLanguage;
        else if (current.isValid() && !current.isRelative())
            target = current.resolved(url);
        else
            target = inLanguage;
    }
    // The check is made on the resolved target, so a link containing ".." is judged by where it
    // ends up. A declined address leaves the current page in place.
    if (!isShowableHelpUrl(target, helpFolders())) {
        qCWarning(lcGui).noquote() << "Declined a help page outside the help folders:" << url.toString();
        return;
    }
    m_browser->setSource(target, QTextDocument::HtmlResource);
}

} // namespace krel::standard
