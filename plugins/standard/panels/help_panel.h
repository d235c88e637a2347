#pragma once
// Shows the HTML help pages that lie in the "help" folder beside the
// program. While one exists it is a listener of the help manager, so help
// links go to it rather than to a new window.

#include "studio/core/help_manager.h"
#include "studio/gui/panel.h"

#include <QUrl>

class QTextBrowser;

namespace krel {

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

private:
    void open(const QUrl& url);

    QTextBrowser* m_browser = nullptr;
    bool m_listening = false;
};

} // namespace krel
