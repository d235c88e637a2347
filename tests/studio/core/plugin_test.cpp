// Plug-in loading with real plug-in files: each test lays out the
// "extensions" folder of a private program copy with the test plug-ins
// (tests/studio/core/plugins) and their resource files, then runs a child
// scenario (plugin_scenarios.cpp) that starts the application there.

#include "core_process.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace krel::test {
namespace plugin_test {
// Creates the parent folders first, so a test can name a file in an extension folder that does not
// exist yet. An existing file is overwritten. Returns false when the file can't be opened or fewer
// bytes than given are accepted, which callers turn into a stop through ASSERT_TRUE.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    // The result of mkpath is not checked here: without the folder the open below fails and the
    // function returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Copies the built test plug-in `name` into extensions/<folder>/<folder>.so.
bool installPlugin(const CoreSandbox& sandbox, const QString& name, const QString& folder)
{
    // Each built plug-in sits in a folder of its own name, so krel-test-alpha is taken from
    // krel-test-alpha/krel-test-alpha.so below KREL_TEST_PLUGINS_DIR.
    const QString source = QStringLiteral(KREL_TEST_PLUGINS_DIR "/") + name + QLatin1Char('/') + name
                           + QStringLiteral(".so");
    const QString dir = sandbox.program + QStringLiteral("/extensions/") + folder;
    QDir().mkpath(dir);
    // The library takes the name of its new folder, which lets one built plug-in be installed
    // several times side by side. QFile::copy does not overwrite, so a second install into the
    // same folder of a sandbox returns false.
    return QFile::copy(source, dir + QLatin1Char('/') + folder + QStringLiteral(".so"));
}

// A macro and not a function, so that a failure is reported at the line of the calling test,
// together with all the child wrote. EXPECT lets the test go on afterwards, and do/while makes the
// whole a single statement that ends with the caller's semicolon.
#define EXPECT_SCENARIO(sandbox, name)                                                     \
    do {                                                                                   \
        const ScenarioResult result = runScenario(sandbox, name);                          \
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();                      \
    } while (0)

TEST(PluginLoading, FoldersLoadInNameOrderAndOnlyPluginsContribute)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    const QString ext = sandbox.program + QStringLiteral("/extensions/");
    // The same plug-in goes into three folders, created out of name order, so the order of
    // creation can't pass for the order of loading.
    for (const char* folder : {"b", "A", "c"})
        ASSERT_TRUE(installPlugin(sandbox, QStringLiteral("krel-test-alpha"), QLatin1String(folder)));
    // Texts are nested by the parts of their key, while settings and help use the dotted key
    // whole. The plug-in logs the greeting and the setting it sees during initialize, which makes
    // these values visible from outside.
    ASSERT_TRUE(writeFile(ext + "A/lang/en.json",
                          R"({"language_code":"en","strings":{"krel":{"test":{"alpha":{"greeting":"Hello","node":"Alpha Node"}}}}})"));
    ASSERT_TRUE(writeFile(ext + "A/settings.json", R"({"krel.test.alpha.setting":{"type":"int","value":7}})"));
    ASSERT_TRUE(writeFile(ext + "A/help/help.json",
                          R"({"krel.test.alpha.node":"a.html","krel.test.only_a":"a.html"})"));
    // Folder c gives another page for a key that A also has, while krel.test.only_a stands in A
    // alone: one key overlaps and one does not.
    ASSERT_TRUE(writeFile(ext + "c/help/help.json", R"({"krel.test.alpha.node":"c.html"})"));
    // Not a plug-in of ours, not a library at all, only resources.
    ASSERT_TRUE(installPlugin(sandbox, QStringLiteral("krel-test-foreign"), QStringLiteral("f")));
    ASSERT_TRUE(writeFile(ext + "x/x.so", "not a library"));
    ASSERT_TRUE(writeFile(ext + "r/settings.json", R"({"krel.test.resources.setting":{"type":"int","value":1}})"));
    // Lies directly in extensions and not in a folder of its own, unlike the other entries.
    ASSERT_TRUE(writeFile(ext + "plain-file.so", "ignored"));

    EXPECT_SCENARIO(sandbox, "plugins_load");
}

TEST(PluginLoading, TooNewForTheHostIsRefusedWithoutItsResources)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    const QString ext = sandbox.program + QStringLiteral("/extensions/");
    // The accepted plug-in is the control: both folders carry a settings file, so a missing newer
    // setting can be told from settings not being loaded at all.
    ASSERT_TRUE(installPlugin(sandbox, QStringLiteral("krel-test-alpha"), QStringLiteral("alpha")));
    ASSERT_TRUE(installPlugin(sandbox, QStringLiteral("krel-test-newer"), QStringLiteral("newer")));
    ASSERT_TRUE(writeFile(ext + "alpha/settings.json", R"({"krel.test.alpha.setting":{"type":"int","value":1}})"));
    ASSERT_TRUE(writeFile(ext + "newer/settings.json", R"({"krel.test.newer.setting":{"type":"int","value":1}})"));

    EXPECT_SCENARIO(sandbox, "plugins_host_version");
}

