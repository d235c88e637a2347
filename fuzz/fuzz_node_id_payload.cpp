// Feeds arbitrary bytes to the diagram viewer's reader of dragged node
// kinds, once as they are and once behind this process's id (so the count
// and the ids are reached), and checks that an accepted payload writes
// back to the same ids and a refused one hands out nothing.

#include "plugins/standard/diagram/diagram_viewer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

namespace fuzz_node_id_payload {

void check(const QByteArray& payload)
{
    QList<QByteArray> ids {QByteArrayLiteral("stale")};
    const bool ok = krel::standard::DiagramViewer::readNodeIdPayload(payload, &ids);
    if (!ok) {
        if (!ids.isEmpty())
            __builtin_trap();
        return;
    }
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << qint64(QCoreApplication::applicationPid()) << qint32(ids.size());
        for (const QByteArray& id : qAsConst(ids))
            out << id;
    }
    QList<QByteArray> back;
    if (!krel::standard::DiagramViewer::readNodeIdPayload(again, &back) || back != ids)
        __builtin_trap();
}

} // namespace fuzz_node_id_payload

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    fuzz_node_id_payload::check(bytes);
    QByteArray ours;
    {
        QDataStream out(&ours, QIODevice::WriteOnly);
        out << qint64(QCoreApplication::applicationPid());
    }
    ours.append(bytes);
    fuzz_node_id_payload::check(ours);
    return 0;
}
