/*
 * Edits, queries, combines and streams a selection kept as sorted, separate index ranges.
 * Membership tests and single-index edits find their place through one bisection helper, which
 * works only on a sorted list, so an edit must leave the blocks sorted and apart. Range edits and
 * the merge sweep walk the list in ascending order, build a new one and swap it in. Lookups test
 * the two bounds before the blocks, so selecting an index must also widen them, or it would read
 * as unselected.
 */
#include "kernel/masks/component_mask.h"

#include "kernel/geometry/component.h"
#include "kernel/geometry/stream_utils.h"

#include <algorithm>

namespace krel {

namespace {

// Held in 64 bits so that one more gives 2^32, the exclusive end of an unlimited listing, instead
// of wrapping to 0.
constexpr std::uint64_t kTop = 0xFFFFFFFFull;

} // namespace

ComponentMask::ComponentMask(bool filled)
{
    // An unfilled mask keeps the crossed default bounds, lower NoIndex and upper 0, which already
    // reject every index.
    if (filled) {
        blocks.emplace_back(0u, NoIndex);
        lowerBound = 0;
        upperBound = NoIndex;
    }
}

ComponentMask::ComponentMask(const GraphicId& id) : graphicId(id) {}

ComponentMask::ComponentMask(const std::vector<unsigned int>& indices)
{
    // The input may be unsorted or repeat itself: setIndex finds each place and ignores an index
    // that is already selected.
    for (unsigned int i : indices)
        setIndex(i, true);
}

bool ComponentMask::operator[](unsigned long index) const
{
    // Bounds can be wider than the selection, so passing this test proves nothing and the block
    // search must still decide.
    if (index < lowerBound || index > upperBound)
        return false;
    // The block that could hold the index is the one before the first block
    // starting above it.
    const auto it = firstAbove(index);
    return it != blocks.begin() && index <= std::prev(it)->last;
}

std::vector<ComponentMask::MaskBlock>::const_iterator ComponentMask::firstAbove(std::uint64_t index) const
{
    // Selections mostly grow at the end: past the last block's start the
    // answer is the end without a search.
    if (blocks.empty() || index >= blocks.back().first)
        return blocks.end();
    // The comparison is strict, so a block starting exactly at the index counts as its
    // predecessor. With {2..4, 8..9}, index 4 yields the block at 8 and index 1 yields the
    // beginning.
    return std::upper_bound(blocks.begin(), blocks.end(), index,
                            [](std::uint64_t i, const MaskBlock& b) { return i < b.first; });
}

bool ComponentMask::isFilled(unsigned int count) const
{
    return fillState != 0 && blocks.size() == 1 && blocks.front().first == 0 && blocks.front().last >= count;
}

std::uint32_t ComponentMask::firstSelected() const
{
    // Taken from the front block, not from lowerBound, which may lie below the selection after a
    // deselect.
    return blocks.empty() ? NoIndex : blocks.front().first;
}

std::uint32_t ComponentMask::selectionCount() const
{
    std::uint32_t n = 0;
    for (const MaskBlock& b : blocks)
        n += b.last - b.first + 1u;
    return n;
}

std::vector<unsigned int> ComponentMask::toVector(unsigned int count) const
{
    std::vector<unsigned int> out;
    const std::uint64_t limit = (count == NoIndex) ? kTop + 1 : std::uint64_t(count);
    for (const MaskBlock& b : blocks) {
        if (b.first >= limit)
            break;
        // Cuts a block that straddles the limit: 3..9 with a count of 5 gives 3 and 4.
        const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(b.last) + 1, limit);
        for (std::uint64_t i = b.first; i < end; ++i)
            out.push_back(static_cast<unsigned int>(i));
    }
    return out;
}

std::uint32_t ComponentMask::memoryUsage() const
{
    return std::uint32_t(sizeof(ComponentMask) + sizeof(GraphicId) + 4 * graphicId.path.size() + 8 * blocks.size());
}

bool ComponentMask::operator==(const ComponentMask& other) const
{
    // A set has only one block list, so equal lists mean equal selections.
    return blocks.size() == other.blocks.size() && graphicId == other.graphicId && blocks == other.blocks;
}

