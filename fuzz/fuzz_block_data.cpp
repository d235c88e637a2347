// Feeds arbitrary bytes to the block data reader, several records in a row,
// and checks that whatever was read whole writes back and reads back the
// same.

#include "plugins/standard/diagram/block_data.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <memory>

// Reads up to eight records from one input, stopping at the first stream error or at the end. Even
// a failed read must hand back a block that has no node and no diagram block attached. A record
// read whole is written, read again and compared field by field, then written once more; any
// mismatch traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    for (int i = 0; i < 8 && in.status() == QDataStream::Ok && !in.atEnd(); ++i) {
        krel::standard::BlockData* raw = nullptr;
        in >> raw;
        std::unique_ptr<krel::standard::BlockData> read(raw);
        if (!read || read->node() || read->block())
            __builtin_trap();
        if (in.status() != QDataStream::Ok)
            break;
        QByteArray again;
        {
            QDataStream out(&again, QIODevice::WriteOnly);
            out << read.get();
        }
        QDataStream back(again);
        krel::standard::BlockData* second = nullptr;
        back >> second;
        std::unique_ptr<krel::standard::BlockData> owned(second);
        if (back.status() != QDataStream::Ok || !second || second->uniqueId() != read->uniqueId()
            || second->position() != read->position() || second->showParameters() != read->showParameters()
            || second->isDocked() != read->isDocked())
            __builtin_trap();
        QByteArray third;
        {
            QDataStream out(&third, QIODevice::WriteOnly);
            out << second;
        }
        // Compared with the first rewrite, not with the input bytes, so this also covers stored
        // data that the four getters above do not show.
        if (third != again)
            __builtin_trap();
    }
    return 0;
}
