#pragma once
// The project plug-in that keeps, per project, which groups of each
// parameter sheet are expanded, so a sheet opens again as it was left,
// also after the project was saved and opened again.
//
// Body in the project file (after the plug-in record's version and id):
// quint32 count, then per entry the sheet id (QByteArray), quint32 n and
// n qint32 group indices, ascending. A damaged body leaves the saver empty.
//
// Threading: GUI thread only.

#include "studio/plugins/project_plugin.h"

#include <QByteArray>
#include <QHash>
#include <QVector>

namespace krel {

class ParameterLayout;

class ParameterLayoutStateSaver : public ProjectPlugin
{
public:
    static const QByteArray PluginIdType;

    ParameterLayoutStateSaver();
    ~ParameterLayoutStateSaver() override;

    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    // Stores the indices of the sheet's expanded groups under key; a null
    // key stores nothing.
    void saveState(const QByteArray& key, ParameterLayout* layout);
    // Expands exactly the stored groups; for a key never saved, the groups
    // expanded by default, or else the first group.
    void restoreState(const QByteArray& key, ParameterLayout* layout);

    QHash<QByteArray, QVector<int>> states() const { return m_states; }

private:
    QHash<QByteArray, QVector<int>> m_states;
};

} // namespace krel