TEST(PluginLoading, FailedInitialisationKeepsResourcesButIsNotListed)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    const QString ext = sandbox.program + QStringLiteral("/extensions/");
    ASSERT_TRUE(installPlugin(sandbox, QStringLiteral("krel-test-failing"), QStringLiteral("failing")));
    ASSERT_TRUE(writeFile(ext + "failing/settings.json", R"({"krel.test.failing.setting":{"type":"int","value":3}})"));
    ASSERT_TRUE(writeFile(ext + "failing/lang/en.json", R"({"language_code":"en","strings":{"krel":{"test":{"failing":{"greeting":"Hi"}}}}})"));
    ASSERT_TRUE(writeFile(ext + "failing/menus.json", R"({})"));

    EXPECT_SCENARIO(sandbox, "plugins_init_fails");

    // Its settings file is written back with its own entry.
    QFile settings(ext + "failing/settings.json");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("krel.test.failing.setting"));
}

TEST(PluginLoading, BrokenPluginFilesAreRefusedAndNamedWhileTheProgramStarts)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    const QString ext = sandbox.program + QStringLiteral("/extensions/");
    // An intact plug-in and a folder with only resources stand beside the broken ones, so the
    // scenario also has entries that nothing is wrong with.
    ASSERT_TRUE(installPlugin(sandbox, QStringLiteral("krel-test-alpha"), QStringLiteral("alpha")));
    // Two variants because the dynamic loader treats them differently: a reference to data must be
    // resolved while the library loads, whereas a function may be left until its first call under
    // lazy binding.
    ASSERT_TRUE(installPlugin(sandbox, QStringLiteral("krel-test-missing-data"), QStringLiteral("missing-data")));
    ASSERT_TRUE(installPlugin(sandbox, QStringLiteral("krel-test-missing-function"),
                              QStringLiteral("missing-function")));
    ASSERT_TRUE(writeFile(ext + "resources-only/settings.json", R"({"krel.test.r.setting":{"type":"int","value":1}})"));

    // A good plug-in file cut short, and one whose header names another
    // machine (AArch64 in e_machine).
    ASSERT_TRUE(installPlugin(sandbox, QStringLiteral("krel-test-alpha"), QStringLiteral("truncated")));
    ASSERT_TRUE(installPlugin(sandbox, QStringLiteral("krel-test-alpha"), QStringLiteral("foreign-machine")));
    {
        QFile file(ext + "truncated/truncated.so");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Keeps the first third, so the file still starts like a valid library but its later parts
        // are gone.
        ASSERT_TRUE(file.resize(file.size() / 3));
    }
    {
        // The block closes the file at its end, which flushes the changed header to disk before
        // the child process starts.
        QFile file(ext + "foreign-machine/foreign-machine.so");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray header = file.read(64);
        ASSERT_EQ(header.left(4), QByteArray("\x7f" "ELF"));
        // e_machine is two bytes at offset 18, low byte first in this file: 183 + 0 * 256 = 183.
        header[18] = char(183);
        header[19] = char(0);
        // Reading left the position at 64; without going back, the header would be written over
        // the bytes that follow it.
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(header), header.size());
    }

    EXPECT_SCENARIO(sandbox, "plugins_refused");
}

TEST(PluginRegistry, UsesTheApplicationForTextsVersionsAndProjectPlugins)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "registry_with_core");
}

TEST(CoreNodes, CloneGoesThroughTheRegistryAndColorsComeFromSettings)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "node_clone_and_colors");
}

TEST(CoreSettings, DefaultMaterialIsKeptBetweenRuns)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "material_is_kept");
    // Both runs share one sandbox, so what the first child stored is there for the second. This
    // empty file is the only thing the test itself changes between them.
    ASSERT_TRUE(writeFile(sandbox.program + "/second-run", ""));
    EXPECT_SCENARIO(sandbox, "material_is_kept");
}

TEST(CoreLayout, RestoresPanelsOfMissingPluginsAndSavesThemBack)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    QByteArray layout;
    {
        QDataStream out(&layout, QIODevice::WriteOnly);
        // The casts fix each number at four bytes, whatever the type of the enum. With the
        // 15-character id behind its four-byte length and four bytes for the empty array, the
        // layout is 4 + 4 + 19 + 4 + 4 = 35 bytes.
        out << qint32(1) << qint32(1) << QByteArray("krel.panel.gone") << qint32(Qt::LeftDockWidgetArea)
            << QByteArray();
    }
    // Goes to the application data folder, not the program folder, and must be there before the
    // child starts.
    ASSERT_TRUE(writeFile(sandbox.appData + "/startup.layout", layout));
    EXPECT_SCENARIO(sandbox, "layout_restore_and_save");
}

} // namespace plugin_test
} // namespace krel::test
