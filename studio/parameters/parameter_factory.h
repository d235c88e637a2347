#pragma once
// Parameter kinds and their views by data type. Scaffolding until the
// parameter kinds exist.

namespace krel {

class ParameterFactory
{
public:
    ParameterFactory() = default;
};

} // namespace krel
