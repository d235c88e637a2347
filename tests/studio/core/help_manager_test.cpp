// Help tables, page lookup, URL dispatch and hints. Plug-ins are stand-ins
// whose folder is a temporary folder; the tables of the program folder and
// of loaded plug-ins at start-up are checked in plugin_scenarios.cpp.

#include "support/log_capture.h"

#include "studio/core/help_manager.h"
#include "studio/plugins/iplugin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace krel {
namespace help_manager_test {
// Checks how the manager turns ids into page addresses, offers them to listeners and handlers, and
// keeps the current hint. The fixture writes help/help.json into temporary folders, small plug-ins
// point at those folders, and pluginAdded hands them to the manager before any id is asked for.
// Listeners record the addresses they receive, so a test can tell who was called and how often.
// The hint tests use no files.
class FolderPlugin : public IPlugin
{
public:
    explicit FolderPlugin(const QString& folder) { setFolderPath(folder); }
    bool initialize(const PluginContext&) override { return true; }
    QVersionNumber version() override { return QVersionNumber(1); }
    QString name() override { return QStringLiteral("folder"); }
    QString description() override { return QString(); }
    QString id() override { return QStringLiteral("krel.test.folder"); }
};

// Answers every address with one fixed value. Answering true claims the page as shown, which keeps
// the handlers from running.
class Listener : public HelpListener
{
public:
    explicit Listener(bool shows) : m_shows(shows) {}
    bool showHelp(const QUrl& url) override
    {
        urls.append(url);
        return m_shows;
    }
    QList<QUrl> urls;

private:
    bool m_shows;
};

class HelpTables : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no table is written under an
    // invalid path.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Returns the plug-in folder and not the path of the table, because the manager looks for
    // help/help.json below the folder by itself. The file is closed on return, so its text is on
    // disk before a plug-in is added.
    QString table(const QString& name, const QByteArray& json)
    {
        const QString folder = dir.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder + QStringLiteral("/help"));
        QFile file(folder + QStringLiteral("/help/help.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        return folder;
    }

    QTemporaryDir dir;
    HelpManager help;
};

TEST_F(HelpTables, LaterTablesWinAndInvalidCatchesTheRest)
{
    FolderPlugin first(table("first", R"({"krel.node.star":"star.html","invalid":"none.html"})"));
    FolderPlugin second(table("second", R"({"krel.node.star":"better/star.html","krel.panel.x":5})"));
    help.pluginAdded(&first);
    help.pluginAdded(&second);

    EXPECT_EQ(help.urlForId("krel.node.star"), QUrl::fromLocalFile(second.folderPath() + "/help/better/star.html"));
    // A value that is not a string names the help folder itself.
    EXPECT_EQ(help.urlForId("krel.panel.x"), QUrl::fromLocalFile(second.folderPath() + "/help/"));
    // The "invalid" entry comes from the first table and still resolves against the first
    // plug-in's folder, although another table was added after it.
    EXPECT_EQ(help.urlForId("krel.node.other"), QUrl::fromLocalFile(first.folderPath() + "/help/none.html"));
}

TEST_F(HelpTables, MissingOrBrokenTablesAddNothing)
{
    FolderPlugin broken(table("broken", "[1, 2"));
    // This is valid JSON, but its top level is an array and not an object of ids.
    FolderPlugin array(table("array", "[\"a\"]"));
    FolderPlugin none(dir.path() + QStringLiteral("/nothing"));
    help.pluginAdded(&broken);
    help.pluginAdded(&array);
    help.pluginAdded(&none);
    help.pluginAdded(nullptr);

    // Capture starts after the plug-ins were added, so the single expected line comes from the
    // lookup alone.
    test::LogCapture log;
    EXPECT_TRUE(help.urlForId("krel.node.star").isEmpty());
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("Could not find help: krel.node.star")});
}

