#pragma once
// Fresh random ids for new objects (graphics, nodes, parameter models).

#include <QUuid>

namespace krel {

// A random (version 4) QUuid like QUuid::createUuid's, drawn from a
// generator of the calling thread that is seeded once from the system's
// source. That source costs microseconds a call on some machines, and a
// project's read makes a fresh graphic and parameter model, each with a
// fresh id, for every record before it reads the stored id.
QUuid freshUuid();

} // namespace krel
