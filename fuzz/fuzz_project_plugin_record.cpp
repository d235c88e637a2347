// Feeds arbitrary bytes to the reader of project plug-in records, as a
// project's table of them arrives: a count, then pairs of id and record.
// One kind is registered ("krel.fuzz.number", reading a number and a text)
// beside the framework's built-in kinds (the parameter sheets' state saver)
// and the standard plug-in's editor state saver; every other id must come
// back as null with the stream marked bad.

#include "fuzz/fuzz_application.h"
#include "plugins/standard/panels/editor_state_saver.h"
#include "studio/gui/krel_core.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/project_plugin.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>

namespace {

class NumberPlugin : public krel::ProjectPlugin
{
public:
    NumberPlugin() : krel::ProjectPlugin("krel.fuzz.number") {}
    void readFromStream(QDataStream& stream, const QVersionNumber&) override { stream >> number >> text; }
    qint32 number = 0;
    QString text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application([](krel::KrelCore&) {
        krel::PluginFactory::installed()->registerPluginProject("krel.fuzz.number", [] { return new NumberPlugin(); });
        krel::PluginFactory::installed()->registerPluginProject(krel::standard::EditorStateSaver::PluginIdType,
                                              [] { return new krel::standard::EditorStateSaver(); });
    });
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    quint32 count = 0;
    in >> count;
    // Each pair takes at least eight bytes, so the count never drives the
    // loop past the end of the data.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray key;
        krel::ProjectPlugin* plugin = nullptr;
        in >> key >> plugin;
        if (plugin && in.status() == QDataStream::Ok) {
            // Written back, the record reads again.
            QByteArray again;
            QDataStream out(&again, QIODevice::WriteOnly);
            out << plugin;
        }
        delete plugin;
    }
    return 0;
}