void ComponentMask::setIndex(unsigned int index, bool select)
{
    const std::uint64_t i = index;
    // Blocks are sorted and apart, so the first block starting above the
    // index is found by bisection and only its predecessor can hold it.
    const std::size_t k = std::size_t(firstAbove(i) - blocks.cbegin());
    const bool inPrevious = k > 0 && i <= blocks[k - 1].last;
    if (!select) {
        if (!inPrevious)
            return;
        MaskBlock& b = blocks[k - 1];
        // The one-index block goes first: past this test the block holds at least two indices, so
        // moving one end inwards can neither wrap nor cross the other end.
        if (b.first == i && b.last == i)
            blocks.erase(blocks.begin() + std::ptrdiff_t(k - 1));
        else if (b.first == i)
            b.first = index + 1;
        else if (b.last == i)
            b.last = index - 1;
        else {
            // An inner index splits its block: 2..6 without 4 becomes 2..3 and 5..6. The tail is
            // copied before b.last is cut, and b is not used after the insert, which may
            // reallocate the list.
            const MaskBlock tail(index + 1, b.last);
            b.last = index - 1;
            blocks.insert(blocks.begin() + std::ptrdiff_t(k), tail);
        }
        return;
    }

    if (inPrevious)
        return;
    if (k < blocks.size()) {
        MaskBlock& b = blocks[k];
        // Growing the next block downwards may make it touch the previous one: with {2..4, 6..9},
        // selecting 5 first gives 5..9, and checkMergeBlocks then joins both into 2..9.
        if (std::uint64_t(b.first) == i + 1)
            b.first = index;
        else if (k > 0 && std::uint64_t(blocks[k - 1].last) + 1 == i)
            blocks[k - 1].last = index;
        else
            blocks.insert(blocks.begin() + std::ptrdiff_t(k), MaskBlock(index, index));
        checkMergeBlocks(index);
        // A block above the index already exists here, so only the lower bound can need widening.
        if (index < lowerBound)
            lowerBound = index;
        return;
    }
    if (blocks.empty()) {
        // Without blocks the old bounds enclose nothing, so they are set afresh. This lets
        // fromVector clear just the blocks before it selects.
        lowerBound = index;
        blocks.emplace_back(index, index);
        upperBound = index;
    } else if (std::uint64_t(blocks.back().last) + 1 == i) {
        blocks.back().last = index;
        // The bound may already lie above the last block; one more still covers the new index.
        upperBound = saturatedIndexAdd(upperBound, 1);
        checkMergeBlocks(index);
    } else {
        blocks.emplace_back(index, index);
        upperBound = index;
    }
}

// Joins two blocks that a newly selected index has brought together. The index must already be in
// the list.
void ComponentMask::checkMergeBlocks(unsigned int index)
{
    if (blocks.size() < 2)
        return;
    // Apart blocks: only the block starting at the index (G) can follow one
    // ending just before it (F).
    const auto above = firstAbove(index);
    if (above == blocks.cbegin())
        return;
    const std::size_t g = std::size_t(above - blocks.cbegin()) - 1;
    if (blocks[g].first != index || g == 0)
        return;
    const std::size_t f = g - 1;
    if (std::uint64_t(blocks[f].last) + 1 != index)
        return;
    blocks[f].last = blocks[g].last;
    blocks.erase(blocks.begin() + std::ptrdiff_t(g));
}

