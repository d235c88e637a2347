// Feeds arbitrary bytes, as a plug-in folder's "help/help.json", to the help
// table reader, then looks pages up by the ids a table usually holds and by
// ids it may not hold.

#include "studio/core/help_manager.h"
#include "studio/plugins/iplugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

class FolderPlugin : public krel::IPlugin
{
public:
    explicit FolderPlugin(const QString& folder) { setFolderPath(folder); }
    bool initialize(const krel::PluginContext&) override { return true; }
    QVersionNumber version() override { return QVersionNumber(1); }
    QString name() override { return QStringLiteral("fuzz"); }
    QString description() override { return QString(); }
    QString id() override { return QStringLiteral("krel.fuzz.help"); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir().mkpath(dir.path() + QStringLiteral("/help")))
        return 0;
    {
        QFile file(dir.path() + QStringLiteral("/help/help.json"));
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    FolderPlugin plugin(dir.path());
    krel::HelpManager help;
    help.pluginAdded(&plugin);
    help.pluginAdded(nullptr);
    for (const char* id : {"invalid", "krel.core.node.material", "", "a"})
        (void)help.urlForId(QByteArray(id));
    help.showHelp(QByteArrayLiteral("krel.core.node.material"), 3);
    return 0;
}
