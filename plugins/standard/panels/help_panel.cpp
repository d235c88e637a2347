#include "plugins/standard/panels/help_panel.h"

#include "studio/core/core.h"
#include "studio/core/krel_core.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace krel {

const QByteArray HelpPanel::IdType = QByteArrayLiteral("krel.panel.help");

HelpPanel::HelpPanel(const QUrl& url) : Panel(IdType)
{
    m_browser = new QTextBrowser(this);
    const QString program = QCoreApplication::applicationDirPath();
    QFile styles(program + QStringLiteral("/help/styles.css"));
    if (styles.open(QIODevice::ReadOnly))
        m_browser->document()->setDefaultStyleSheet(QString::fromUtf8(styles.readAll()));
    // Relative links resolve in the folder of the user's language first.
    m_browser->setSearchPaths({program + QStringLiteral("/help/") + core::languageCode() + QLatin1Char('/')});
    auto* layout = new QVBoxLayout();
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    setPanelLayout(layout);
    if (url.isValid()) {
        open(url);
    } else if (KrelCore* core = KrelCore::instance()) {
        if (HelpManager* help = core->help())
            open(help->homeUrl());
    }
}

HelpPanel::~HelpPanel()
{
    if (m_listening)
        if (KrelCore* core = KrelCore::instance())
            if (HelpManager* help = core->help())
                help->removeListener(this);
}

void HelpPanel::init()
{
    Panel::init();
    if (m_listening)
        return;
    if (KrelCore* core = KrelCore::instance()) {
        if (HelpManager* help = core->help()) {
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

void HelpPanel::open(const QUrl& url)
{
    if (url.isValid())
        m_browser->setSource(url, QTextDocument::HtmlResource);
}

} // namespace krel
