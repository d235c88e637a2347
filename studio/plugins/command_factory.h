#pragma once
// The factory the registry keeps for a command kind whose constructor takes
// only its container, so that no command class writes its own. The caller
// owns the command.

namespace krel {

class Command;
class CommandContainer;

template <class C>
Command* commandFactory(CommandContainer* container)
{
    return new C(container);
}

} // namespace krel
