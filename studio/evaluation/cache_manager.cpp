#include "studio/evaluation/cache_manager.h"

#include "studio/core/krel_core.h"
#include "studio/core/memory.h"

namespace krel {

void CacheManager::init()
{
    auto* core = KrelCore::instance();
    if (!core)
        return;
    connect(core->memory(), &Memory::periodicMaintenance, this, &CacheManager::periodicMaintenance);
    connect(core->memory(), &Memory::softLimitReached, this, &CacheManager::softLimitReached);
    connect(core->memory(), &Memory::hardLimitReached, this, &CacheManager::hardLimitReached);
}

} // namespace krel
