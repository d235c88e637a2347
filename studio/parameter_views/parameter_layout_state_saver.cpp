/*
 * Keeps, for each sheet id, the indices of the expanded groups, and carries them to and from the
 * project's stream. Saving walks a sheet's groups and stores a list under the id; restoring walks
 * them again and opens or closes each by that list. Writing and reading mirror each other field by
 * field, so a change to one needs the same change in the other.
 */
#include "studio/parameter_views/parameter_layout_state_saver.h"

#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

namespace krel {

const QByteArray ParameterLayoutStateSaver::PluginIdType =
    QByteArrayLiteral("krel.plugin.node.param_layout_state_saver");

ParameterLayoutStateSaver::ParameterLayoutStateSaver() : ProjectPlugin(PluginIdType) {}

ParameterLayoutStateSaver::~ParameterLayoutStateSaver() = default;

namespace {

// The index vector as Qt streams a QVector<qint32>, read without trusting
// the count: indices are appended as they arrive, so a huge count on a short
// body fails at the end of the data instead of reserving memory.
bool readGroupIndices(QDataStream& stream, QVector<int>& indices)
{
    quint32 n = 0;
    stream >> n;
    for (quint32 i = 0; i < n && stream.status() == QDataStream::Ok; ++i) {
        qint32 index = 0;
        stream >> index;
        if (stream.status() == QDataStream::Ok)
            indices.append(index);
    }
    return stream.status() == QDataStream::Ok;
}

} // namespace

void ParameterLayoutStateSaver::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Q_UNUSED(version)
    m_states.clear();
    quint32 count = 0;
    stream >> count;
    // A stream keeps its first error, so one failed read ends this loop, and the test after it
    // throws away the entries read so far.
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QByteArray key;
        QVector<int> indices;
        stream >> key;
        if (stream.status() != QDataStream::Ok || !readGroupIndices(stream, indices))
            break;
        // A key that occurs twice keeps its last list.
        m_states.insert(key, indices);
    }
    if (stream.status() != QDataStream::Ok)
        m_states.clear();
}

void ParameterLayoutStateSaver::writeToStream(QDataStream& stream)
{
    // Qt's own form of a QHash: last entry first.
    stream << quint32(m_states.size());
    const QList<QByteArray> keys = m_states.keys();
    for (int k = keys.size() - 1; k >= 0; --k) {
        const QVector<int>& indices = m_states[keys[k]];
        // A sheet with groups 0 and 2 open is written as its key, then 2 as the count, then 0 and
        // 2.
        stream << keys[k] << quint32(indices.size());
        for (int index : indices)
            stream << qint32(index);
    }
}

void ParameterLayoutStateSaver::saveState(const QByteArray& key, ParameterLayout* layout)
{
    if (key.isNull() || !layout)
        return;
    QVector<int> expanded;
    const QList<ParameterViewGroup*> groups = layout->groups();
    for (int i = 0; i < groups.size(); ++i) {
        // A null group is passed over but still uses up its index, as in restoreState, so the
        // indices after it agree.
        if (groups[i] && groups[i]->isExpanded())
            expanded.append(i);
    }
    // Replaces the earlier list. An empty one is stored too: it means that all groups are closed,
    // unlike a key never saved.
    m_states.insert(key, expanded);
}

void ParameterLayoutStateSaver::restoreState(const QByteArray& key, ParameterLayout* layout)
{
    if (key.isNull() || !layout)
        return;
    const QList<ParameterViewGroup*> groups = layout->groups();
    auto stored = m_states.constFind(key);
    if (stored != m_states.constEnd()) {
        const QVector<int>& indices = *stored;
        int cursor = 0;
        for (int i = 0; i < groups.size(); ++i) {
            if (!groups[i])
                continue;
            // One pass is enough because the list ascends. With 0 and 2 stored and four groups,
            // group 0 matches and moves the cursor on, 1 is closed, 2 matches, 3 is closed. Out of
            // order, as 2 then 0, the cursor would wait at 2 and group 0 would be closed. Indices
            // past the last group match nothing.
            if (cursor < indices.size() && indices[cursor] == i) {
                groups[i]->expandGroup(false);
                ++cursor;
            } else {
                groups[i]->contractGroup(false);
            }
        }
        return;
    }
    // For a key without an entry, groups are only opened; the others stay as they are.
    bool anyExpanded = false;
    for (ParameterViewGroup* group : groups) {
        if (group && group->isDefaultExpanded()) {
            group->expandGroup(false);
            anyExpanded = true;
        }
    }
    if (!anyExpanded && !groups.isEmpty() && groups.first())
        groups.first()->expandGroup(false);
}

} // namespace krel
