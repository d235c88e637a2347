// An owner described by a row table answers each role from its rows where
// they say something and leaves everything else to its base, which is made
// with the arguments given after the table.

#include "studio/parameters/parameter_rows.h"

#include "recording_model.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace with_parameter_rows_test {

using namespace krel::rows;

// A base that names where every answer came from, made with an argument
// of its own.
class MarkingModel : public RecordingModel
{
public:
    explicit MarkingModel(int mark) : m_mark(mark) {}

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        return QStringLiteral("base %1 %2 %3").arg(m_mark).arg(id).arg(int(role));
    }

private:
    int m_mark;
};

const ParameterRow TableRows[] = {
    {2, plain("Width"), 255, ReadOnly},
    {3, plain("Angle"), 0, Writable | Animatable, 1, "Turns the shape", "icon.angle"},
    {4, plain("Count")},
};

class TableModel : public WithParameterRows<MarkingModel>
{
public:
    explicit TableModel(int mark) : WithParameterRows(TableRows, mark) {}
};

struct Case
{
    unsigned int id;
    Parameter::ParameterRole role;
    QVariant expected; // invalid: the base answers
};

TEST(WithParameterRows, AnswersFromItsRowsAndLeavesTheRestToItsBase)
{
    const TableModel model(7);
    const Case cases[] = {
        {2, Parameter::NameRole, QStringLiteral("Width")},
        {2, Parameter::UnitMaskRole, 255},
        {2, Parameter::ReadOnlyRole, true},
        {2, Parameter::AnimatableRole, QVariant()},
        {2, Parameter::ViewFlagsRole, QVariant()},
        {2, Parameter::TooltipRole, QVariant()},
        {3, Parameter::NameRole, QStringLiteral("Angle")},
        {3, Parameter::UnitMaskRole, QVariant()},
        {3, Parameter::ReadOnlyRole, false},
        {3, Parameter::AnimatableRole, true},
        {3, Parameter::ViewFlagsRole, 1},
        {3, Parameter::TooltipRole, QStringLiteral("Turns the shape")},
        {3, Parameter::IconRole, QByteArray("icon.angle")},
        {4, Parameter::NameRole, QStringLiteral("Count")},
        {4, Parameter::ReadOnlyRole, QVariant()},
        {4, Parameter::ValueRole, QVariant()},
        {5, Parameter::NameRole, QVariant()},
        {0, Parameter::ReadOnlyRole, QVariant()},
    };
    for (const Case& c : cases) {
        const QVariant expected = c.expected.isValid()
                                      ? c.expected
                                      : QVariant(QStringLiteral("base 7 %1 %2").arg(c.id).arg(int(c.role)));
        EXPECT_EQ(model.parameterData(c.id, c.role), expected) << "id " << c.id << ", role " << int(c.role);
        // Through the interface the views use, the same answer.
        const AbstractParameterModel& asModel = model;
        EXPECT_EQ(asModel.parameterData(c.id, c.role), expected) << "id " << c.id << ", role " << int(c.role);
    }
}

} // namespace with_parameter_rows_test
} // namespace krel::test
