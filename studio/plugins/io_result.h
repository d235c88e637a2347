#pragma once
// What file readers and writers answer: success, and the reason when it
// failed.

#include <QPair>
#include <QString>

namespace krel {

using IOResult = QPair<bool, QString>;

} // namespace krel
