#pragma once
// The project plug-in that keeps, per scene and per viewport layer, the
// layer's parameter values and enabled flag, so that a grid switched off
// in one scene stays off there, also after the project was saved and
// opened again. The viewport controller saves every layer of its stack
// when it leaves a scene and before the project is saved, and restores
// them when it shows a scene. Entries are never removed.
//
// Record body: the parameter states, then the enabled states, each in Qt's
// standard hash stream form (quint32 count, then key and value pairs).
//
// Threading: GUI thread only.

#include "studio/plugins/project_plugin.h"

#include <QByteArray>
#include <QHash>
#include <QUuid>
#include <QVariant>

namespace krel {

class ViewportLayer;

class ViewportStateSaver : public ProjectPlugin
{
public:
    static const QByteArray PluginIdType;

    ViewportStateSaver();
    ~ViewportStateSaver() override;

    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    void saveOverlayState(const QUuid& sceneId, ViewportLayer* layer);
    // A layer without an entry for the scene is left as it is.
    void restoreOverlayState(const QUuid& sceneId, ViewportLayer* layer);

    const QHash<QUuid, QHash<QByteArray, QHash<unsigned int, QVariant>>>& parameterStates() const
    {
        return m_parameterStates;
    }
    const QHash<QUuid, QHash<QByteArray, bool>>& enabledStates() const { return m_enabledStates; }

private:
    QHash<QUuid, QHash<QByteArray, QHash<unsigned int, QVariant>>> m_parameterStates;
    QHash<QUuid, QHash<QByteArray, bool>> m_enabledStates;
};

} // namespace krel
