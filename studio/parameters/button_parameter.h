#pragma once
// A push button; the value counts the presses so far. No channels.

#include "studio/parameters/parameter.h"

namespace krel {

class ButtonParameter : public Parameter
{
public:
    ButtonParameter();
    ButtonParameter(const unsigned int& id, unsigned int dirty);

    // Counts a press without the model, so without an event; a press in the
    // button's view goes through the model instead.
    void trigger();
};

} // namespace krel
