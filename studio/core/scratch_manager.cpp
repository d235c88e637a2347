#include "studio/core/scratch_manager.h"

#include "studio/core/core.h"
#include "studio/core/krel_core.h"

namespace krel {

QString ScratchManager::scratchPath()
{
    const QString fallback = KrelCore::appDataPath() + QStringLiteral("/scratch/");
    if (!KrelCore::instance())
        return fallback;
    return applicationSetting("krel.settings.scratch", fallback).toString();
}

} // namespace krel
