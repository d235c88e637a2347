/*
 * Returns the fixed program version and holds the separately set running version, which is null
 * until setRunningVersion() is called.
 */
#include "studio/core/program_version.h"

namespace krel {

namespace {

QVersionNumber& running()
{
    static QVersionNumber version;
    return version;
}

} // namespace

QVersionNumber programVersion()
{
    return QVersionNumber(1, 2, 25);
}

QVersionNumber runningVersion()
{
    return running();
}

void setRunningVersion(const QVersionNumber& version)
{
    running() = version;
}

} // namespace krel
