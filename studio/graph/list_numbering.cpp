#include "studio/graph/list_numbering.h"

#include <algorithm>

namespace krel {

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
    if (moveTo - moveFrom < keepTo - keepFrom) {
        m_base += shift;
        m_from = moveFrom;
        m_to = moveTo;
    } else {
        m_from = keepFrom;
        m_to = keepTo;
    }
}

void ListNumbering::settle() const
{
    if (m_from >= m_to)
        return;
    const int from = m_from;
    const int to = m_to;
    m_from = m_to = 0;
    if (m_renumber)
        m_renumber(from, to);
}

} // namespace krel
