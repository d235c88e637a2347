// Feeds arbitrary bytes to the node drag payload decoder: as they come, with
// this process's id written over their head (a payload from another process
// never gets past the id), and after a real payload of live nodes.

#include "studio/graph/node.h"
#include "studio/graph/node_drag.h"

#include <QCoreApplication>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

    krel::Node a("krel.fuzz.node", 0);
    krel::Node b("krel.fuzz.node", 0);
    const QList<krel::Node*> live = {&a, nullptr, &b};

    (void)krel::NodeDrag::decode(bytes, true, live);
    (void)krel::NodeDrag::decode(bytes, false, live);

    QByteArray here;
    {
        QDataStream out(&here, QIODevice::WriteOnly);
        out << qint64(QCoreApplication::applicationPid());
    }
    here += bytes.mid(8);
    const QList<krel::Node*> found = krel::NodeDrag::decode(here, true, live);
    for (krel::Node* n : found)
        if (n != &a && n != &b)
            __builtin_trap();

    QByteArray real = krel::NodeDrag::encode({&b, &a});
    real += bytes;
    if (krel::NodeDrag::decode(real, true, live) != QList<krel::Node*>({&b, &a}))
        __builtin_trap();
    return 0;
}
