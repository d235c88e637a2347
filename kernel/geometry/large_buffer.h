#pragma once
// Working lists of tens of megabytes (the spans of a graphic with hundreds
// of thousands of corners) are larger than the C library keeps for reuse,
// so each one is mapped afresh and the system faults it in one 4 KiB page
// at a time, which on some machines costs more than the work written into
// it. Such lists are reserved here at their final size and the system is
// told that their storage may be backed by huge pages, which it then faults
// in 2 MiB at a time. Where the system offers no such pages the advice is
// ignored and the list is simply reserved.

#include <cstddef>
#include <vector>

namespace krel {

// Lists from this size on are advised; smaller ones come from memory the
// allocator reuses.
constexpr std::size_t LargeBufferBytes = std::size_t(4) << 20;

// Advises the whole huge pages inside [data, data + bytes). Harmless on
// memory already written: it only changes how later faults are served.
void adviseHugePages(void* data, std::size_t bytes);

// `list.reserve(count)`, advising the storage when the reserve moved the
// list to new storage of at least `LargeBufferBytes`.
template <class T>
void reserveLarge(std::vector<T>& list, std::size_t count)
{
    if (count <= list.capacity())
        return;
    list.reserve(count);
    if (list.capacity() * sizeof(T) >= LargeBufferBytes)
        adviseHugePages(list.data(), list.capacity() * sizeof(T));
}

} // namespace krel
