#pragma once
// The sub-folders of the scratch folder: one per running process, held by a
// lock file beside it ("<folder>.lock"). A folder whose lock can be taken
// belonged to a run that has ended; the process that takes such a lock holds
// it until the folder's files are restored or cleared, so that two starting
// instances never recover the same run.
//
// Threading: GUI thread only.

#include <QString>
#include <QStringList>

#include <functional>

namespace krel {
class Project;
}

namespace krel::scratch_folders {

// How a restored project is opened (`ScratchManager::setProjectOpener`).
std::function<void(Project*)>& projectOpener();

// This process's folder, claimed (locked and made) on first use under the
// given scratch folder; a later call with another scratch folder claims a
// new one there.
QString processFolder(const QString& root);

// Claims the folders of ended runs that hold a project scratch file and
// answers every folder this process holds for recovery, the one with the
// newest project file first. Ended folders without any scratch file are
// removed on the way.
QStringList claimEndedRuns(const QString& root);
// The folders of ended runs this process holds.
QStringList claimedRuns();
// Removes the scratch-named files of a folder; other files stay.
void clearFolder(const QString& folder);
// Lets go of a claimed folder: when `clear`, its scratch files go and the
// folder too if nothing else is left in it; then its lock is released.
void releaseRun(const QString& folder, bool clear);

} // namespace krel::scratch_folders