void ComponentMask::setRange(unsigned int first, unsigned int last, bool select)
{
    if (first > last)
        std::swap(first, last);
    std::uint64_t a = first;
    std::uint64_t b = last;
    if (select) {
        std::vector<MaskBlock> kept;
        kept.reserve(blocks.size() + 1);
        for (const MaskBlock& blk : blocks) {
            // Absorbs blocks that overlap or touch the range. One pass is enough: the old blocks
            // are apart, so growing to the edge of one cannot reach another. Selecting 4..7 in
            // {2..3, 8..9} gives 2..9.
            if (blk.first <= b + 1 && std::uint64_t(blk.last) + 1 >= a) {
                a = std::min<std::uint64_t>(a, blk.first);
                b = std::max<std::uint64_t>(b, blk.last);
            } else {
                kept.push_back(blk);
            }
        }
        auto pos = std::find_if(kept.begin(), kept.end(), [&](const MaskBlock& blk) { return blk.first > b; });
        kept.insert(pos, MaskBlock(std::uint32_t(a), std::uint32_t(b)));
        blocks.swap(kept);
        if (a < lowerBound)
            lowerBound = std::uint32_t(a);
        if (b > upperBound)
            upperBound = std::uint32_t(b);
        return;
    }
    std::vector<MaskBlock> kept;
    kept.reserve(blocks.size() + 1);
    for (const MaskBlock& blk : blocks) {
        if (blk.last < a || blk.first > b) {
            kept.push_back(blk);
            continue;
        }
        // A block may leave a piece on either side: 0..9 without 3..5 becomes 0..2 and 6..9. The
        // tests also rule out wrapping, since a is above 0 in the first and b below the top in the
        // second.
        if (blk.first < a)
            kept.emplace_back(blk.first, std::uint32_t(a - 1));
        if (blk.last > b)
            kept.emplace_back(std::uint32_t(b + 1), blk.last);
    }
    blocks.swap(kept);
}

void ComponentMask::insert(unsigned int position, unsigned int count)
{
    for (MaskBlock& b : blocks) {
        if (b.last >= position) {
            b.last = saturatedIndexAdd(b.last, count);
            // A block starting exactly at the position keeps its start, so the new components join
            // the selection. Inserting 2 at 3 turns {2..4, 8..9} into {2..6, 10..11}.
            if (b.first > position)
                b.first = saturatedIndexAdd(b.first, count);
        }
    }
    if (lowerBound > position && lowerBound != NoIndex)
        lowerBound = saturatedIndexAdd(lowerBound, count);
    if (upperBound >= position)
        upperBound = saturatedIndexAdd(upperBound, count);
    // Blocks pushed against the top of the index range meet there.
    joinTouching();
}

void ComponentMask::joinTouching()
{
    if (blocks.size() < 2)
        return;
    std::vector<MaskBlock> out;
    out.reserve(blocks.size());
    for (const MaskBlock& b : blocks) {
        if (!out.empty() && std::uint64_t(b.first) <= std::uint64_t(out.back().last) + 1)
            out.back().last = std::max(out.back().last, b.last);
        else
            out.push_back(b);
    }
    blocks.swap(out);
}

void ComponentMask::fill(unsigned int last, bool select)
{
    // Replaces the whole selection; with `select` false nothing stays selected, whatever `last`
    // is.
    blocks.clear();
    if (select)
        blocks.emplace_back(0u, last);
    lowerBound = 0;
    upperBound = last;
}

void ComponentMask::invert(unsigned int last)
{
    if (blocks.empty()) {
        blocks.emplace_back(0u, last);
        lowerBound = 0;
        upperBound = last;
        return;
    }
    std::vector<MaskBlock> out;
    // g is the first index not yet handled, in 64 bits because it reaches 2^32 after a top block.
    // Inverting {0..2, 5..6} up to 9 gives {3..4, 7..9}.
    std::uint64_t g = 0;
    std::size_t k = 0;
    if (blocks.front().first == 0) {
        g = std::uint64_t(blocks.front().last) + 1;
        k = 1;
    }
    for (; k < blocks.size(); ++k) {
        // Gaps between blocks are emitted even beyond `last`; only the tail
        // is limited by it.
        out.emplace_back(std::uint32_t(g), blocks[k].first - 1);
        g = std::uint64_t(blocks[k].last) + 1;
    }
    if (g <= last)
        out.emplace_back(std::uint32_t(g), last);
    blocks.swap(out);
    // When nothing is left the old bounds stay, which is harmless because a lookup then finds no
    // block.
    if (!blocks.empty()) {
        lowerBound = blocks.front().first;
        upperBound = blocks.back().last;
    }
}

void ComponentMask::fromVector(const std::vector<unsigned int>& indices)
{
    blocks.clear();
    for (unsigned int i : indices)
        setIndex(i, true);
}

