#include "plugins/standard/panels/editor_state_saver.h"

#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

#include <QIODevice>

#include <algorithm>

namespace krel::standard {

const QByteArray EditorStateSaver::PluginIdType = QByteArrayLiteral("krel.plugin.node.state_saver");

namespace {

// Whether `count` items of `itemSize` bytes can still follow in the stream.
// A stream without a device cannot tell and is read as it comes.
bool fitsInStream(QDataStream& stream, quint32 count, qint64 itemSize)
{
    QIODevice* device = stream.device();
    if (!device || device->isSequential())
        return true;
    return qint64(count) * itemSize <= device->bytesAvailable();
}

QList<ParameterViewGroup*> groupsOf(ParameterLayout* layout)
{
    QList<ParameterViewGroup*> groups;
    if (!layout)
        return groups;
    for (QObject* child : layout->children()) {
        if (auto* group = qobject_cast<ParameterViewGroup*>(child))
            groups.append(group);
    }
    return groups;
}

} // namespace

EditorStateSaver::EditorStateSaver() : ProjectPlugin(PluginIdType) {}

EditorStateSaver::~EditorStateSaver() = default;

void EditorStateSaver::readFromStream(QDataStream& stream, const QVersionNumber&)
{
    m_states.clear();
    // An entry is at least its 16-byte id and its 4-byte group count.
    constexpr qint64 kEntryMinimum = 20;
    quint32 count = 0;
    stream >> count;
    if (stream.status() == QDataStream::Ok && !fitsInStream(stream, count, kEntryMinimum))
        stream.setStatus(QDataStream::ReadCorruptData);
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QUuid id;
        quint32 n = 0;
        stream >> id >> n;
        if (stream.status() != QDataStream::Ok)
            break;
        if (!fitsInStream(stream, n, 4)) {
            stream.setStatus(QDataStream::ReadCorruptData);
            break;
        }
        QVector<int> ordinals;
        ordinals.reserve(int(n));
        for (quint32 k = 0; k < n && stream.status() == QDataStream::Ok; ++k) {
            qint32 ordinal = 0;
            stream >> ordinal;
            ordinals.append(ordinal);
        }
        if (stream.status() == QDataStream::Ok)
            m_states.insert(id, ordinals);
    }
    if (stream.status() != QDataStream::Ok)
        m_states.clear();
}

void EditorStateSaver::writeToStream(QDataStream& stream)
{
    // Qt's own form of a hash, the last entry first. A hash's order
    // depends on its history, so the entries are put in key order first:
    // a table read back is then written back byte for byte.
    stream << quint32(m_states.size());
    QList<QUuid> keys = m_states.keys();
    std::sort(keys.begin(), keys.end());
    for (int k = keys.size() - 1; k >= 0; --k) {
        const QVector<int>& ordinals = m_states[keys[k]];
        stream << keys[k] << quint32(ordinals.size());
        for (int ordinal : ordinals)
            stream << qint32(ordinal);
    }
}

void EditorStateSaver::saveState(const QUuid& id, ParameterLayout* layout)
{
    if (!layout)
        return;
    QVector<int> expanded;
    const QList<ParameterViewGroup*> groups = groupsOf(layout);
    for (int i = 0; i < groups.size(); ++i) {
        if (groups[i]->isExpanded())
            expanded.append(i);
    }
    m_states.insert(id, expanded);
}

void EditorStateSaver::restoreState(const QUuid& id, ParameterLayout* layout)
{
    if (!layout || layout->children().isEmpty())
        return;
    const QList<ParameterViewGroup*> groups = groupsOf(layout);
    const auto stored = m_states.constFind(id);
    if (stored == m_states.constEnd()) {
        for (ParameterViewGroup* group : groups) {
            if (group->isDefaultExpanded())
                group->expandGroup(false);
        }
        return;
    }
    const QVector<int>& ordinals = *stored;
    int cursor = 0;
    for (int i = 0; i < groups.size(); ++i) {
        if (cursor < ordinals.size() && ordinals[cursor] == i) {
            groups[i]->expandGroup(false);
            ++cursor;
        } else {
            groups[i]->contractGroup(false);
        }
    }
}

} // namespace krel::standard
