#include "studio/core/scratch_manager.h"

#include "studio/core/core.h"

namespace krel {

QString ScratchManager::scratchPath()
{
    const QString fallback = core::appDataPath() + QStringLiteral("/scratch/");
    // The shipped settings leave the folder empty: the user's data folder
    // is only known at run time.
    const QString chosen = applicationSetting("krel.settings.scratch", fallback).toString();
    return chosen.isEmpty() ? fallback : chosen;
}

} // namespace krel