void ComponentMask::merge(const ComponentMask& other, MergeMode mode)
{
    if (mode == Replace) {
        // Only the selection is taken over; the graphic id and fill state remain this mask's own.
        blocks = other.blocks;
        lowerBound = other.lowerBound;
        upperBound = other.upperBound;
        return;
    }
    if (mode != Add && mode != Subtract && mode != Toggle)
        return;

    // Sweep the boundaries of both masks (an opening at `first`, a closing at
    // `last` + 1, computed in 64 bits so the top block closes at 2^32) and
    // keep the stretches where the mode's rule holds; touching stretches
    // join, so the result is again the unique block list of its set.
    std::vector<std::uint64_t> cuts;
    cuts.reserve(2 * (blocks.size() + other.blocks.size()));
    for (const MaskBlock& b : blocks) {
        cuts.push_back(b.first);
        cuts.push_back(std::uint64_t(b.last) + 1);
    }
    for (const MaskBlock& b : other.blocks) {
        cuts.push_back(b.first);
        cuts.push_back(std::uint64_t(b.last) + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    std::size_t ia = 0;
    std::size_t ib = 0;
    // The cursors only move forward, so the stretches must be queried in ascending order.
    auto inside = [](const std::vector<MaskBlock>& list, std::size_t& cursor, std::uint64_t x) {
        while (cursor < list.size() && std::uint64_t(list[cursor].last) < x)
            ++cursor;
        return cursor < list.size() && list[cursor].first <= x;
    };

    std::vector<MaskBlock> out;
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
        // No block opens or closes inside a stretch, so testing its first index decides for all of
        // it. Toggling {0..4} with {3..6} cuts at 0, 3, 5 and 7 and keeps 0..2 and 5..6.
        const std::uint64_t lo = cuts[c];
        const std::uint64_t hi = cuts[c + 1] - 1;
        const bool a = inside(blocks, ia, lo);
        const bool b = inside(other.blocks, ib, lo);
        bool keep = false;
        switch (mode) {
        case Add: keep = a || b; break;
        case Subtract: keep = a && !b; break;
        case Toggle: keep = a != b; break;
        default: break;
        }
        if (!keep)
            continue;
        if (!out.empty() && std::uint64_t(out.back().last) + 1 == lo)
            out.back().last = std::uint32_t(hi);
        else
            out.emplace_back(std::uint32_t(lo), std::uint32_t(hi));
    }
    blocks.swap(out);
    if (blocks.empty()) {
        // Back to the crossed bounds of a new mask, which reject every index.
        lowerBound = NoIndex;
        upperBound = 0;
    } else {
        lowerBound = blocks.front().first;
        upperBound = blocks.back().last;
    }
}

QDataStream& operator<<(QDataStream& s, const ComponentMask& mask)
{
    // Indices above 0x7FFFFFFF go out as negative numbers, NoIndex as -1; the reader's casts to
    // unsigned restore them.
    s << mask.graphicId << qint32(mask.lowerBound) << qint32(mask.upperBound);
    s << quint32(mask.blocks.size());
    for (const ComponentMask::MaskBlock& b : mask.blocks)
        s << qint32(b.first) << qint32(b.last);
    s << qint32(mask.fillState);
    return s;
}

QDataStream& operator>>(QDataStream& s, ComponentMask& mask)
{
    GraphicId id;
    qint32 lower = 0;
    qint32 upper = 0;
    quint32 n = 0;
    s >> id >> lower >> upper >> n;
    std::vector<ComponentMask::MaskBlock> read;
    const bool whole = readCountedEntries<ComponentMask::MaskBlock>(
        s, std::int64_t(n), read, [](QDataStream& in, ComponentMask::MaskBlock& b) {
            qint32 first = 0;
            qint32 last = 0;
            in >> first >> last;
            b = ComponentMask::MaskBlock(std::uint32_t(first), std::uint32_t(last));
        }, ComponentMask::MaskBlock(0, 0));
    if (!whole)
        return s;
    qint32 fillState = 0;
    s >> fillState;
    if (s.status() != QDataStream::Ok)
        return s;
    // Assigned only after the last status check, so a stream that fails halfway cannot leave a
    // mixture of old and new fields.
    mask.graphicId = id;
    mask.lowerBound = std::uint32_t(lower);
    mask.upperBound = std::uint32_t(upper);
    mask.blocks.swap(read);
    mask.fillState = std::uint32_t(fillState);
    return s;
}

} // namespace krel
