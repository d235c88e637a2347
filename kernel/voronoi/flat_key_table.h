#pragma once
// A hash table from 64-bit keys to 32-bit values in one flat array with
// linear probing: no allocation per entry and one cache line per lookup in
// the common case, for the hundreds of thousands of keys a large diagram's
// drawing looks up.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace krel {

class FlatKeyTable
{
public:
    // The one value that cannot be stored: it marks an empty slot.
    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;

    // Room for `count` keys without growing.
    void reserve(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * count)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }

    // The value of `key`, or Empty.
    std::uint32_t find(std::uint64_t key) const
    {
        if (m_slots.empty())
            return Empty;
        for (std::size_t i = home(key);; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (s.value == Empty || s.key == key)
                return s.value;
        }
    }

    // The value slot of `key`; a key not yet present is added with `value`
    // (which must not be Empty) and `added` is set.
    std::uint32_t& insert(std::uint64_t key, std::uint32_t value, bool& added)
    {
        if (2 * (m_size + 1) > m_slots.size())
            rehash(m_slots.empty() ? 16 : 2 * m_slots.size());
        for (std::size_t i = home(key);; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (s.value == Empty) {
                s.key = key;
                s.value = value;
                ++m_size;
                added = true;
                return s.value;
            }
            if (s.key == key) {
                added = false;
                return s.value;
            }
        }
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t value = Empty;
    };

    std::size_t home(std::uint64_t key) const
    {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift) & m_mask;
    }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(capacity, Slot());
        m_mask = capacity - 1;
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c /= 2)
            --m_shift;
        m_size = 0;
        bool added = false;
        for (const Slot& s : old)
            if (s.value != Empty)
                insert(s.key, s.value, added);
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    unsigned m_shift = 64;
    std::size_t m_size = 0;
};

} // namespace krel
