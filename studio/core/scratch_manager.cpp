#include "studio/core/scratch_manager.h"

#include "studio/core/core.h"
#include "studio/core/krel_core.h"

namespace krel {

QString ScratchManager::scratchPath()
{
    const QString fallback = KrelCore::appDataPath() + QStringLiteral("/scratch/");
    if (!KrelCore::instance())
        return fallback;
    // The shipped settings leave the folder empty: the user's data folder
    // is only known at run time.
    const QString chosen = applicationSetting("krel.settings.scratch", fallback).toString();
    return chosen.isEmpty() ? fallback : chosen;
}

} // namespace krel
