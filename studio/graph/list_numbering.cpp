#include "studio/graph/list_numbering.h"

#include <algorithm>
#include <cmath>

namespace krel {

int ListNumbering::keptShiftsFor(int stretch)
{
    // Renumbering a stretch of s members every k changes, and reading
    // an index through up to k changes, cost about s * RenumberCost / k and
    // k for each change: least when k is the square root of their product.
    const double best = std::sqrt(double(std::max(stretch, 0)) * RenumberCost);
    return int(std::clamp(best, double(LeastKeptShifts), double(MostKeptShifts)));
}

void ListNumbering::shift(int at, int shift, int size)
{
    ++m_version;
    const bool noted = m_from < m_to;
    // Where the noted stretch stands now: positions behind `at` moved.
    int from = m_from;
    int to = m_to;
    if (noted) {
        if (shift > 0) {
            from = from >= at ? from + 1 : from;
            to = to > at ? to + 1 : to;
        } else {
            from = from > at ? from - 1 : from;
            to = to > at ? to - 1 : to;
        }
    }
    // Keeping the base, the members behind the change are off; moving it,
    // those before.
    const int behind = shift > 0 ? at + 1 : at;
    int keepFrom = noted ? std::min(from, behind) : behind;
    int keepTo = size;
    int moveFrom = 0;
    int moveTo = noted ? std::max(at, to) : at;
    keepFrom = std::clamp(keepFrom, 0, size);
    moveTo = std::clamp(moveTo, 0, size);
    // Members taken out one a little before the other, walking towards
    // the front (a selection taken out from its last member on), keep the
    // base: moving it would leave the next one's member off, and every
    // change would then renumber the list in front of it.
    const bool walksFrontwards =
        shift < 0 && m_lastTaken >= 0 && at < m_lastTaken && m_lastTaken - at <= ShortStretch;
    const bool moveBase = !walksFrontwards && moveTo - moveFrom < keepTo - keepFrom;
    m_lastTaken = shift < 0 ? at : -1;
    if (moveBase) {
        m_base += shift;
        m_from = moveFrom;
        m_to = moveTo;
    } else {
        m_from = keepFrom;
        m_to = keepTo;
    }
    if (!m_holds)
        return;
    // Nothing off: every stored index is true again. A short stretch costs
    // less renumbered than followed at each read, and a full record of
    // changes is renumbered away.
    if (m_from >= m_to) {
        dropShifts();
    } else if (m_to - m_from <= ShortStretch) {
        settle();
    } else {
        // The record grows only while it is empty, to what a stretch of the
        // whole list keeps: it never moves while it holds changes.
        if (m_shifts.empty())
            m_shifts.reserve(std::size_t(keptShiftsFor(size)));
        if (int(m_shifts.size()) >= keptShiftsFor(m_to - m_from) || m_shifts.size() == m_shifts.capacity())
            settle();
        else
            m_shifts.push_back(Shift{m_version, at, shift, moveBase ? shift : 0});
    }
}

void ListNumbering::settle() const
{
    if (m_from >= m_to)
        return;
    const int from = m_from;
    const int to = m_to;
    m_from = m_to = 0;
    // The renumbering's own writes already find every index true.
    dropShifts();
    if (m_renumber)
        m_renumber(from, to);
}

void ListNumbering::markSettled() const
{
    m_from = m_to = 0;
    dropShifts();
}

void ListNumbering::dropShifts() const
{
    m_shifts.clear();
    m_followWork.store(0, std::memory_order_relaxed);
}

void ListNumbering::setRenumber(Renumber renumber)
{
    if (!renumber) {
        m_holds = nullptr;
        dropShifts();
    }
    m_renumber = std::move(renumber);
}

void ListNumbering::keepShifts(Holds holds)
{
    // Changes made before were not kept: they are renumbered first.
    settle();
    dropShifts();
    m_holds = std::move(holds);
}

bool ListNumbering::follow(int relative, quint64 written, const void* member, int* index) const
{
    if (!m_holds || !member)
        return false;
    // The changes kept that came after the member's write (all of them for
    // one written before they were dropped, when every index was true);
    // the base as it stood then.
    const auto first = std::upper_bound(m_shifts.begin(), m_shifts.end(), written,
                                        [](quint64 version, const Shift& s) { return version < s.version; });
    int base = m_base;
    for (auto s = first; s != m_shifts.end(); ++s)
        base -= s->baseMove;
    // Each change moved the members behind it: those from the place a
    // member was put in, those after the place one was taken from.
    int at = relative + base;
    for (auto s = first; s != m_shifts.end(); ++s) {
        if (s->shift > 0 ? at >= s->at : at > s->at)
            at += s->shift;
    }
    m_followWork.fetch_add(m_shifts.end() - first, std::memory_order_relaxed);
    // An index written from outside need not have been the member's
    // position: only the list can vouch for the result.
    if (!m_holds(at, member))
        return false;
    *index = at;
    return true;
}

} // namespace krel
