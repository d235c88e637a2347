#pragma once
// A minimal parameter model for the parameter-kind tests: it owns its
// parameters, sets values the way a node does (event 6 when the parameter
// reports a change) and records every event it dispatches.

#include "studio/parameters/event_code.h"
#include "studio/parameters/abstract_parameter_model.h"

#include <memory>
#include <vector>

namespace krel::test {

class RecordingModel : public AbstractParameterModel, public IEventListener
{
public:
    RecordingModel() { addEventListener(this, QByteArrayLiteral("test")); }
    ~RecordingModel() override { removeEventListener(this); }

    // Takes ownership and returns the parameter for convenience.
    template <class P>
    P* adopt(P* p)
    {
        p->setModel(this);
        params.emplace_back(p);
        return p;
    }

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
    bool setParameterValue(const unsigned int& id, const QVariant& value) override
    {
        Parameter* p = parameter(id);
        if (!p || !p->setValue(value))
            return false;
        dispatchEvent(ParameterValueChanged, p, nullptr);
        return true;
    }
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        if (role == Parameter::DisplayScaleRole && displayScale > 0.0)
            return displayScale;
        return AbstractParameterModel::parameterData(id, role);
    }

    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        Q_UNUSED(b)
        events.push_back(code);
        subjects.push_back(a);
    }
    int count(int code) const
    {
        int n = 0;
        for (int c : events)
            n += c == code ? 1 : 0;
        return n;
    }

    double displayScale = 0.0; // 0: the model's default answer
    std::vector<std::unique_ptr<Parameter>> params;
    std::vector<int> events;
    std::vector<void*> subjects;
};

} // namespace krel::test
