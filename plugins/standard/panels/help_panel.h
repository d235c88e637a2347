#pragma once
// Shows the HTML help pages that lie in the "help" folder beside the
// program, following the activated tool and the selected node. While one
// exists it is a listener of the help manager, so help links go to it
// rather than to a new window.

#include "studio/core/help_manager.h"
#include "studio/gui/panel.h"

#include <QUrl>

class QMenuBar;
class QTextBrowser;

namespace krel {
class Tool;
} // namespace krel

namespace krel::standard {

class HelpPanel : public Panel, public HelpListener
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    // Opens `url`, or the help home page when it is not valid.
    explicit HelpPanel(const QUrl& url = QUrl());
    ~HelpPanel() override;

    void init() override;
    // Opens a valid address; true in every case, so that the help manager
    // treats a link as handled while a help panel exists.
    bool showHelp(const QUrl& url) override;

    QUrl source() const;
    QTextBrowser* browser() const { return m_browser; }

    void buildMenu(QMenuBar* menubar) override;

public slots:
    // The page of the first selected node's kind.
    void selectionChanged();
    // The page of the activated tool.
    void toolChanged(krel::Tool* tool);

private:
    // Only the program's own pages are shown: compiled resources and files
    // inside a help folder. Anything else is declined, never fetched nor
    // handed to another program.
    void open(const QUrl& url);
    void linkClicked(const QUrl& url);

    QTextBrowser* m_browser = nullptr;
    bool m_listening = false;
};

} // namespace krel::standard
