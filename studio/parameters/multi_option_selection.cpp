/*
 * Keeps the chosen option indices in order of choice and moves them to and from a stream as a
 * count followed by the indices. The labels are not known here, so no index is checked against the
 * number of options.
 */
#include "studio/parameters/multi_option_selection.h"

namespace krel {

MultiOptionSelection::MultiOptionSelection(const QVector<quint32>& indices) : m_indices(indices) {}

void MultiOptionSelection::selectIndex(unsigned int index)
{
    if (!m_indices.contains(index))
        m_indices.append(index);
}

bool MultiOptionSelection::isSelected(unsigned int index) const
{
    return m_indices.contains(index);
}

int MultiOptionSelection::deselectIndex(unsigned int index)
{
    return m_indices.removeAll(index);
}

unsigned int MultiOptionSelection::memoryUsage() const
{
    // Four per index plus a fixed 8: three indices give 4 * 3 + 8 = 20.
    return 4 * unsigned(m_indices.size()) + 8;
}

QDataStream& operator<<(QDataStream& stream, const MultiOptionSelection& selection)
{
    stream << quint32(selection.indices().size());
    for (quint32 index : selection.indices())
        stream << index;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, MultiOptionSelection& selection)
{
    selection = MultiOptionSelection();
    quint32 count = 0;
    stream >> count;
    // Index by index, without reserving: the count is only trusted as far
    // as the data goes.
    QVector<quint32> indices;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        quint32 index = 0;
        stream >> index;
        if (stream.status() == QDataStream::Ok)
            indices.append(index);
    }
    // The selection was emptied at the start and is filled only here. A count of 3 with data for
    // two indices ends the loop with a bad status, and the two that were read are dropped.
    if (stream.status() == QDataStream::Ok)
        selection = MultiOptionSelection(indices);
    return stream;
}

} // namespace krel
