#pragma once
// A command kind that is its base with one setting fixed: the kind adds
// nothing but the setting, so its behaviour, slots and Qt type are the
// base's. `Base` takes (container, id, setting) in its constructor and
// names each setting's id through a static `idOf(setting)`.
//
// GUI thread only, as every command.

#include "studio/commands/command.h"

namespace krel::standard {

template <class Base, auto Setting>
class FixedCommand : public Base
{
public:
    static inline const QByteArray IdType = Base::idOf(Setting);

    explicit FixedCommand(CommandContainer* container) : Base(container, IdType, Setting) {}
};

} // namespace krel::standard
