#include "studio/core/scratch_manager.h"

#include "studio/core/core.h"

namespace krel {

QString ScratchManager::scratchPath()
{
    const QString fallback = core::appDataPath() + QStringLiteral("/scratch/");
    return applicationSetting("krel.settings.scratch", fallback).toString();
}

} // namespace krel
