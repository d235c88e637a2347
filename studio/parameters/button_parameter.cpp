/*
 * Stores the press count as an integer from 0; trigger reads it and sets it one higher through
 * setValue.
 */
#include "studio/parameters/button_parameter.h"

namespace krel {

ButtonParameter::ButtonParameter() : Parameter(0, QVariant(0), 0x82, 0, DataButton) {}

ButtonParameter::ButtonParameter(const unsigned int& id, unsigned int dirty)
    : Parameter(id, QVariant(0), dirty, 0, DataButton)
{
}

void ButtonParameter::trigger()
{
    setValue(QVariant(value().toInt() + 1));
}

} // namespace krel
