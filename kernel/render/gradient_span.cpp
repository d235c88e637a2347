#include "kernel/render/gradient_span.h"

namespace krel {

const gradient_wrapper<gradient_radial> GradientSpanFactory::radial;
const gradient_wrapper<gradient_diamond> GradientSpanFactory::diamond;
const gradient_wrapper<gradient_x> GradientSpanFactory::x;
const gradient_wrapper<gradient_xy> GradientSpanFactory::xy;
const gradient_wrapper<gradient_sqrt_xy> GradientSpanFactory::sqrt_xy;
const gradient_wrapper<gradient_conic> GradientSpanFactory::conic;
const gradient_reflect_wrapper<gradient_radial> GradientSpanFactory::radial_reflect;
const gradient_reflect_wrapper<gradient_diamond> GradientSpanFactory::diamond_reflect;
const gradient_reflect_wrapper<gradient_x> GradientSpanFactory::x_reflect;
const gradient_reflect_wrapper<gradient_xy> GradientSpanFactory::xy_reflect;
const gradient_reflect_wrapper<gradient_sqrt_xy> GradientSpanFactory::sqrt_xy_reflect;
const gradient_reflect_wrapper<gradient_conic> GradientSpanFactory::conic_reflect;
const gradient_repeat_wrapper<gradient_radial> GradientSpanFactory::radial_repeat;
const gradient_repeat_wrapper<gradient_diamond> GradientSpanFactory::diamond_repeat;
const gradient_repeat_wrapper<gradient_x> GradientSpanFactory::x_repeat;
const gradient_repeat_wrapper<gradient_xy> GradientSpanFactory::xy_repeat;
const gradient_repeat_wrapper<gradient_sqrt_xy> GradientSpanFactory::sqrt_xy_repeat;
const gradient_repeat_wrapper<gradient_conic> GradientSpanFactory::conic_repeat;

const gradient_polymorphic_wrapper_base* GradientSpanFactory::spanAdapter(const Gradient& gradient)
{
    switch (gradient.overshoot) {
    case Gradient::Reflect:
        switch (gradient.type) {
        case Gradient::Radial: return &radial_reflect;
        case Gradient::Conic: return &conic_reflect;
        case Gradient::Diamond: return &diamond_reflect;
        case Gradient::SquareRoot: return &sqrt_xy_reflect;
        default: return &x_reflect;
        }
    case Gradient::Repeat:
        switch (gradient.type) {
        case Gradient::Radial: return &radial_repeat;
        case Gradient::Conic: return &conic_repeat;
        case Gradient::Diamond: return &diamond_repeat;
        case Gradient::SquareRoot: return &sqrt_xy_repeat;
        default: return &x_repeat;
        }
    default:
        switch (gradient.type) {
        case Gradient::Radial: return &radial;
        case Gradient::Conic: return &conic;
        case Gradient::Diamond: return &diamond;
        case Gradient::SquareRoot: return &sqrt_xy;
        default: return &x;
        }
    }
}

} // namespace krel
