#pragma once
// A project plug-in that remembers, per object of the document (by its
// unique id), which parameter groups of that object's sheet were expanded,
// and carries the table in the project file.
//
// Body in the project file (after the plug-in record's version and id):
// quint32 count, then per entry the id (QUuid, 16 bytes) and the expanded
// group ordinals as quint32 n and n qint32, ascending. Every count is
// checked against the bytes left; a damaged body leaves the table empty.
//
// Threading: GUI thread only.

#include "studio/plugins/project_plugin.h"

#include <QHash>
#include <QUuid>
#include <QVector>

namespace krel {
class ParameterLayout;
} // namespace krel

namespace krel::standard {

class EditorStateSaver : public ProjectPlugin
{
public:
    static const QByteArray PluginIdType;

    EditorStateSaver();
    ~EditorStateSaver() override;

    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    // The layout's groups are its direct children that are parameter
    // groups, counted in child order.
    void saveState(const QUuid& id, ParameterLayout* layout);
    void restoreState(const QUuid& id, ParameterLayout* layout);

    QHash<QUuid, QVector<int>> states() const { return m_states; }

private:
    QHash<QUuid, QVector<int>> m_states;
};

} // namespace krel::standard
