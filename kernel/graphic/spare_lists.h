#pragma once
// Per-thread spare capacity for the large lists that operations over whole
// graphics (the booleans above all) make and drop on every call. Memory
// freed at the end of an operation goes back to the system, and faulting
// it in again on the next one cost more than the work itself on long
// outlines; a thread keeps the capacity of lists dropped for its next
// operation instead, a few lists per element type and none larger than
// kKeepBytes (lists of some thousands of spans or curves: what a thread
// keeps stays within a few tens of megabytes whatever it met).

#include "kernel/geometry/shared_list.h"

#include <cstddef>
#include <vector>

namespace krel {

namespace spare_lists {

constexpr std::size_t kKeepBytes = std::size_t(1) << 20;
constexpr int kSlots = 6;

template <class T>
std::vector<T>* spareSlots()
{
    thread_local std::vector<T> kept[kSlots];
    return kept;
}

// An empty list with the largest spare capacity of its type, if any.
template <class T>
std::vector<T> take()
{
    std::vector<T>* kept = spareSlots<T>();
    int best = -1;
    for (int i = 0; i < kSlots; ++i)
        if (kept[i].capacity() > 0 && (best < 0 || kept[i].capacity() > kept[best].capacity()))
            best = i;
    std::vector<T> out;
    if (best >= 0)
        out.swap(kept[best]);
    out.clear();
    return out;
}

// Keeps the list's capacity for a later `take` (the list is left empty),
// in place of the smallest kept one when all kept are taken.
template <class T>
void give(std::vector<T>& list)
{
    list.clear();
    if (list.capacity() == 0 || list.capacity() * sizeof(T) > kKeepBytes)
        return;
    std::vector<T>* kept = spareSlots<T>();
    int smallest = 0;
    for (int i = 1; i < kSlots; ++i)
        if (kept[i].capacity() < kept[smallest].capacity())
            smallest = i;
    if (kept[smallest].capacity() < list.capacity())
        kept[smallest].swap(list);
}

// Makes room for at least n items; a list that must grow gets half as
// much again, so that the lists passed round settle at sizes that serve
// the next operation too.
template <class T>
void reserveAtLeast(std::vector<T>& list, std::size_t n)
{
    if (list.capacity() < n)
        list.reserve(n + n / 2);
}

// The same for a shared list: only a list no other copy holds gives its
// capacity; a shared one is just let go.
template <class T>
void give(SharedList<T>& list)
{
    if (list.isShared()) {
        list.clear();
        return;
    }
    std::vector<T> own = list.take();
    give(own);
}

template <class T>
void reserveAtLeast(SharedList<T>& list, std::size_t n)
{
    if (list.capacity() < n || list.isShared())
        list.reserve(n + n / 2);
}

} // namespace spare_lists
} // namespace krel
