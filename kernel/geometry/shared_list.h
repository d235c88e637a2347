#pragma once
// A list with the interface of std::vector whose copies share one block of
// items until one of them is written to (implicit sharing, copy on write).
//
// Long chains of graphic modifiers copy their input before editing it; with
// the large lists shared, a copy costs a reference count and an edit pays
// only for the lists it touches.
//
// Reading through a const list never copies: the const members return the
// shared items. Every non-const member that can hand out a writable
// reference, iterator or pointer (`operator[]`, `begin`, `data`, `edit`, ...)
// first makes the block this list's own. So read through a const reference
// (`std::as_const`, `cbegin`, `list()`) where nothing is written.
//
// Threads: the reference count is atomic, and a block with more than one
// owner is never written: copying a list that other threads only read, and
// detaching and writing one's own copy while they read the original, are
// safe. As with std::vector, one list object itself is not written from two
// threads at once. A reference or iterator obtained for writing is valid
// until the list is next copied: writing through it after a copy was made
// would write into the shared block.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace krel {

template <class T>
class SharedList {
public:
    using Vector = std::vector<T>;
    using value_type = T;
    using allocator_type = typename Vector::allocator_type;
    using size_type = typename Vector::size_type;
    using difference_type = typename Vector::difference_type;
    using reference = typename Vector::reference;
    using const_reference = typename Vector::const_reference;
    using pointer = typename Vector::pointer;
    using const_pointer = typename Vector::const_pointer;
    using iterator = typename Vector::iterator;
    using const_iterator = typename Vector::const_iterator;
    using reverse_iterator = typename Vector::reverse_iterator;
    using const_reverse_iterator = typename Vector::const_reverse_iterator;

