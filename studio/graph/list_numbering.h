#pragma once
// The numbering of an ordered list whose members keep their position as
// their index (a scene's root layers, their caches). Each member stores its
// index relative to a number the list shares with all of them (base()):
// putting a member in front of the others moves every other member by one
// change of that number. A member put in or taken out in the middle leaves
// one side of the list standing a place off; that stretch is only noted
// here and renumbered the first time an index is read that was not
// written since (settle()), so a run of such changes (every second layer
// deleted, then put back) costs one renumbering, not one per change.
//
// A list whose owner can tell whether a member stands at a position
// (keepShifts()) also keeps the last few changes since it was renumbered:
// a member's index is then worked out from its stored index and the
// changes made since it was written, and checked against the list, without
// renumbering. Taking out each of thousands of layers in the middle, each
// read first, then renumbers the stretch once every many changes instead
// of at each read. The changes are renumbered away when they pile up: the
// more members the stretch holds, the more changes are kept (about the
// square root of what renumbering it costs), and the reads that work an
// index out from them are counted, so that neither the renumbering nor the
// reads grow with the square of the list when thousands of members go one
// by one (an undo of a duplicated selection, every copy beside its
// original).
//
// The list's owner installs the renumbering, which gives each member in a
// stretch of positions its position as index, and settles or drops it
// before the list may name members that are gone. Changed on the thread
// that owns the list only; working an index out from the changes kept
// writes nothing but the count of that work, which any thread may add to.

#include <QVector>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace krel {

class ListNumbering
{
public:
    using Renumber = std::function<void(int from, int to)>;
    // Whether the list holds the member at the position.
    using Holds = std::function<bool(int position, const void* member)>;
    // How many changes are kept before the stretch is renumbered, at the
    // least and at the most.
    static constexpr int LeastKeptShifts = 32;
    static constexpr int MostKeptShifts = 4096;
    // About what renumbering one member costs, in changes applied to an
    // index worked out (a member's write, away in memory, against a compare
    // and an add).
    static constexpr int RenumberCost = 128;
    // How many changes a stretch of that many members keeps.
    static int keptShiftsFor(int stretch);
    // A stretch this short is renumbered at once rather than kept.
    static constexpr int ShortStretch = 8;

    int base() const { return m_base; }
    // Moves each time stored indices may have gone off: a member whose
    // index was written at this version holds its true index.
    quint64 version() const { return m_version; }
    bool isSettled() const { return m_from >= m_to; }
    // Whether the member at the position may stand off its position.
    bool covers(int position) const { return position >= m_from && position < m_to; }
    // Dropping the renumbering (null) also drops the changes kept: the
    // list no longer answers for its members.
    void setRenumber(Renumber renumber);
    // Keeps the changes since the last renumbering, each member's index
    // checked against the list with `holds`.
    void keepShifts(Holds holds);

    // A member was put in at `at` (`shift` 1) or taken out from there
    // (`shift` -1) of a list now `size` long, every member of which stood
    // at its position but for the stretch noted. Either the members behind
    // `at` or, by moving the base, those before it now stand a place off:
    // the side that leaves the shorter stretch is noted. A member put in is
    // written by the owner afterwards.
    void shift(int at, int shift, int size);
    // Renumbers the stretch noted, if any.
    void settle() const;
    // The owner numbered the whole list itself.
    void markSettled() const;
    // The index of `member`, stored as `relative` to the base when the
    // numbering stood at version `written`, with the changes since applied,
    // if the changes kept reach back that far and the list holds the member
    // there. Writes only the count of changes applied.
    bool follow(int relative, quint64 written, const void* member, int* index) const;
    // Whether working indices out from the changes still costs less than
    // renumbering the stretch would have: the work of every read since the
    // stretch was last renumbered is counted.
    bool followPays() const
    {
        return m_followWork.load(std::memory_order_relaxed) <= qint64(RenumberCost) * (m_to - m_from);
    }

private:
    struct Shift
    {
        quint64 version;
        qint32 at;
        qint32 shift;
        // What the change added to the base.
        qint32 baseMove;
    };
    void dropShifts() const;

    int m_base = 0;
    quint64 m_version = 0;
    // Where the last change took a member out, or -1.
    int m_lastTaken = -1;
    // The stretch of positions whose indices may be off.
    mutable int m_from = 0;
    mutable int m_to = 0;
    Renumber m_renumber;
    Holds m_holds;
    // The changes made since every member's stored index was last its
    // position (as far as the list knew), oldest first.
    mutable std::vector<Shift> m_shifts;
    // Changes applied by the reads since the changes were last dropped.
    mutable std::atomic<qint64> m_followWork {0};
};

// A member's index as the member keeps it: relative to the base of the
// list's numbering while it shares one, else as it is.
class NumberedIndex
{
public:
    explicit NumberedIndex(int index) : m_index(index) {}

    // The member the index belongs to, which a list that keeps its changes
    // looks for at the place worked out.
    void setMember(const void* member) { m_member = member; }

    // The member's true index: one written before the list last changed may
    // be off, so it is worked out from the changes the list kept, or else
    // the noted stretch is renumbered first.
    int read() const
    {
        if (!m_base)
            return m_index;
        if (!m_base->isSettled() && m_version != m_base->version()) {
            int followed = 0;
            if (m_base->followPays() && m_base->follow(m_index, m_version, m_member, &followed))
                return followed;
            m_base->settle();
        }
        return m_index + m_base->base();
    }
    // The index with no renumbering: worked out from the changes the list
    // kept where they reach, else as stored.
    int stored() const
    {
        if (!m_base)
            return m_index;
        int followed = 0;
        if (!m_base->isSettled() && m_version != m_base->version()
            && m_base->follow(m_index, m_version, m_member, &followed))
            return followed;
        return m_index + m_base->base();
    }
    void write(int index)
    {
        if (m_base) {
            m_index = index - m_base->base();
            m_version = m_base->version();
        } else {
            m_index = index;
        }
    }
    // The stored index stays what it was under the new numbering: the list
    // writes a member its numbering may have left off before changing it.
    void setBase(std::shared_ptr<const ListNumbering> base)
    {
        const int at = stored();
        m_base = std::move(base);
        write(at);
    }
    const ListNumbering* base() const { return m_base.get(); }

private:
    qint32 m_index;
    quint64 m_version = 0;
    std::shared_ptr<const ListNumbering> m_base;
    const void* m_member = nullptr;
};

// The member's position in a list kept by a numbering: the place its
// stored index names while the list is numbered and that place holds it;
// else (an index written elsewhere) found by a search.
template <class T>
int numberedPosition(const QVector<T*>& list, const T* member, bool numbered, int stored)
{
    if (numbered && stored >= 0 && stored < list.size() && list.at(stored) == member)
        return stored;
    return list.indexOf(const_cast<T*>(member));
}

} // namespace krel
