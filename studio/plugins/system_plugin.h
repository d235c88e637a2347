#pragma once
// A service object that a plug-in hands the registry, kept by id and
// initialised with the registry after all plug-ins loaded.

namespace krel {

class SystemPlugin
{
public:
    SystemPlugin() = default;
    virtual ~SystemPlugin() = default;
    virtual void init() {}
};

} // namespace krel
