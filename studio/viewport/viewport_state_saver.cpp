/*
 * Two nested hash tables hold the state: parameter values and enabled flags, both keyed by scene
 * id and then layer id. Saving a layer writes to both, while restoring looks in the parameter
 * table to decide whether the layer has an entry. Reading nests one template, the outer table's
 * value reader being the same loop for the inner table. Writing relies on Qt's own hash operators,
 * so both sides must agree on form and order.
 */
#include "studio/viewport/viewport_state_saver.h"

#include "studio/parameters/stored_variant.h"
#include "studio/viewport/viewport_layer.h"

#include <QDataStream>

namespace krel {

const QByteArray ViewportStateSaver::PluginIdType = QByteArrayLiteral("krel.plugin.viewport.state_saver");

namespace {

// Qt's hash reader, stopping at the first damaged entry: the table keeps
// what was read whole and the count never sizes anything in advance.
template <class Key, class Value>
void readStateHash(QDataStream& stream, QHash<Key, Value>& hash,
                   void (*readValue)(QDataStream&, Value&))
{
    hash.clear();
    quint32 count = 0;
    stream >> count;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        Key key;
        Value value;
        stream >> key;
        readValue(stream, value);
        // The bad status persists, so damage inside one layer's values also drops that layer and
        // the scene around it; scenes read earlier stay.
        if (stream.status() != QDataStream::Ok)
            break;
        hash.insert(key, value);
    }
}

void readParameterValues(QDataStream& stream, QHash<unsigned int, QVariant>& values)
{
    // The template arguments are spelled out because a lambda converts to the function pointer
    // only when nothing has to be deduced from it.
    readStateHash<unsigned int, QVariant>(stream, values,
                                          [](QDataStream& s, QVariant& v) { readStoredVariant(s, v); });
}

void readLayerParameters(QDataStream& stream, QHash<QByteArray, QHash<unsigned int, QVariant>>& layers)
{
    readStateHash<QByteArray, QHash<unsigned int, QVariant>>(stream, layers, readParameterValues);
}

void readLayerFlags(QDataStream& stream, QHash<QByteArray, bool>& flags)
{
    readStateHash<QByteArray, bool>(stream, flags, [](QDataStream& s, bool& b) { s >> b; });
}

} // namespace

ViewportStateSaver::ViewportStateSaver() : ProjectPlugin(PluginIdType) {}
ViewportStateSaver::~ViewportStateSaver() = default;

void ViewportStateSaver::readFromStream(QDataStream& stream, const QVersionNumber&)
{
    readStateHash<QUuid, QHash<QByteArray, QHash<unsigned int, QVariant>>>(stream, m_parameterStates,
                                                                           readLayerParameters);
    // After damage in the first table this one ends up empty, since its loop needs a good status
    // to start.
    readStateHash<QUuid, QHash<QByteArray, bool>>(stream, m_enabledStates, readLayerFlags);
}

void ViewportStateSaver::writeToStream(QDataStream& stream)
{
    stream << m_parameterStates << m_enabledStates;
}

void ViewportStateSaver::saveOverlayState(const QUuid& sceneId, ViewportLayer* layer)
{
    if (!layer)
        return;
    // operator[] creates the scene's entry on its first save, and insert replaces what an earlier
    // save left for the layer.
    m_parameterStates[sceneId].insert(layer->layerId(), layer->parameterValues());
    m_enabledStates[sceneId].insert(layer->layerId(), layer->isEnabled());
}

void ViewportStateSaver::restoreOverlayState(const QUuid& sceneId, ViewportLayer* layer)
{
    if (!layer)
        return;
    auto scene = m_parameterStates.constFind(sceneId);
    if (scene == m_parameterStates.constEnd())
        return;
    auto values = scene->constFind(layer->layerId());
    if (values == scene->constEnd())
        return;
    layer->setParameterValues(*values);
    // A layer with parameter values but no stored flag is switched off.
    layer->setEnabled(m_enabledStates.value(sceneId).value(layer->layerId(), false));
}

} // namespace krel
