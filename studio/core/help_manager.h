#pragma once
// Help pages by id and the hint about the current interaction.
//
// Help ids are the system's registered ids (node types, panels, tools).
// Pages are HTML files below a "help" folder beside the program and in
// plug-in folders; each such folder may have a table "help/help.json"
// mapping ids to page paths relative to it, the id "invalid" naming the
// page for ids without one. Tables read later win. Showing a page is the
// business of the listeners (the help panel) and of URL handlers that
// plug-ins add. GUI thread only.

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QStringList>

#include <functional>

namespace krel {

class IPlugin;

class HelpListener
{
public:
    virtual ~HelpListener() = default;
    // True when the listener showed the page.
    virtual bool showHelp(const QUrl& url) = 0;
};

// One entry of a hint: the keys and mouse actions, then what they do.
class HintOption
{
public:
    enum ActionCode : int {
        Alt = 1,
        Ctrl = 2,
        Shift = 3,
        LeftClick = 4,
        Drag = 7,
        DragAlternative = 8,
        KeyA = 9,
        KeyZ = 34,
    };

    HintOption() = default;
    // The codes of the sequence's keys: Alt, Ctrl and Shift, letters as
    // KeyA + position.
    HintOption(const QString& text, const QKeySequence& keys);
    HintOption(const QString& text, const QList<ActionCode>& codes) : m_text(text), m_codes(codes) {}

    QString text() const { return m_text; }
    QList<ActionCode> codes() const { return m_codes; }

    bool operator==(const HintOption& other) const
    {
        return m_text == other.m_text && m_codes == other.m_codes;
    }

private:
    QString m_text;
    QList<ActionCode> m_codes;
};

struct HelpHint {
    QList<HintOption> options;
    // A numbered step the status display marks; -1 for none.
    int value = -1;
    // How many steps there are; 0 for none.
    int total = 0;
    // Neither the step nor the total is compared.
    bool operator==(const HelpHint& other) const { return options == other.options; }
};

class HelpManager : public QObject
{
    Q_OBJECT
public:
    using UrlHandler = std::function<bool(const QUrl&)>;

    explicit HelpManager(QObject* parent = nullptr);
    ~HelpManager() override;

    // Follows language changes, and reads the program's table, then every
    // loaded plug-in's. The application object connects the plug-ins added
    // later to pluginAdded.
    void init();
    // The folders of the loaded plug-ins; set by the application object.
    void setPluginFolders(std::function<QStringList()> folders);
    // The folder of one plug-in, for every help manager; the plug-in
    // interfaces install it when the library loads.
    using PluginFolder = std::function<QString(IPlugin*)>;
    static void installPluginFolder(PluginFolder folder);

    // The id's page, else the "invalid" page, else an empty URL.
    QUrl urlForId(const QByteArray& id) const;
    // "index.html" in the program's help folder for the current language.
    QUrl homeUrl() const;

    void showHelp(const QByteArray& id);
    // The id's page at the parameter's anchor.
    void showHelp(const QByteArray& id, unsigned int parameterId);

    void addListener(HelpListener* listener);
    void removeListener(HelpListener* listener);
    void addHandler(UrlHandler handler);

    HelpHint hint() const { return m_hint; }
    void setHint(const HelpHint& hint);
    void clearHint();

public slots:
    // Reads the help table in the plug-in's folder.
    void pluginAdded(krel::IPlugin* plugin);
    void languageChanged();

signals:
    void hintsChanged(krel::HelpHint hint);
    void hintsCleared();

private:
    void readHelpTable(const QString& folder);
    void readAllTables();
    void dispatch(const QUrl& url);

    QList<HelpListener*> m_listeners;
    QList<UrlHandler> m_handlers;
    QHash<QByteArray, QByteArray> m_pages;
    HelpHint m_hint;
    std::function<QStringList()> m_pluginFolders;
};

} // namespace krel

Q_DECLARE_METATYPE(krel::HelpHint)