TEST_F(HelpTables, ShowHelpReachesListenersThenHandlers)
{
    FolderPlugin plugin(table("p", R"({"krel.node.star":"star.html"})"));
    help.pluginAdded(&plugin);
    Listener showing(true);
    Listener other(false);
    help.addListener(&showing);
    help.addListener(&other);
    // Adding the same listener again must not make it hear each address twice, as the size of 1
    // below shows.
    help.addListener(&showing);
    int handled = 0;
    help.addHandler([&](const QUrl&) {
        ++handled;
        return true;
    });

    help.showHelp("krel.node.star", 12);
    ASSERT_EQ(showing.urls.size(), 1);
    EXPECT_TRUE(showing.urls.first().toString().endsWith(QStringLiteral("star.html#parameter-12")));
    // The second listener is offered the page although the first already showed it. Only the
    // handlers are skipped.
    EXPECT_EQ(other.urls.size(), 1);
    EXPECT_EQ(handled, 0);

    // With no listener showing it, the handlers get their turn.
    help.removeListener(&showing);
    help.showHelp("krel.node.star");
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(other.urls.size(), 2);
    // Without a parameter number the address carries no fragment, whereas 12 above gave
    // "parameter-12".
    EXPECT_FALSE(other.urls.last().hasFragment());

    // Unknown id: one debug line, nobody is called.
    test::LogCapture log;
    help.showHelp("krel.node.none");
    help.showHelp("krel.node.none", 3);
    EXPECT_EQ(log.messages().count(QStringLiteral("Could not find help: krel.node.none")), 2);
    EXPECT_EQ(other.urls.size(), 2);
    EXPECT_EQ(handled, 1);
    // The manager belongs to the fixture and outlives this local listener, so the listener is
    // taken out before it is destroyed.
    help.removeListener(&other);
}

TEST(HelpHints, SetHintEmitsOnChangedOptionsOnlyAndClearAlways)
{
    HelpManager help;
    QSignalSpy changed(&help, &HelpManager::hintsChanged);
    QSignalSpy cleared(&help, &HelpManager::hintsCleared);
    HelpHint hint;
    hint.options = {HintOption(QStringLiteral("Move"), QList<HintOption::ActionCode>{HintOption::Drag})};
    hint.value = 1;
    help.setHint(hint);
    hint.value = 2;
    help.setHint(hint);
    EXPECT_EQ(changed.count(), 1);
    // The second hint has the same options, so it is dropped whole: no signal, and the value stays
    // 1 instead of becoming 2.
    EXPECT_EQ(help.hint().value, 1);
    help.clearHint();
    help.clearHint();
    EXPECT_EQ(cleared.count(), 2);
    EXPECT_TRUE(help.hint().options.isEmpty());
    EXPECT_EQ(help.hint().value, -1);
}

TEST(HelpHints, OptionsFromKeySequences)
{
    using Codes = QList<HintOption::ActionCode>;
    const HintOption select(QStringLiteral("Select"), QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    EXPECT_EQ(select.codes(), (Codes{HintOption::Ctrl, HintOption::Shift, HintOption::KeyA}));
    EXPECT_EQ(select.text(), QStringLiteral("Select"));
    // There is no code for the digit 8 here, so only the modifier remains.
    EXPECT_EQ(HintOption(QString(), QKeySequence(QStringLiteral("Alt+8"))).codes(), Codes{HintOption::Alt});
    EXPECT_EQ(HintOption(QString(), QKeySequence(QStringLiteral("Z"))).codes(), Codes{HintOption::KeyZ});
    EXPECT_EQ(HintOption(QString(), QKeySequence()).codes(), Codes{});
    // Equal options: same text and the same codes in the same order.
    EXPECT_EQ(select, HintOption(QStringLiteral("Select"),
                                 Codes{HintOption::Ctrl, HintOption::Shift, HintOption::KeyA}));
    EXPECT_FALSE(select == HintOption(QStringLiteral("Select"),
                                      Codes{HintOption::Shift, HintOption::Ctrl, HintOption::KeyA}));
}

} // namespace help_manager_test

} // namespace krel
