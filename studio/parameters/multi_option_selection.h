#pragma once
// The value of a multi-option parameter: the indices of the chosen options
// in the order they were chosen. Stored inside the parameter's QVariant and
// so part of project files.

#include <QDataStream>
#include <QMetaType>
#include <QVector>

namespace krel {

class MultiOptionSelection
{
public:
    MultiOptionSelection() = default;
    // Taken as given, duplicates included.
    explicit MultiOptionSelection(const QVector<quint32>& indices);

    // Appends the index unless it is already chosen.
    void selectIndex(unsigned int index);
    bool isSelected(unsigned int index) const;
    // Removes every occurrence and returns how many there were.
    int deselectIndex(unsigned int index);
    const QVector<quint32>& indices() const { return m_indices; }
    unsigned int memoryUsage() const;

    bool operator==(const MultiOptionSelection& other) const { return m_indices == other.m_indices; }
    bool operator!=(const MultiOptionSelection& other) const { return !(*this == other); }

private:
    QVector<quint32> m_indices;
};

// Record (no version): uint32 count, then count uint32 indices. A record
// that ends early leaves the selection empty and the stream not Ok.
QDataStream& operator<<(QDataStream& stream, const MultiOptionSelection& selection);
QDataStream& operator>>(QDataStream& stream, MultiOptionSelection& selection);

} // namespace krel

Q_DECLARE_METATYPE(krel::MultiOptionSelection)
