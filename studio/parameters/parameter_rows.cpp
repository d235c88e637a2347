/*
 * Looks a parameter up in a kind's row table and turns the row's field for the asked role into a
 * variant. The search stops at the first row with the id, so a later duplicate is never read. A
 * field left at zero or null gives an invalid variant, the signal on which WithParameterRows turns
 * to its base.
 */
#include "studio/parameters/parameter_rows.h"

#include "studio/core/core.h"

namespace krel {

QString ParameterName::translated(const QByteArray& kindId) const
{
    switch (kind) {
    case Plain: return QString::fromUtf8(text);
    case Key: return translateString(text);
    case KindKey: return translateString(kindId + text);
    case Common: return translate(common);
    }
    return QString();
}

QVariant rowData(const ParameterRow* rows, std::size_t count, unsigned int id, Parameter::ParameterRole role,
                 const QByteArray& kindId)
{
    for (std::size_t i = 0; i < count; ++i) {
        const ParameterRow& row = rows[i];
        if (row.id != id)
            continue;
        switch (role) {
        case Parameter::NameRole: return row.name.translated(kindId);
        case Parameter::UnitMaskRole:
            if (row.units != 0)
                return row.units;
            break;
        case Parameter::ReadOnlyRole:
            // ReadOnly is tested first, so a row with both flags (1 | 2 = 3) answers true. The
            // false for Writable is still a valid variant, so the base is not asked.
            if (row.flags & rows::ReadOnly)
                return true;
            if (row.flags & rows::Writable)
                return false;
            break;
        case Parameter::AnimatableRole:
            if (row.flags & rows::Animatable)
                return true;
            break;
        case Parameter::ViewFlagsRole:
            if (row.view != 0)
                return row.view;
            break;
        case Parameter::TooltipRole:
            if (row.tooltip)
                return QString::fromUtf8(row.tooltip);
            break;
        case Parameter::IconRole:
            if (row.icon)
                return QByteArray(row.icon);
            break;
        default: break;
        }
        break;
    }
    return QVariant();
}

} // namespace krel
