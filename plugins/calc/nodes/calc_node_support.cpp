#include "plugins/calc/nodes/calc_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

namespace krel {
namespace calc {

NodeInformation nodeInfo(const QByteArray& id, std::function<Node*()> factory,
                         const QVector<QByteArray>& categories, qint32 menuBits, qint32 dataType)
{
    NodeInformation info;
    info.id = id;
    info.factory = std::move(factory);
    info.categories = categories;
    info.attributes = menuBits;
    info.inputType = dataType;
    info.outputType = dataType;
    return info;
}

Color opaqueRed()
{
    return Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::RGB, false);
}

QString ParameterName::translated() const
{
    switch (kind) {
    case Plain: return QString::fromUtf8(text);
    case Key: return translateString(text);
    case Common: return translate(common);
    }
    return QString();
}

QVariant rowData(const ParameterRow* rows, std::size_t count, unsigned int id, Parameter::ParameterRole role)
{
    for (std::size_t i = 0; i < count; ++i) {
        const ParameterRow& row = rows[i];
        if (row.id != id)
            continue;
        switch (role) {
        case Parameter::NameRole: return row.name.translated();
        case Parameter::UnitMaskRole:
            if (row.units != 0)
                return row.units;
            break;
        case Parameter::ReadOnlyRole:
            if (row.flags & ReadOnly)
                return true;
            if (row.flags & Writable)
                return false;
            break;
        case Parameter::AnimatableRole:
            if (row.flags & Animatable)
                return true;
            break;
        default: break;
        }
        break;
    }
    return QVariant();
}

void addParameterGroup(const Node* node, NodeCache* cache, ParameterLayout* layout,
                       std::initializer_list<unsigned int> ids)
{
    if (!node || !cache || !layout)
        return;
    auto* group = new ParameterViewGroup(cache, translateString(node->nodeType()), nullptr);
    for (unsigned int id : ids)
        group->addParameter(id);
    layout->addWidget(group);
}

} // namespace calc
} // namespace krel
