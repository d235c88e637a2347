#pragma once
// Reading counted lists from data streams that may be truncated, corrupt or
// hostile.
//
// Stored counts are never trusted: nothing is reserved from them, and the
// entries are read one at a time, so a count far beyond the data ends where
// the data ends instead of in a huge allocation or a long loop.

#include <QDataStream>

#include <cstdint>

namespace krel {

// Reads `count` entries with `readOne(stream, entry)` and appends each one
// to `out` as soon as it was read whole (the stream still Ok). A negative
// count reads nothing and marks the stream corrupt. Reading stops at the
// first entry that leaves the stream in an error state; that entry is not
// appended. True when every entry was read.
//
// `out` needs `push_back` of `Entry`; each entry starts as a copy of
// `initial` before it is read, for readers that leave fields alone.
template <class Entry, class Container, class ReadOne>
bool readCountedEntries(QDataStream& s, std::int64_t count, Container& out, ReadOne&& readOne,
                        const Entry& initial = Entry {})
{
    if (s.status() != QDataStream::Ok)
        return false;
    if (count < 0) {
        s.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        Entry e(initial);
        readOne(s, e);
        if (s.status() != QDataStream::Ok)
            return false;
        out.push_back(std::move(e));
    }
    return true;
}

// The same for entries that have their own `operator>>`.
template <class Entry, class Container>
bool readCountedEntries(QDataStream& s, std::int64_t count, Container& out)
{
    return readCountedEntries<Entry>(s, count, out, [](QDataStream& in, Entry& e) { in >> e; });
}

} // namespace krel
