/*
 * Carries the curve as one whole value: the channel count is 0, so it offers no numbers to animate
 * one by one.
 */
#pragma once
// A falloff curve; no channels.

#include "studio/parameters/parameter.h"
#include "studio/parameters/falloff_curve.h"

namespace krel {

class CurveParameter : public Parameter
{
public:
    CurveParameter();
    CurveParameter(const unsigned int& id, unsigned int dirty);
    CurveParameter(const unsigned int& id, const FalloffCurve& value, unsigned int dirty);

    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
};

} // namespace krel
