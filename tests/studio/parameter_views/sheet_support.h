#pragma once
// Shared pieces of the parameter panel tests: a parameter model that keeps
// its parameters and answers chosen names and view flags, and a stand-in
// view that remembers what it was made with.

#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/event_code.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <vector>

namespace krel::test {

// A view standing in for the views of kinds that have none yet.
class ProbeView : public ParameterView
{
public:
    ProbeView(AbstractParameterModel* model, Parameter* parameter, int flags, bool expandable = true)
        : ParameterView(model, parameter, flags), m_expandable(expandable)
    {
    }
    bool isExpandable() const override { return m_expandable; }

private:
    bool m_expandable;
};

// A model of parameters it owns; names, flags and views as the test sets.
class SheetModel : public AbstractParameterModel
{
public:
    ~SheetModel() override = default;

    Parameter* add(Parameter* parameter)
    {
        parameter->setModel(this);
        m_owned.emplace_back(parameter);
        m_parameters.insert(parameter->id(), parameter);
        return parameter;
    }
    Parameter* parameter(const unsigned int& id) const override { return m_parameters.value(id, nullptr); }
    QVariant parameterValue(const unsigned int& id) const override
    {
        Parameter* p = parameter(id);
        return p ? p->value() : QVariant();
    }
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        if (role == Parameter::NameRole && names.contains(id))
            return names.value(id);
        if (role == Parameter::ViewFlagsRole && viewFlags.contains(id))
            return viewFlags.value(id);
        if (role == Parameter::EnabledRole && disabled.contains(id))
            return false;
        if (role == Parameter::TooltipRole && tips.contains(id))
            return tips.value(id);
        return AbstractParameterModel::parameterData(id, role);
    }
    // Kinds without a view of their own get a probe unless listed in
    // noView; the flags are handled as the base does.
    ParameterView* createParameterView(const unsigned int& id, ParameterViewTarget target,
                                       AbstractParameterModel* model, int flags) override
    {
        if (noView.contains(id) || !parameter(id))
            return nullptr;
        // A row that must not open gets a probe even where the kind has a
        // view of its own (a point's view can always open).
        if (notExpandable.contains(id))
            return new ProbeView(model ? model : this, parameter(id), target == ToolbarTarget ? flags | 2 : flags,
                                 false);
        if (ParameterView* made = AbstractParameterModel::createParameterView(id, target, model, flags))
            return made;
        if (!probeKindsWithoutView)
            return nullptr;
        return new ProbeView(model ? model : this, parameter(id), target == ToolbarTarget ? flags | 2 : flags,
                             !notExpandable.contains(id));
    }

    QHash<unsigned int, QString> names;
    QHash<unsigned int, QString> tips;
    QHash<unsigned int, int> viewFlags;
    QSet<unsigned int> disabled;
    QSet<unsigned int> noView;
    QSet<unsigned int> notExpandable;
    // Off: exactly what the factory makes.
    bool probeKindsWithoutView = true;

private:
    std::vector<std::unique_ptr<Parameter>> m_owned;
    QHash<unsigned int, Parameter*> m_parameters;
};

} // namespace krel::test
