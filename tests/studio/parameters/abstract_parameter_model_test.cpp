/*
 * Checks the answers a parameter model gives when its subclass adds little of its own: default
 * role data, display scale per unit, role writes forwarded to parameters, and events about
 * identity and lifetime. The small models own their parameters and look them up by id, while a
 * listener logs what they announce. Tests register the log, change the model, then compare codes,
 * clearing the log where entries from earlier steps would get in the way.
 */
#include "studio/parameters/abstract_parameter_model.h"

#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/integer_parameter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace krel {
namespace abstract_parameter_model_test {
// A model that holds parameters and answers no roles itself.
class PlainModel : public AbstractParameterModel
{
public:
    // Scans the list and returns a borrowed pointer, or null for an unknown id; parameterValue()
    // relies on that null.
    Parameter* parameter(const unsigned int& id) const override
    {
        for (const auto& p : params)
            if (p->id() == id)
                return p.get();
        return nullptr;
    }
    QVariant parameterValue(const unsigned int& id) const override
    {
        Parameter* p = parameter(id);
        return p ? p->value() : QVariant();
    }
    // Owns the parameters, so the raw pointers the tests keep stay valid as long as the model
    // does.
    std::vector<std::unique_ptr<Parameter>> params;
};

// Overrides two roles and leaves the rest to the base, which shows whether the base derives its
// other answers from these overrides.
class ReadOnlyModel : public PlainModel
{
public:
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        if (role == Parameter::ReadOnlyRole)
            return true;
        if (role == Parameter::NameRole)
            return QStringLiteral("Size");
        return PlainModel::parameterData(id, role);
    }
};

struct EventLog : IEventListener
{
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        Q_UNUSED(b)
        codes.push_back(code);
        firsts.push_back(a);
    }
    std::vector<int> codes;
    // Holds the raw first arguments, not copies, so an entry may be read only while its target
    // still exists.
    std::vector<void*> firsts;
};

TEST(AbstractParameterModel, DefaultRoles)
{
    // The model is empty, so id 1 names no parameter and the answers are pure defaults.
    PlainModel m;
    EXPECT_EQ(m.parameterData(1, Parameter::NameRole).toString(), QStringLiteral("N\\A"));
    EXPECT_EQ(m.parameterData(1, Parameter::TooltipRole).toString(), QStringLiteral("N\\A"));
    EXPECT_TRUE(m.parameterData(1, Parameter::EnabledRole).toBool());
    EXPECT_FALSE(m.parameterData(1, Parameter::ReadOnlyRole).toBool());
    EXPECT_FALSE(m.parameterData(1, Parameter::AnimatableRole).toBool());
    EXPECT_FALSE(m.parameterData(1, Parameter::ExposedRole).toBool());
    EXPECT_EQ(m.parameterData(1, Parameter::PortModeRole).toInt(), 3);
    EXPECT_EQ(m.parameterData(1, Parameter::ResolutionRole).toInt(), 72);
    EXPECT_EQ(m.parameterData(1, Parameter::ViewFlagsRole).toInt(), 0);
    EXPECT_FALSE(m.parameterData(1, Parameter::ParameterRole(22)).isValid());
    EXPECT_FALSE(m.setParameterValue(1, 3));
    EXPECT_TRUE(m.parameterValues().isEmpty());
    EXPECT_TRUE(m.address().isEmpty());

    ReadOnlyModel r;
    // Port mode drops from 3 to 2 because the read-only role now answers true.
    EXPECT_EQ(r.parameterData(1, Parameter::PortModeRole).toInt(), 2);
    EXPECT_EQ(r.parameterData(1, Parameter::TooltipRole).toString(), QStringLiteral("Size"));
}

