#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

// The templates live in headers; these instantiations catch template errors
// when the library builds rather than in the first user.
namespace krel {
template struct vector_base<double>;
template struct bounds_base<double>;
template struct bounds_base<int>;
template struct bounds_base<float>;
template struct size_base<double>;
template struct margin_base<double>;
template bounds_d trans_affine::mapBounds(const bounds_d&) const;
template bounds_i trans_affine::mapBounds(const bounds_i&) const;
} // namespace krel
