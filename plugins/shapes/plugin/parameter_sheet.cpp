#include "plugins/shapes/plugin/parameter_sheet.h"

#include "studio/core/core.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

namespace krel::shapes {

QString SheetName::resolve(const QByteArray& kind) const
{
    switch (m_source) {
    case KindKey: return translateString(kind + m_text);
    case WholeKey: return translateString(QByteArray(m_text));
    case Text: return QString::fromUtf8(m_text);
    case Common: break;
    }
    return translate(m_common);
}

QVariant Sheet::data(const QByteArray& kind, unsigned int id, Parameter::ParameterRole role) const
{
    for (const SheetRow& row : *this) {
        if (row.id != id)
            continue;
        if (role == Parameter::NameRole)
            return row.name.resolve(kind);
        if (role == Parameter::UnitMaskRole && row.units != 0)
            return row.units;
        if (role == Parameter::ViewFlagsRole && row.view != 0)
            return row.view;
        break;
    }
    return {};
}

ParameterViewGroup* Sheet::group(NodeCache* cache, const QByteArray& kind) const
{
    auto* group = new ParameterViewGroup(cache, translateString(kind));
    for (const SheetRow& row : *this)
        group->addParameter(row.id);
    return group;
}

void Sheet::layOut(NodeCache* cache, ParameterLayout* layout, const QByteArray& kind) const
{
    if (cache && layout)
        layout->addWidget(group(cache, kind));
}

void layOutGroup(NodeCache* cache, ParameterLayout* layout, const QByteArray& kind,
                 std::initializer_list<unsigned int> ids)
{
    if (!cache || !layout)
        return;
    auto* group = new ParameterViewGroup(cache, translateString(kind));
    for (unsigned int id : ids)
        group->addParameter(id);
    layout->addWidget(group);
}

} // namespace krel::shapes
