#pragma once
// Crash recovery's rebuilding of a project from the scratch folder of a run
// that ended without closing it. It reads project records, which live on
// this floor; the scratch manager below reaches it through the restorer
// this floor installs when the library loads
// (`ScratchManager::installProjectRestorer`), which is this function.
//
// Threading: GUI thread only.

#include <functional>

namespace krel::scratch_recovery {

// Rebuilds the project of the most recent ended run from its folder and
// opens it as "<name> (Recovered)" with an empty path. False when there was
// nothing to restore. The ended run's folder is emptied only once the
// project is open; until then its files stay. `progress` hears the share
// done, 0 to 100, as the files are read and the project opens.
bool restoreProject(const std::function<void(int)>& progress = {});

} // namespace krel::scratch_recovery
