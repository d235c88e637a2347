#pragma once
// The program's version numbers, readable on every floor.

#include <QVersionNumber>

namespace krel {

// The version this program writes into its records, also when no
// application object exists.
QVersionNumber programVersion();

// The version of the initialised application: null before the application
// object initialises and without one (tools, tests).
QVersionNumber runningVersion();
// Set by the application object.
void setRunningVersion(const QVersionNumber& version);

} // namespace krel
