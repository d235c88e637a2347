// Feeds arbitrary bytes to the guide list a scene record holds (a count,
// then 26-byte guide records). Whatever reads whole is written again and
// must read back to the same guides.

#include "fuzz/fuzz_support.h"
#include "studio/document/viewport_guide.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDataStream in(krel::fuzz::inputBytes(data, size));
    std::vector<krel::ViewportGuide*> read;
    const bool whole = krel::readGuideList(in, read);
    std::vector<std::unique_ptr<krel::ViewportGuide>> owned(read.begin(), read.end());
    if (!whole)
        return 0;

    QList<krel::ViewportGuide*> list;
    for (const auto& g : owned)
        list.append(g.get());
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        krel::writeGuideList(out, list);
    }
    if (bytes.size() != 4 + 26 * list.size())
        __builtin_trap();
    QDataStream back(bytes);
    std::vector<krel::ViewportGuide*> again;
    const bool wholeAgain = krel::readGuideList(back, again);
    std::vector<std::unique_ptr<krel::ViewportGuide>> ownedAgain(again.begin(), again.end());
    if (!wholeAgain || again.size() != read.size())
        __builtin_trap();
    for (std::size_t i = 0; i < again.size(); ++i) {
        const krel::ViewportGuide& a = *owned[i];
        const krel::ViewportGuide& b = *ownedAgain[i];
        const bool sameAngle = a.angle() == b.angle() || (a.angle() != a.angle() && b.angle() != b.angle());
        if (!sameAngle || a.visible() != b.visible() || a.snappable() != b.snappable())
            __builtin_trap();
    }
    return 0;
}
