// Feeds arbitrary bytes to the variable record reader (several records in a
// row, as a graphic stores them), then clones, merges, resizes and writes
// back whatever was created.

#include "kernel/paint/variable.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    std::vector<std::unique_ptr<krel::BaseVariable>> read;
    for (int i = 0; i < 8 && in.status() == QDataStream::Ok && !in.atEnd(); ++i) {
        krel::BaseVariable* v = nullptr;
        in >> v;
        if (v)
            read.emplace_back(v);
    }
    for (const auto& v : read) {
        std::unique_ptr<krel::BaseVariable> copy(v->clone());
        copy->merge(v.get(), 3);
        copy->resize(5);
        QByteArray again;
        {
            QDataStream out(&again, QIODevice::WriteOnly);
            out << copy.get();
        }
        QDataStream back(again);
        krel::BaseVariable* r = nullptr;
        back >> r;
        std::unique_ptr<krel::BaseVariable> owned(r);
        if (back.status() != QDataStream::Ok || !r || r->variableType() != v->variableType())
            __builtin_trap();
    }
    return 0;
}
