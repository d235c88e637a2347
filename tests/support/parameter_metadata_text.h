#pragma once
// What a parameter model tells the panels about its parameters, as lines of
// text ("<owner> <id> <role> <type>:<value>") for a test to compare with a
// reference: a change in how a kind describes its parameters must not
// change these answers.

#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/parameter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace krel::test {

// "-" for no answer; otherwise the type and the value, lists joined by "|"
// and line breaks written as "\n".
inline QString metadataValueText(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("-");
    QString text = v.toString();
    if (text.isEmpty() && v.canConvert<QStringList>())
        text = v.toStringList().join(QLatin1Char('|'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QString::fromLatin1(v.typeName()) + QLatin1Char(':') + text;
}

struct MetadataRole
{
    Parameter::ParameterRole role;
    const char* name;
};

// The roles asked, in the order written; a reference taken with the first
// n roles stays valid as long as those n keep their order.
inline constexpr MetadataRole kMetadataRoles[] = {
    {Parameter::NameRole, "name"},       {Parameter::TooltipRole, "tooltip"},
    {Parameter::UnitMaskRole, "units"},  {Parameter::ReadOnlyRole, "read-only"},
    {Parameter::AnimatableRole, "animatable"}, {Parameter::PortModeRole, "port"},
    {Parameter::ViewFlagsRole, "view"},  {Parameter::EnabledRole, "enabled"},
    {Parameter::ListedRole, "listed"},   {Parameter::ExposedRole, "exposed"},
    {Parameter::LockedRole, "locked"},   {Parameter::ChannelKindRole, "channels"},
    {Parameter::TextContextRole, "context"}, {Parameter::IconRole, "icon"}};

// One line per parameter id (in rising order) and role, for the first
// `roleCount` roles.
inline void describeParameters(QTextStream& s, const QByteArray& owner, const AbstractParameterModel& model,
                               std::vector<unsigned int> ids,
                               std::size_t roleCount = sizeof(kMetadataRoles) / sizeof(kMetadataRoles[0]))
{
    std::sort(ids.begin(), ids.end());
    roleCount = std::min(roleCount, sizeof(kMetadataRoles) / sizeof(kMetadataRoles[0]));
    for (unsigned int id : ids)
        for (std::size_t r = 0; r < roleCount; ++r)
            s << owner << ' ' << id << ' ' << kMetadataRoles[r].name << ' '
              << metadataValueText(model.parameterData(id, kMetadataRoles[r].role)) << '\n';
}

} // namespace krel::test
