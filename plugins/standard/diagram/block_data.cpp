/*
 * Fills a view record from a node and moves it through a QDataStream. The constructor derives
 * colour, parameter display and docking defaults from the node's attributes and data port counts;
 * later changes to the node do not reach them. The two stream operators must handle the fields in
 * the same order, since nothing in the stream marks where one ends. Node and block pointers are
 * not streamed, so a record read back has to be given both again.
 */
#include "plugins/standard/diagram/block_data.h"

#include "plugins/standard/diagram/block.h"
#include "studio/core/core.h"
#include "studio/graph/node.h"

#include <QIODevice>

#include <type_traits>

namespace krel::standard {

const QByteArray BlockData::LayerColorSetting = QByteArrayLiteral("krel.core.node.color.layer");
const QByteArray BlockData::ParameterColorSetting = QByteArrayLiteral("krel.core.node.color.parameter");
const QByteArray BlockData::DefaultColorSetting = QByteArrayLiteral("krel.core.node.color.default");

BlockData::BlockData() = default;

BlockData::BlockData(Node* node)
{
    if (!node)
        return;
    setNode(node);
    const int attributes = node->attributes();
    // Layer wins when a node carries both attributes.
    const QByteArray key = (attributes & Node::LayerAttribute)           ? LayerColorSetting
                           : (attributes & Node::ParameterNodeAttribute) ? ParameterColorSetting
                                                                         : DefaultColorSetting;
    const QVariant setting = applicationSetting(key);
    // A value that is no colour leaves the colour invalid.
    m_color = setting.canConvert<QColor>() ? setting.value<QColor>() : QColor();
    m_showParameters = (attributes & Node::ParameterNodeAttribute) != 0;
    // Stacking needs a nestable node with exactly one data input and one data output; two inputs
    // and one output already give false.
    m_dockable = !(attributes & Node::NotNestable) && node->dataInputCount() == 1 && node->dataOutputCount() == 1;
    m_docked = m_dockable;
}

void BlockData::setNode(Node* node)
{
    m_node = node;
    m_uniqueId = node ? node->uniqueId() : QUuid();
}

QString BlockData::name() const
{
    return m_node ? m_node->name() : QString();
}

bool BlockData::isDocked() const
{
    // Shown parameters mask the docked flag without changing it, so hiding them again brings the
    // earlier state back.
    return m_dockable && !m_showParameters && m_docked;
}

void BlockData::setIsDocked(bool docked)
{
    m_docked = docked;
    if (m_block)
        m_block->updateDocked();
}

QDataStream& operator<<(QDataStream& stream, BlockData* data)
{
    const BlockData empty;
    const BlockData& d = data ? *data : empty;
    stream << d.m_uniqueId << d.m_color << d.m_showParameters << d.m_position << d.m_spare1 << d.m_spare2
           << d.m_dockable << d.m_docked;
    return stream;
}

namespace {

// Qt hands a colour's model number over unchecked; a record naming no model
// is corrupt rather than a colour nothing else can handle.
void readBlockDataColor(QDataStream& stream, QColor& color)
{
    // Stream formats before Qt 4.0 store a colour without the model byte checked below, so Qt
    // reads those directly.
    if (stream.version() < QDataStream::Qt_4_0) {
        stream >> color;
        return;
    }
    qint8 spec = 0;
    quint16 values[5] = {};
    stream >> spec;
    for (quint16& value : values)
        stream >> value;
    if (stream.status() != QDataStream::Ok)
        return;
    if (spec < QColor::Invalid || spec > QColor::ExtendedRgb) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    // The bytes are already consumed from the stream, so they are written to a buffer in the same
    // stream version and Qt builds the colour from there.
    QByteArray raw;
    {
        QDataStream out(&raw, QIODevice::WriteOnly);
        out.setVersion(stream.version());
        out << spec;
        for (const quint16 value : values)
            out << value;
    }
    QDataStream in(raw);
    in.setVersion(stream.version());
    in >> color;
}

} // namespace

QDataStream& operator>>(QDataStream& stream, BlockData*& data)
{
    // The pointer passed in is overwritten without deleting what it held.
    data = new BlockData();
    // A field is taken only when it was read whole; after the first error
    // nothing more is read.
    auto take = [&stream](auto& field) {
        if (stream.status() != QDataStream::Ok)
            return;
        std::decay_t<decltype(field)> value = field;
        stream >> value;
        if (stream.status() == QDataStream::Ok)
            field = value;
    };
    take(data->m_uniqueId);
    if (stream.status() == QDataStream::Ok) {
        QColor color;
        readBlockDataColor(stream, color);
        if (stream.status() == QDataStream::Ok)
            data->m_color = color;
    }
    take(data->m_showParameters);
    take(data->m_position);
    take(data->m_spare1);
    take(data->m_spare2);
    take(data->m_dockable);
    take(data->m_docked);
    return stream;
}

} // namespace krel::standard
