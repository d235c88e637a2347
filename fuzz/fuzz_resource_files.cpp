// Feeds arbitrary bytes, as a file, to the readers of the program's
// resource files: settings (loaded and written back), language files, icon
// tables, menu files (read, merged and built into a menu bar, a menu and a
// tool bar), the version header of preset files, and the scene presets
// (shipped categories and the recent list, read and written back).

#include "studio/core/icon_factory.h"
#include "studio/core/localization.h"
#include "studio/core/settings.h"
#include "studio/core/version_header.h"
#include "studio/core/resource_manager.h"
#include "studio/gui/menu_factory.h"
#include "studio/gui/scene_preset.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <cstddef>
#include <cstdint>


namespace {

// Menus are widgets: building them needs a widget application.
void ensureWidgetApplication()
{
    if (QCoreApplication::instance())
        return;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

void readMenus(const QString& path)
{
    ensureWidgetApplication();
    bool error = false;
    const krel::Resource resource(path, krel::Resource::MenusJson);
    const QJsonDocument document = krel::ResourceManager::loadToJson(resource, &error);
    krel::MenuFactory menus;
    menus.parseMenuJson(document, true);
    // A second read merges into the first, as when two files define one id.
    menus.parseMenuJson(document, true);
    const QList<QByteArray> roots = menus.rootIds();
    for (const QByteArray& id : roots) {
        QMenuBar bar;
        menus.populateMenuBar(&bar, id, nullptr);
        QMenu menu;
        menus.populateMenu(&menu, id, nullptr);
        QToolBar tools;
        menus.populateToolBar(&tools, id, nullptr);
    }
    menus.parseMenuJson(document, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    (void)krel::readVersionHeader(buffer);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString path = dir.filePath(QStringLiteral("input.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(bytes);
    }

    {
        krel::Settings settings;
        settings.loadFromFile(path);
        settings.appendStylesheet(QString::fromUtf8(bytes));
        (void)settings.globalStylesheet();
        settings.saveToFiles();
        krel::Settings again;
        again.loadFromFile(path);
    }
    {
        krel::Localization texts;
        texts.loadFromResource(krel::Resource(path, krel::Resource::LanguageJson));
        (void)texts.translateIndex(3);
    }
    {
        krel::IconFactory icons;
        icons.loadFromResource(krel::Resource(path, krel::Resource::IconsJson));
    }
    readMenus(path);
    {
        const QList<krel::ScenePresetCategory> shipped = krel::readShippedPresets(bytes);
        for (const krel::ScenePresetCategory& category : shipped)
            for (const krel::ScenePreset& preset : category.presets)
                (void)krel::ScenePreset(preset.toJson());
        const krel::ScenePresetCategory recent = krel::readRecentPresets(bytes);
        for (const krel::ScenePreset& preset : recent.presets)
            (void)(preset == krel::ScenePreset(preset.toJson()));
    }
    return 0;
}
