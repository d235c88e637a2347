#pragma once
// The selected component indices of one graphic, as a sorted list of
// inclusive index ranges. The mask names its graphic by id; the kind of
// component its indices count is held by the graphic mask that owns it.
//
// Blocks are sorted, never overlap and never touch, so a given index set has
// exactly one block list. `lowerBound` and `upperBound` are a quick range
// check that may enclose more than the selection: selecting widens them,
// deselecting leaves them. The block 0..0xFFFFFFFF selects every index; index
// arithmetic saturates at 0xFFFFFFFF, so that block survives `insert`.
//
// A mask is used by one thread at a time.

#include "kernel/geometry/component.h"
#include "kernel/geometry/graphic_id.h"

#include <QDataStream>
#include <QMetaType>

#include <cstdint>
#include <vector>

namespace krel {

class ComponentMask {
public:
    struct MaskBlock {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        MaskBlock() = default;
        MaskBlock(std::uint32_t f, std::uint32_t l) : first(f), last(l) {}
        friend bool operator==(const MaskBlock& a, const MaskBlock& b) { return a.first == b.first && a.last == b.last; }
        friend bool operator!=(const MaskBlock& a, const MaskBlock& b) { return !(a == b); }
    };

    enum MergeMode : std::int32_t { Add = 0, Subtract = 1, Toggle = 2, Replace = 3 };

    GraphicId graphicId;
    std::uint32_t lowerBound = NoIndex;
    std::uint32_t upperBound = 0;
    // Copied and streamed; nothing in the kernel sets it, so `isFilled`
    // answers false for every mask the system builds.
    std::uint32_t fillState = 0;
    std::vector<MaskBlock> blocks;

    // Empty, or with `filled` the unbounded block 0..0xFFFFFFFF.
    explicit ComponentMask(bool filled = false);
    explicit ComponentMask(const GraphicId& id);
    explicit ComponentMask(const std::vector<unsigned int>& indices);

    bool operator[](unsigned long index) const;
    bool isFilled(unsigned int count) const;
    std::uint32_t firstSelected() const;
    // Sum of block lengths in 32-bit arithmetic (the unbounded block counts 0).
    std::uint32_t selectionCount() const;
    // Selected indices below `count`; 0xFFFFFFFF means no limit.
    std::vector<unsigned int> toVector(unsigned int count) const;
    std::uint32_t memoryUsage() const;

    // Same id and same blocks; bounds and fill state are not compared.
    bool operator==(const ComponentMask& other) const;
    bool operator!=(const ComponentMask& other) const { return !(*this == other); }

    void setIndex(unsigned int index, bool select);
    void setRange(unsigned int first, unsigned int last, bool select);
    void checkMergeBlocks(unsigned int index);
    // Room for `count` new components at `position`: later indices move up,
    // a block spanning the position stretches over the new ones.
    void insert(unsigned int position, unsigned int count);
    void merge(const ComponentMask& other, MergeMode mode);
    void clear() { blocks.clear(); }
    void fill(unsigned int last, bool select);
    void invert(unsigned int last);
    void fromVector(const std::vector<unsigned int>& indices);

private:
    void joinTouching();
    std::vector<MaskBlock>::const_iterator firstAbove(std::uint64_t index) const;
};

// Record (no version): GraphicId record, int32 lower and upper bound, the
// blocks as a counted list (uint32 count, then first and last of each), int32
// fill state. The reader replaces the blocks; on a damaged record it leaves
// the mask unchanged and the stream status tells.
QDataStream& operator<<(QDataStream& s, const ComponentMask& mask);
QDataStream& operator>>(QDataStream& s, ComponentMask& mask);

} // namespace krel

Q_DECLARE_METATYPE(krel::ComponentMask)
