// Feeds arbitrary bytes to the component mask and graphic mask record
// readers (the first byte picks which), then runs the mask operations over
// what was read and writes it back.

#include "fuzz/fuzz_support.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/masks/component_mask.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

using namespace krel;

namespace {

// The mask comes by value, so the edits below stay in this copy: the caller still writes the mask
// as it was read, and the masks of a const reference can be passed in.
void exercise(ComponentMask m)
{
    ComponentMask other(std::vector<unsigned> {1, 2, 3, 9});
    m[5];
    m.selectionCount();
    m.toVector(1000);
    m.firstSelected();
    // Merges run in both directions for mode values 0 to 3. The copy c starts from m on each pass,
    // while other keeps the result of earlier passes and so meets later modes with changed
    // contents.
    for (int mode = 0; mode < 4; ++mode) {
        ComponentMask c = m;
        c.merge(other, ComponentMask::MergeMode(mode));
        other.merge(m, ComponentMask::MergeMode(mode));
    }
    m.insert(4, 3);
    m.setIndex(7, true);
    m.setIndex(7, false);
    m.setRange(2, 40, true);
    m.setRange(10, 20, false);
    m.invert(50);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = krel::fuzz::payloadAfterSelector(data, size);
    QDataStream in(bytes);
    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    // An even first byte picks the component mask, an odd one the graphic mask: 4 gives the
    // former, 7 the latter.
    if (data[0] % 2 == 0) {
        ComponentMask m;
        in >> m;
        if (in.status() == QDataStream::Ok) {
            exercise(m);
            out << m;
        }
        return 0;
    }
    GraphicMask m;
    in >> m;
    if (in.status() != QDataStream::Ok)
        return 0;
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addChild(g, trans_affine());
    for (const ComponentMask& c : m.masks)
        exercise(c);
    // Changes go to a copy, which leaves m as read to be the second operand of the merge.
    GraphicMask copy = m;
    copy.size();
    copy.moreThanOne();
    copy.hasSelection();
    copy.maskForGraphic(g);
    copy.merge(m, GraphicMask::Toggle);
    copy.invert(&g);
    copy.fillIfEmpty(&g, true);
    copy.initialize(&g);
    out << copy;
    return 0;
}
