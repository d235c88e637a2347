// Feeds arbitrary bytes to the node record reader, as scratch files, undo
// records and graph bodies hand it records: one record after the other
// until the stream fails. Registered kinds: a plain node and a graph, so
// records nest. Whatever is read must write and read back, go into a graph,
// be restored and be deleted without trouble.

#include "fuzz/fuzz_application.h"
#include "studio/core/krel_core.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application(krel::fuzz::registerNodeAndGraph);
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    krel::Graph holder("krel.fuzz.graph", 0);
    while (in.status() == QDataStream::Ok && !in.atEnd()) {
        krel::Node* node = nullptr;
        in >> node;
        if (!node) {
            if (in.status() == QDataStream::Ok)
                __builtin_trap();
            break;
        }
        if (in.status() != QDataStream::Ok)
            __builtin_trap();
        QByteArray again;
        {
            QDataStream out(&again, QIODevice::WriteOnly);
            out << node;
        }
        QDataStream back(again);
        krel::Node* copy = nullptr;
        back >> copy;
        std::unique_ptr<krel::Node> owned(copy);
        if (!copy || back.status() != QDataStream::Ok)
            __builtin_trap();
        holder.insertNode(node);
        node->restore(&holder);
        (void)node->memoryUsage();
    }
    holder.sortForDependencies();
    return 0;
}
