// Entry point of every test executable.
//
// Each test process gets a private, freshly created home folder (HOME and
// the XDG folders point into it) so that no test reads or writes a user's
// files and parallel tests never share settings. The folder is removed when
// the process ends. Widgets run on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> makePrivateHome()
{
    QByteArray root = qgetenv("KREL_TEST_HOME_ROOT");
    QString base = root.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(root);
    QDir().mkpath(base);
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/home-XXXXXX"));
    if (!dir->isValid())
        return nullptr;
    const QString home = dir->path();
    const char* subdirs[][2] = {
        {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},   {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_RUNTIME_DIR", "/.runtime"},
    };
    qputenv("HOME", home.toLocal8Bit());
    for (auto& s : subdirs) {
        const QString p = home + QLatin1String(s[1]);
        QDir().mkpath(p);
        qputenv(s[0], p.toLocal8Bit());
    }
    QFile::setPermissions(home + QStringLiteral("/.runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

// What a picture with text looks like depends on the fonts, the widget
// style and the screen's resolution the process finds. Every test process
// (and every program a test starts, which inherits the environment) sees
// the same: the build's own font configuration, Qt's own style, the
// screen's own resolution (the offscreen screen's fixed 100 dots per inch,
// the virtual X server's as started) and no scaling, whatever the machine
// or the desktop sets.
void pinRenderingEnvironment()
{
#ifdef KREL_TEST_FONTCONFIG_FILE
    qputenv("FONTCONFIG_FILE", KREL_TEST_FONTCONFIG_FILE);
    qunsetenv("FONTCONFIG_PATH");
#endif
    qputenv("QT_STYLE_OVERRIDE", "Fusion");
    for (const char* name : {"QT_QPA_PLATFORMTHEME", "QT_FONT_DPI", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_DEVICE_PIXEL_RATIO",
                             "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GTK_THEME"})
        qunsetenv(name);
}

} // namespace

// A test area whose tests need an application object of its own (the real
// application on a copy of the program folder) defines this: it runs the
// tests itself and returns their result.
int krelRunTests(int& argc, char** argv) __attribute__((weak));

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    pinRenderingEnvironment();
    auto home = makePrivateHome();
    if (!home) {
        fprintf(stderr, "cannot create a private home folder for the tests\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (krelRunTests)
        return krelRunTests(argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
