// Feeds arbitrary bytes, as a file, to the readers of the program's
// resource files: settings (loaded and written back), language files, icon
// tables and the version header of preset files.

#include "studio/core/icon_factory.h"
#include "studio/core/localization.h"
#include "studio/core/settings.h"
#include "studio/core/version_header.h"
#include "studio/core/resource_manager.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>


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
    return 0;
}