    SharedList() noexcept = default;
    SharedList(const SharedList& other) noexcept : m_block(other.m_block) { retain(); }
    SharedList(SharedList&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    SharedList(const Vector& items) : m_block(items.empty() ? nullptr : new Block(items)) {}
    // Keeps the capacity of an empty list too (spare lists are handed in so).
    SharedList(Vector&& items) : m_block(items.capacity() == 0 ? nullptr : new Block(std::move(items))) {}
    SharedList(std::initializer_list<T> items) : SharedList(Vector(items)) {}
    explicit SharedList(size_type count, const T& value = T()) : SharedList(Vector(count, value)) {}
    template <class InputIt, class = typename std::iterator_traits<InputIt>::iterator_category>
    SharedList(InputIt first, InputIt last) : SharedList(Vector(first, last))
    {
    }
    ~SharedList() { release(); }

    SharedList& operator=(const SharedList& other) noexcept
    {
        if (m_block != other.m_block) {
            SharedList copy(other);
            swap(copy);
        }
        return *this;
    }
    SharedList& operator=(SharedList&& other) noexcept
    {
        if (this != &other) {
            release();
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }
    SharedList& operator=(const Vector& items)
    {
        if (isOwn()) {
            m_block->items = items;
            m_block->settled.store(false, std::memory_order_relaxed);
        } else
            *this = SharedList(items);
        return *this;
    }
    SharedList& operator=(Vector&& items)
    {
        *this = SharedList(std::move(items));
        return *this;
    }
    SharedList& operator=(std::initializer_list<T> items) { return *this = Vector(items); }

    // The items for reading; never copies.
    const Vector& list() const { return m_block ? m_block->items : emptyVector(); }
    operator const Vector&() const { return list(); }
    // The items for writing: made this list's own first.
    Vector& edit()
    {
        detach();
        if (m_block->settled.load(std::memory_order_relaxed))
            m_block->settled.store(false, std::memory_order_relaxed);
        return m_block->items;
    }
    // Takes the items out, leaving this list empty; copies them only when
    // they are shared.
    Vector take()
    {
        Vector out;
        if (isOwn())
            out = std::move(m_block->items);
        else if (m_block)
            out = m_block->items;
        release();
        return out;
    }

    // An empty list with room for at least `count` items, in a block this
    // thread kept from a list of the same room it dropped when there is one
    // (see `Spares` below). For lists made and dropped by the thousand (a
    // graphic's span lists, put together anew on each evaluation), where
    // the allocator's work for blocks that size is most of the cost of
    // making them. The block goes back to the spares of the thread that
    // drops its last owner, and is freed as any other once they are full.
    static SharedList withRoom(size_type count)
    {
        SharedList out;
        if (Spares* spares = Spares::forThread())
            out.m_block = spares->take(count);
        if (!out.m_block) {
            out.m_block = new Block();
            out.m_block->items.reserve(count);
            out.m_block->recycled = count > 0 && count <= Spares::MaxRoom;
        }
        return out;
    }

    // Whether another list holds the same block.
    bool isShared() const { return m_block && m_block->count.load(std::memory_order_acquire) != 1; }
    // A mark an owner may set on the items while it reads them: that they
    // are in a state it settled (a graphic's spans: each as measuring it
    // again would leave it). Every write access takes it away (a shared
    // block is copied first, so the copies keep theirs).
    bool settled() const { return m_block && m_block->settled.load(std::memory_order_acquire); }
    void markSettled() const
    {
        if (m_block)
            m_block->settled.store(true, std::memory_order_release);
    }
    bool sharesWith(const SharedList& other) const { return m_block && m_block == other.m_block; }
    // Makes the block this list's own (copying it when shared).
    void detach()
    {
        if (!m_block) {
            m_block = new Block();
        } else if (isShared()) {
            Block* own = new Block(m_block->items);
            release();
            m_block = own;
        }
    }

    // Reading.
    size_type size() const { return m_block ? m_block->items.size() : 0; }
    bool empty() const { return size() == 0; }
    size_type capacity() const { return m_block ? m_block->items.capacity() : 0; }
    size_type max_size() const { return list().max_size(); }
    const_reference operator[](size_type i) const { return m_block->items[i]; }
    const_reference at(size_type i) const { return list().at(i); }
    const_reference front() const { return m_block->items.front(); }
    const_reference back() const { return m_block->items.back(); }
    const T* data() const { return m_block ? m_block->items.data() : nullptr; }
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    const_iterator cbegin() const { return list().cbegin(); }
    const_iterator cend() const { return list().cend(); }
    const_reverse_iterator rbegin() const { return list().rbegin(); }
    const_reverse_iterator rend() const { return list().rend(); }
    const_reverse_iterator crbegin() const { return list().crbegin(); }
    const_reverse_iterator crend() const { return list().crend(); }

    // Writing; each makes the block this list's own first.
    reference operator[](size_type i) { return edit()[i]; }
    reference at(size_type i) { return edit().at(i); }
    reference front() { return edit().front(); }
    reference back() { return edit().back(); }
    T* data() { return edit().data(); }
    iterator begin() { return edit().begin(); }
    iterator end() { return edit().end(); }
    reverse_iterator rbegin() { return edit().rbegin(); }
    reverse_iterator rend() { return edit().rend(); }

    void clear() noexcept
    {
        if (isOwn()) {
            m_block->items.clear();
            m_block->settled.store(false, std::memory_order_relaxed);
        } else
            release();
    }
    void reserve(size_type n)
    {
        if (n > capacity())
            edit().reserve(n);
    }
    void shrink_to_fit()
    {
        if (isOwn())
            m_block->items.shrink_to_fit();
    }
    void resize(size_type n)
    {
        if (n != size())
            edit().resize(n);
    }
    void resize(size_type n, const T& value)
    {
        if (n != size())
            edit().resize(n, value);
    }
    void push_back(const T& value) { edit().push_back(value); }
    void push_back(T&& value) { edit().push_back(std::move(value)); }
    template <class... Args>
    reference emplace_back(Args&&... args)
    {
        return edit().emplace_back(std::forward<Args>(args)...);
    }
    void pop_back() { edit().pop_back(); }
    template <class... Args>
    void assign(Args&&... args)
    {
        edit().assign(std::forward<Args>(args)...);
    }
    void assign(std::initializer_list<T> items) { edit().assign(items); }

    // Positions may come from a const (still shared) view: they are carried
    // over into the list's own block.
    template <class... Args>
    iterator insert(const_iterator at, Args&&... args)
    {
        const difference_type offset = at - cbegin();
        Vector& own = edit();
        return own.insert(own.cbegin() + offset, std::forward<Args>(args)...);
    }
    iterator insert(const_iterator at, std::initializer_list<T> items)
    {
        const difference_type offset = at - cbegin();
        Vector& own = edit();
        return own.insert(own.cbegin() + offset, items);
    }
    template <class... Args>
    iterator emplace(const_iterator at, Args&&... args)
    {
        const difference_type offset = at - cbegin();
        Vector& own = edit();
        return own.emplace(own.cbegin() + offset, std::forward<Args>(args)...);
    }
    iterator erase(const_iterator at)
    {
        const difference_type offset = at - cbegin();
        Vector& own = edit();
        return own.erase(own.cbegin() + offset);
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        const difference_type from = first - cbegin();
        const difference_type to = last - cbegin();
        Vector& own = edit();
        return own.erase(own.cbegin() + from, own.cbegin() + to);
    }

    void swap(SharedList& other) noexcept { std::swap(m_block, other.m_block); }
    void swap(Vector& items)
    {
        Vector& own = edit();
        own.swap(items);
    }
    friend void swap(SharedList& a, SharedList& b) noexcept { a.swap(b); }

    friend bool operator==(const SharedList& a, const SharedList& b)
    {
        return a.m_block == b.m_block || a.list() == b.list();
    }
    friend bool operator!=(const SharedList& a, const SharedList& b) { return !(a == b); }
    friend bool operator==(const SharedList& a, const Vector& b) { return a.list() == b; }
    friend bool operator==(const Vector& a, const SharedList& b) { return a == b.list(); }
    friend bool operator!=(const SharedList& a, const Vector& b) { return a.list() != b; }
    friend bool operator!=(const Vector& a, const SharedList& b) { return a != b.list(); }

private:
    struct Block {
        Block() = default;
        explicit Block(const Vector& v) : items(v) {}
        explicit Block(Vector&& v) : items(std::move(v)) {}
        std::atomic<int> count {1};
        std::atomic<bool> settled {false};
        bool recycled = false; // made by `withRoom`: kept for it when dropped
        Vector items;
    };

    // A thread's blocks kept for `withRoom`, by their room (up to `MaxRoom`
    // items), up to `MaxBytes` of items in all: what a large text's span
    // lists take, and no more than a few megabytes a thread whatever it met.
    struct Spares {
        static constexpr size_type MaxRoom = 64;
        static constexpr std::size_t MaxBytes = std::size_t(4) << 20;

        std::vector<Block*> byRoom[MaxRoom + 1];
        std::size_t bytes = 0;

        ~Spares()
        {
            gone() = true;
            for (std::vector<Block*>& kept : byRoom)
                for (Block* b : kept)
                    delete b;
        }
        // None once the thread is past destroying its own (a list dropped
        // later is freed).
        static Spares* forThread()
        {
            if (gone())
                return nullptr;
            thread_local Spares spares;
            return &spares;
        }
        static bool& gone()
        {
            thread_local bool destroyed = false;
            return destroyed;
        }
        Block* take(size_type count)
        {
            if (count == 0 || count > MaxRoom || byRoom[count].empty())
                return nullptr;
            Block* b = byRoom[count].back();
            byRoom[count].pop_back();
            bytes -= count * sizeof(T);
            return b;
        }
        bool keep(Block* b)
        {
            const size_type room = b->items.capacity();
            if (room == 0 || room > MaxRoom || bytes + room * sizeof(T) > MaxBytes)
                return false;
            try {
                byRoom[room].push_back(b);
            } catch (...) {
                return false;
            }
            b->items.clear();
            b->settled.store(false, std::memory_order_relaxed);
            b->count.store(1, std::memory_order_relaxed);
            bytes += room * sizeof(T);
            return true;
        }
    };

    static const Vector& emptyVector()
    {
        static const Vector empty;
        return empty;
    }
    bool isOwn() const { return m_block && m_block->count.load(std::memory_order_acquire) == 1; }
    void retain() noexcept
    {
        if (m_block)
            m_block->count.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (m_block && m_block->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Spares* spares = m_block->recycled ? Spares::forThread() : nullptr;
            if (!spares || !spares->keep(m_block))
                delete m_block;
        }
        m_block = nullptr;
    }

    Block* m_block = nullptr;
};

} // namespace krel
