#pragma once
// The scratch files of one project: which files exist, the autosave pass,
// the scratch index that travels inside project files, and crash recovery.
//
// Every process writes into its own sub-folder of the scratch folder, held
// by a lock file beside it for as long as the process lives. A sub-folder
// whose lock is stale belonged to a run that ended without closing its
// project: only such folders are offered for recovery or cleared on the
// user's word, so a second running instance never touches the first's files.
//
// Threading: GUI thread only. The autosave's files are committed on a
// thread of the manager's own (scratch_commits.h).

#include <QDataStream>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace krel {

class Project;
class ScratchFile;

class ScratchManager : public QObject
{
    Q_OBJECT
public:
    explicit ScratchManager(Project* project, bool restoring = false);
    // Empties the tables; the files belong to their holders, except those
    // read with the index that nobody claimed, which go with the manager.
    ~ScratchManager() override;

    // The manager of the open project, which new scratch files join; set by
    // the project when it becomes the open one.
    static ScratchManager* current();
    static void setCurrent(ScratchManager* manager);

    // The scratch folder: the setting "krel.settings.scratch"; when it is
    // missing or empty, the "scratch" folder of the application-data folder.
    static QString scratchRoot();
    // This process's own sub-folder of the scratch folder, where its
    // scratch files live; claimed (locked and made) on first use.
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

    // Removes the scratch files of this process's folder and of the folders
    // of ended runs that `recoveryFilesExist` claimed (the user declined to
    // restore them): only files named like scratch files ("{id}.node",
    // ".cache", ".project", ".tmp"), so that anything else a person keeps
    // there survives.
    static void clearScratchFiles();
    static bool isScratchFileName(const QString& name);

    // While set, nothing removes scratch files from disk: neither a file
    // let go of, nor a manager or a project closing. A run that has to end
    // without asking about unsaved work (a termination signal) sets it, so
    // that its folder is offered for recovery at the next start, as after
    // a crash. Cleared, files go as usual again.
    static void setKeepFilesForRecovery(bool keep);
    static bool keepsFilesForRecovery();

    // Whether a run that ended without closing its project left a project
    // scratch file. The folders of such runs are claimed by this process
    // until the user's answer restores or clears them; folders of running
    // instances are never looked into.
    static bool recoveryFilesExist();
    // Rebuilds the project of the most recent ended run from its folder and
    // opens it as "<name> (Recovered)" with an empty path. False when there
    // was nothing to restore. The ended run's folder is emptied only once
    // the project is open; until then its files stay. `progress` hears
    // the share done, 0 to 100, as the files are read and the project opens.
    // The rebuilding reads project records, a floor above: it is the
    // restorer that floor installs (studio/document/scratch_recovery.h),
    // and without one nothing is restored (false).
    static bool restoreProject(const std::function<void(int)>& progress = {});
    using ProjectRestorer = bool (*)(const std::function<void(int)>& progress);
    static void installProjectRestorer(ProjectRestorer restorer);
    static ProjectRestorer installedProjectRestorer();
    // How a restored project is opened; the application object's
    // `openProject` when none is set.
    static void setProjectOpener(std::function<void(Project*)> opener);

    Project* project() const;
    // Prepares the folder (falling back to the data folder's "scratch"
    // folder when the chosen one is missing) and writes the project's own
    // scratch file and every node file not yet on disk.
    void init();

    // The autosave pass: every loaded file that changed since its last save
    // is written, then the project's own file; the timer then starts again.
    // Only the open project's manager writes: a project that is only being
    // read must not overwrite the open one's files of the same ids. What
    // the pass encodes is encoded here; the files are committed in the
    // background, in that order, and each holds its old content until then
    // (`waitForCommits`).
    void saveToScratch();
    // Returns once every file the autosave handed over is committed, or
    // has failed and been reported. Closing a project, a save, clearing
    // the scratch files and the manager's end wait so themselves.
    static void waitForCommits();
    bool isAutosaveTimerActive() const;
    int autosaveTimerInterval() const;
    // A changed autosave interval takes effect at once: a running timer
    // starts again with the setting's interval; a stopped one stays so.
    void followIntervalSetting();
    // The file the project's own form is autosaved to; made by `init`.
    ScratchFile* projectScratchFile() const;
    ScratchFile* findScratchFile(const QUuid& id, int type) const;
    void addScratchFile(ScratchFile* file);
    void removeScratchFile(ScratchFile* file);
    QHash<QUuid, ScratchFile*> scratchFiles() const;
    // A file read with the index belongs to the manager until a holder
    // (a node item, the cache manager) claims it; from then on the holder
    // deletes it. Claiming any other file changes nothing.
    void claimScratchFile(ScratchFile* file);
    // Deletes the files of one kind read with the index that nobody claimed:
    // a project that was read but never opened leaves none behind. Cache
    // files go before the nodes they were read for.
    void deleteUnclaimedFiles(int type);

    // The scratch index: the node table, then the cache table, each in the
    // QHash stream form with entries in key order, so equal projects give
    // equal bytes.
    void writeToStream(QDataStream& stream) const;
    // Reads an index written in any order. False (stream status not Ok) for
    // a damaged index; the files read so far stay in the tables.
    bool readFromStream(QDataStream& stream);
    // The manager whose index is being read, while `readFromStream` runs
    // (null at any other time): a file read with the index finds there the
    // files read before it, which are not its manager's until the entry is
    // read whole.
    static ScratchManager* indexBeingRead();

    // The ended run's folder that this manager's project was restored from;
    // emptied and released once the project is opened.
    void setRecoveredFrom(const QString& folder);

public slots:
    void autoSaveTimerFire();
    // Follows only its own project: stops the timer and empties the folder.
    void projectWillClose(krel::Project* project);

private:
    void restartTimer();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
