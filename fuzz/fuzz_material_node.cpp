// Feeds arbitrary bytes to the material node's record body: the first byte
// picks the node version the header would give (0 to 2), the rest is the
// body. Whatever reads cleanly must evaluate, write and read back with the
// same parameters.

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/node_cache.h"
#include "studio/nodes/material_node.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (size == 0)
        return 0;
    krel::Node::ReadInfo info;
    info.applicationVersion = QVersionNumber(1, 2, 25);
    info.nodeVersion = qint32(data[0] % 3);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));

    krel::MaterialNode node;
    QDataStream in(bytes);
    node.readFromStream(in, info);
    if (in.status() != QDataStream::Ok)
        return 0;
    for (krel::Parameter* p : node.parameters())
        (void)node.parameterData(p->id(), krel::Parameter::NameRole);
    {
        krel::NodeCache cache(&node, nullptr);
        node.evaluate(&cache, krel::EvaluationContext());
    }
    (void)node.material().memoryUsage();

    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        node.writeToStream(out, krel::Node::WriteInfo());
    }
    krel::MaterialNode copy;
    QDataStream back(again);
    info.nodeVersion = 2;
    copy.readFromStream(back, info);
    if (back.status() != QDataStream::Ok || copy.parameters().size() != node.parameters().size())
        __builtin_trap();
    return 0;
}
