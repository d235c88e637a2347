#pragma once
// Scratch copies of open work for crash recovery. Scaffolding: the
// autosave interval rule exists; the scratch files themselves come with the
// document model.

#include <QString>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace krel {

class ScratchManager
{
public:
    // The scratch folder: the setting "krel.settings.scratch"; when it is
    // missing or empty, the "scratch" folder of the application-data folder.
    static QString scratchPath();

    // The autosave interval in milliseconds for the value of
    // "krel.settings.scratch_save_frequency" (minutes). A missing or
    // unreadable value means 3 minutes and the interval is never below one
    // minute, so autosaving can never spin on an idle event loop.
    static int autosaveIntervalMs(const QVariant& minutes)
    {
        bool ok = false;
        double value = minutes.isValid() ? minutes.toDouble(&ok) : 0.0;
        if (!ok || std::isnan(value))
            value = 3;
        // Bounded above so that the product stays within a timer's range.
        value = std::clamp(value, 1.0, 24.0 * 60.0);
        return int(value) * 60000;
    }
};

} // namespace krel