TEST(AbstractParameterModel, UnitsAndDisplayScale)
{
    PlainModel m;
    auto* inches = new DoubleParameter(1, QVariant(1.0), 2);
    inches->setUnit(Inch);
    auto* percent = new DoubleParameter(2, QVariant(1.0), 2);
    percent->setUnit(Percent);
    m.params.emplace_back(inches);
    m.params.emplace_back(percent);
    m.params.emplace_back(new BoolParameter(3, true, 2));
    EXPECT_EQ(m.parameterData(1, Parameter::UnitRole).toInt(), int(Inch));
    // An inch is 72 pixels, so one pixel of drag is worth 1/72 of the unit.
    EXPECT_DOUBLE_EQ(m.parameterData(1, Parameter::DisplayScaleRole).toDouble(), 1.0 / 72.0);
    EXPECT_EQ(m.parameterData(2, Parameter::DisplayScaleRole).toDouble(), 1.0);
    // Without an application there is no document unit.
    EXPECT_EQ(m.parameterData(3, Parameter::UnitRole).toInt(), 0);

    // A double dragged through its model uses the model's scale.
    inches->setModel(&m);
    // 72 pixels times the scale 1/72 adds 1.0 to the start value 1.0.
    EXPECT_DOUBLE_EQ(inches->shiftValue(QVariant(1.0), point_d(72, 0), 0).toDouble(), 2.0);
}

TEST(AbstractParameterModel, SettingDataRoles)
{
    PlainModel m;
    auto* d = new DoubleParameter(1, QVariant(1.0), 2);
    auto* i = new IntegerParameter(2, QVariant(1), 2);
    auto* b = new BoolParameter(3, true, 2);
    m.params.emplace_back(d);
    m.params.emplace_back(i);
    m.params.emplace_back(b);
    EventLog log;
    m.addEventListener(&log, "log");
    m.setParameterData(1, Parameter::UnitRole, int(Millimeter));
    EXPECT_EQ(d->unit(), Millimeter);
    m.setParameterData(2, Parameter::UnitRole, int(Degree));
    EXPECT_EQ(i->unit(), Degree);
    // Drops whatever the two unit changes logged, so the next check sees parameter 3 alone.
    log.codes.clear();
    m.setParameterData(3, Parameter::UnitRole, int(Inch));
    EXPECT_EQ(log.codes, std::vector<int>{ParameterMetadataChanged});
    log.codes.clear();
    m.setParameterData(3, Parameter::LockedRole, true);
    EXPECT_TRUE(b->isLocked());
    EXPECT_EQ(log.codes, std::vector<int>{ParameterMetadataChanged});
    log.codes.clear();
    // Neither a name nor an unknown id 9 leads to an event.
    m.setParameterData(3, Parameter::NameRole, QStringLiteral("x"));
    m.setParameterData(9, Parameter::LockedRole, true);
    EXPECT_TRUE(log.codes.empty());
    // The log is declared after the model and so destroyed before it; left registered, it would be
    // called by the dying model.
    m.removeEventListener(&log);
}

TEST(AbstractParameterModel, IdentityEvents)
{
    // Declared outside the inner scope so that it outlives the model and still hears ModelDeleted.
    EventLog log;
    {
        PlainModel m;
        m.addEventListener(&log, "log");
        const QUuid first = m.uniqueId();
        EXPECT_FALSE(first.isNull());
        m.regenUniqueId();
        EXPECT_NE(m.uniqueId(), first);
        ASSERT_EQ(log.codes, std::vector<int>{UniqueIdChanged}) << "a fresh id is told like a chosen one";
        EXPECT_EQ(*static_cast<QUuid*>(log.firsts[0]), m.uniqueId());
        log.codes.clear();
        log.firsts.clear();
        const QUuid chosen = QUuid::createUuid();
        m.setUniqueId(chosen);
        ASSERT_EQ(log.codes, std::vector<int>{UniqueIdChanged});
        EXPECT_EQ(*static_cast<QUuid*>(log.firsts[0]), chosen);
        m.destroy();
        EXPECT_EQ(log.codes.back(), int(ModelWillBeDestroyed));
    }
    EXPECT_EQ(log.codes.back(), int(ModelDeleted));
}

} // namespace abstract_parameter_model_test

} // namespace krel
