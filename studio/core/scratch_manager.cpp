#include "studio/core/scratch_manager.h"

#include "studio/core/core.h"
#include "studio/core/gathered_writes.h"
#include "studio/core/installed_hook.h"
#include "studio/core/logging.h"
#include "studio/core/project_events.h"
#include "studio/core/scratch_commits.h"
#include "studio/core/scratch_file.h"
#include "studio/core/scratch_folders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QVector>

#include <map>
#include <vector>

namespace krel {

namespace {
ScratchManager* s_currentScratchManager = nullptr;
bool s_keepFilesForRecovery = false;


QString fallbackRoot()
{
    return core::appDataPath() + QStringLiteral("/scratch/");
}

// A lock that is only ever judged by whether its process still runs: a
// run may keep its project open for days.
std::unique_ptr<QLockFile> makeLock(const QString& folder)
{
    auto lock = std::make_unique<QLockFile>(QDir::cleanPath(folder) + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    return lock;
}

struct OwnFolder
{
    QString root;
    QString path;
    std::unique_ptr<QLockFile> lock;

    void release()
    {
        if (!path.isEmpty())
            QDir().rmdir(path); // only when nothing is left in it
        if (lock)
            lock->unlock();
        lock.reset();
        path.clear();
        root.clear();
    }
    ~OwnFolder() { release(); }
};

OwnFolder& ownFolder()
{
    static OwnFolder folder;
    return folder;
}

// Let go of the folder with the application, while the folders around it
// still exist; a process without one does so at exit.
void releaseOwnFolder()
{
    scratch_commits::waitForAll();
    GatheredWrites::waitForClosedSources();
    ownFolder().release();
}

// Ended runs this process holds, by folder path.
std::map<QString, std::unique_ptr<QLockFile>>& claimed()
{
    static std::map<QString, std::unique_ptr<QLockFile>> runs;
    return runs;
}

bool holdsScratchFile(const QDir& folder)
{
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(names.begin(), names.end(), [](const QString& n) { return ScratchManager::isScratchFileName(n); });
}

QDateTime newestProjectFile(const QString& folder)
{
    QDateTime newest;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.project")}, QDir::Files);
    for (const QFileInfo& info : files) {
        if (!newest.isValid() || info.lastModified() > newest)
            newest = info.lastModified();
    }
    return newest;
}

} // namespace

namespace scratch_folders {

std::function<void(Project*)>& projectOpener()
{
    static std::function<void(Project*)> opener;
    return opener;
}

QString processFolder(const QString& root)
{
    OwnFolder& own = ownFolder();
    if (own.lock && own.root == root)
        return own.path;
    own.release();
    own.root = root;
    // The configured folder is never made here: when it is missing, `init`
    // falls back to the data folder's.
    if (!QDir(root).exists() && QDir::cleanPath(root) == QDir::cleanPath(fallbackRoot()))
        QDir().mkpath(root);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = QDir::cleanPath(root) + QStringLiteral("/process-") +
                             QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto lock = makeLock(path);
        // The lock comes first, so a folder without a live lock is always
        // one whose run has ended.
        if (lock->tryLock(0)) {
            QDir().mkpath(path);
            own.path = path;
            own.lock = std::move(lock);
            if (QCoreApplication::instance())
                qAddPostRoutine(releaseOwnFolder);
            return own.path;
        }
        own.path = path;
        if (!QDir(root).exists())
            break;
    }
    // Without a lock the files still go somewhere, but the folder is not
    // held; writes into a missing folder fail with their own warning.
    return own.path;
}

QStringList claimEndedRuns(const QString& root)
{
    const QDir folder(root);
    const QString own = ownFolder().path;
    // Only process folders: whatever else a person keeps there is theirs.
    const QStringList names = folder.entryList({QStringLiteral("process-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = QDir::cleanPath(folder.absoluteFilePath(name));
        if (path == own || claimed().count(path))
            continue;
        auto lock = makeLock(path);
        if (!lock->tryLock(0))
            continue; // a running instance's folder
        const QDir run(path);
        if (!run.entryList({QStringLiteral("*.project")}, QDir::Files).isEmpty()) {
            claimed()[path] = std::move(lock);
        } else if (!holdsScratchFile(run)) {
            // An ended run that left nothing to recover.
            QDir().rmdir(path);
            lock->unlock();
        }
    }
    QStringList runs;
    for (const auto& entry : claimed())
        runs.append(entry.first);
    std::stable_sort(runs.begin(), runs.end(), [](const QString& a, const QString& b) {
        return newestProjectFile(a) > newestProjectFile(b);
    });
    return runs;
}

QStringList claimedRuns()
{
    QStringList runs;
    for (const auto& entry : claimed())
        runs.append(entry.first);
    return runs;
}

void clearFolder(const QString& path)
{
    // Nothing is committed into a folder while it is emptied.
    scratch_commits::waitForAll();
    QDir folder(path);
    if (!folder.exists())
        return;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (ScratchManager::isScratchFileName(name))
            folder.remove(name);
    }
}

void releaseRun(const QString& path, bool clear)
{
    auto it = claimed().find(path);
    if (it == claimed().end())
        return;
    if (clear) {
        clearFolder(path);
        QDir().rmdir(path);
    }
    it->second->unlock();
    claimed().erase(it);
}

} // namespace scratch_folders

struct ScratchManager::Impl
{
    QTimer timer;
    QHash<QUuid, ScratchFile*> nodes;
    QHash<QUuid, ScratchFile*> caches;
    // Every id each file was entered under, so that a removal finds its
    // entries without walking the table: a project of thousands of items
    // removes thousands of files when it closes. A file renamed and entered
    // again keeps its old entries too, as before.
    QHash<ScratchFile*, QVector<QUuid>> keys;
    // Read with the index and not claimed by a holder yet: the manager's.
    QSet<ScratchFile*> unclaimed;
    Project* project = nullptr;
    std::unique_ptr<ScratchFile> projectFile;
    QString recoveredFrom;
    bool initialised = false;
};

ScratchManager::ScratchManager(Project* project, bool restoring) : d(std::make_unique<Impl>())
{
    // A new project starts with an empty folder, but while another project
    // is open the folder is still that project's: its close empties it.
    if (!restoring && !s_currentScratchManager)
        scratch_folders::clearFolder(scratchPath());
    d->project = project;
    d->timer.setSingleShot(true);
    connect(&d->timer, &QTimer::timeout, this, &ScratchManager::autoSaveTimerFire);
    // Without the application object (tools, tests) no project closes
    // under the manager.
    // The project's type is above this floor, so the signal is followed by
    // its signature.
    if (ProjectEvents* events = ProjectEvents::current())
        connect(events, SIGNAL(projectWillClose(krel::Project*)), this, SLOT(projectWillClose(krel::Project*)));
    restartTimer();
}

ScratchManager::~ScratchManager()
{
    d->timer.stop();
    // The commits tell the manager of their end; nothing they read is
    // left open.
    scratch_commits::waitForAll();
    GatheredWrites::waitForClosedSources();
    deleteUnclaimedFiles(ScratchFile::CacheFile);
    deleteUnclaimedFiles(ScratchFile::NodeFile);
    deleteUnclaimedFiles(ScratchFile::LibraryFile);
    // Only an opened project's manager empties the folder, and only while
    // no other project is open there.
    if (d->initialised && !s_keepFilesForRecovery && (!s_currentScratchManager || s_currentScratchManager == this))
        scratch_folders::clearFolder(scratchPath());
    for (ScratchFile* file : qAsConst(d->nodes))
        file->setScratchManager(nullptr);
    for (ScratchFile* file : qAsConst(d->caches))
        file->setScratchManager(nullptr);
    if (s_currentScratchManager == this)
        s_currentScratchManager = nullptr;
}

void ScratchManager::setKeepFilesForRecovery(bool keep)
{
    s_keepFilesForRecovery = keep;
}

bool ScratchManager::keepsFilesForRecovery()
{
    return s_keepFilesForRecovery;
}

ScratchManager* ScratchManager::current()
{
    return s_currentScratchManager;
}

void ScratchManager::setCurrent(ScratchManager* manager)
{
    s_currentScratchManager = manager;
}

QString ScratchManager::scratchRoot()
{
    const QString fallback = fallbackRoot();
    // The shipped settings leave the folder empty: the user's data folder
    // is only known at run time.
    const QString chosen = applicationSetting("krel.settings.scratch", fallback).toString();
    return chosen.isEmpty() ? fallback : chosen;
}

QString ScratchManager::scratchPath()
{
    return scratch_folders::processFolder(scratchRoot());
}

void ScratchManager::setProjectOpener(std::function<void(Project*)> opener)
{
    scratch_folders::projectOpener() = std::move(opener);
}

void ScratchManager::installProjectRestorer(ProjectRestorer restorer)
{
    installedHook<ScratchManager, ProjectRestorer>() = restorer;
}

ScratchManager::ProjectRestorer ScratchManager::installedProjectRestorer()
{
    return installedHook<ScratchManager, ProjectRestorer>();
}

bool ScratchManager::restoreProject(const std::function<void(int)>& progress)
{
    const ProjectRestorer restorer = installedProjectRestorer();
    if (!restorer) {
        qCWarning(lcCore) << "no project restorer installed: nothing to restore with";
        return false;
    }
    return restorer(progress);
}

bool ScratchManager::isScratchFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}\\.(node|cache|project|tmp)$"));
    return pattern.match(name).hasMatch();
}

void ScratchManager::clearScratchFiles()
{
    scratch_folders::clearFolder(scratchPath());
    for (const QString& run : scratch_folders::claimedRuns())
        scratch_folders::releaseRun(run, true);
}

bool ScratchManager::recoveryFilesExist()
{
    const QString root = scratchRoot();
    if (!QDir(root).exists())
        return false;
    // The own folder is claimed first, so it is never taken for an ended run.
    scratchPath();
    return !scratch_folders::claimEndedRuns(root).isEmpty();
}

void ScratchManager::init()
{
    const QString root = scratchRoot();
    if (!QDir(root).exists()) {
        const QString fallback = fallbackRoot();
        if (!QDir(fallback).exists())
            QDir().mkpath(fallback);
        setApplicationSetting("krel.settings.scratch", fallback);
    }
    QDir().mkpath(scratchPath());
    d->initialised = true;
    // Files read from a project file or restored from an ended run may not
    // be in this process's folder yet; the folder must hold the open work.
    bool saved = true;
    const QList<ScratchFile*> files = d->nodes.values();
    for (ScratchFile* file : files) {
        if (file->isLoadedInMemory() && !QFileInfo::exists(file->path()))
            saved = file->saveToDisk() && saved;
    }
    if (!d->projectFile && d->project)
        d->projectFile = ScratchFile::makeProjectFile(d->project);
    if (d->projectFile)
        saved = d->projectFile->saveToDisk() && saved;
    if (!d->recoveredFrom.isEmpty()) {
        // The ended run's copy goes only once this process holds its own;
        // otherwise it stays to be offered again at the next start.
        scratch_folders::releaseRun(d->recoveredFrom, saved);
        d->recoveredFrom.clear();
    }
}

void ScratchManager::setRecoveredFrom(const QString& folder)
{
    d->recoveredFrom = folder;
}

void ScratchManager::restartTimer()
{
    d->timer.start(autosaveIntervalMs(applicationSetting("krel.settings.scratch_save_frequency", QVariant())));
}

bool ScratchManager::isAutosaveTimerActive() const
{
    return d->timer.isActive();
}

int ScratchManager::autosaveTimerInterval() const
{
    return d->timer.interval();
}

void ScratchManager::followIntervalSetting()
{
    if (d->timer.isActive())
        restartTimer();
}

void ScratchManager::autoSaveTimerFire()
{
    saveToScratch();
}

void ScratchManager::projectWillClose(Project* project)
{
    if (!project || project != d->project)
        return;
    d->timer.stop();
    // Kept or cleared, the folder holds whole files once the project goes,
    // and nothing in it is left open.
    waitForCommits();
    GatheredWrites::waitForClosedSources();
    if (!s_keepFilesForRecovery)
        scratch_folders::clearFolder(scratchPath());
}

ScratchFile* ScratchManager::projectScratchFile() const
{
    return d->projectFile.get();
}

Project* ScratchManager::project() const
{
    return d->project;
}

void ScratchManager::saveToScratch()
{
    if (!d->project)
        return;
    if (s_currentScratchManager == this) {
        for (const QHash<QUuid, ScratchFile*>* table : {&d->nodes, &d->caches}) {
            const QList<ScratchFile*> files = table->values();
            for (ScratchFile* file : files) {
                if (file->isLoadedInMemory() && file->isModified())
                    file->autosaveToDisk(this);
            }
        }
        // Committed after the files it names.
        if (d->projectFile)
            d->projectFile->autosaveToDisk(this);
    }
    restartTimer();
}

void ScratchManager::waitForCommits()
{
    scratch_commits::waitForAll();
}

ScratchFile* ScratchManager::findScratchFile(const QUuid& id, int type) const
{
    const auto& table = type == ScratchFile::CacheFile ? d->caches : d->nodes;
    return table.value(id, nullptr);
}

void ScratchManager::addScratchFile(ScratchFile* file)
{
    if (!file || file->type() == ScratchFile::ProjectFile)
        return;
    // A file moving between managers leaves its old one first, so that no
    // manager keeps a pointer the file no longer knows of.
    if (file->scratchManager() && file->scratchManager() != this)
        file->scratchManager()->removeScratchFile(file);
    file->setScratchManager(this);
    auto& table = file->type() == ScratchFile::CacheFile ? d->caches : d->nodes;
    const QUuid id = file->uniqueId();
    table.insert(id, file);
    QVector<QUuid>& entered = d->keys[file];
    if (!entered.contains(id))
        entered.append(id);
}

void ScratchManager::removeScratchFile(ScratchFile* file)
{
    if (!file || file->type() == ScratchFile::ProjectFile)
        return;
    auto& table = file->type() == ScratchFile::CacheFile ? d->caches : d->nodes;
    d->unclaimed.remove(file);
    // The table may hold the file under an id it had before a rename; an
    // id another file was entered under since is that file's now.
    const auto entered = d->keys.find(file);
    if (entered != d->keys.end()) {
        for (const QUuid& id : qAsConst(entered.value())) {
            const auto it = table.find(id);
            if (it != table.end() && it.value() == file)
                table.erase(it);
        }
        d->keys.erase(entered);
    }
    if (file->scratchManager() == this)
        file->setScratchManager(nullptr);
}

QHash<QUuid, ScratchFile*> ScratchManager::scratchFiles() const
{
    return d->nodes;
}

void ScratchManager::claimScratchFile(ScratchFile* file)
{
    d->unclaimed.remove(file);
}

void ScratchManager::deleteUnclaimedFiles(int type)
{
    QVector<ScratchFile*> going;
    for (ScratchFile* file : qAsConst(d->unclaimed))
        if (file->type() == type)
            going.append(file);
    // Each leaves the tables and the set as it is deleted.
    for (ScratchFile* file : qAsConst(going)) {
        file->dropUnclaimedContent();
        removeScratchFile(file);
        delete file;
    }
}

namespace {

void writeScratchTable(QDataStream& stream, const QHash<QUuid, ScratchFile*>& table)
{
    QList<QUuid> keys = table.keys();
    std::sort(keys.begin(), keys.end());
    stream << quint32(keys.size());
    for (const QUuid& key : qAsConst(keys))
        stream << key << table.value(key);
}

bool readScratchTable(QDataStream& stream, ScratchManager& manager, QSet<ScratchFile*>& read)
{
    quint32 count = 0;
    stream >> count;
    // Every entry takes at least its key and a record head, so a count the
    // stream cannot hold ends the read at the first short entry.
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QUuid key;
        ScratchFile* file = nullptr;
        stream >> key >> file;
        if (!file || stream.status() != QDataStream::Ok) {
            delete file;
            if (stream.status() == QDataStream::Ok)
                stream.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
        Q_UNUSED(key)
        manager.addScratchFile(file);
        read.insert(file);
    }
    return stream.status() == QDataStream::Ok;
}

} // namespace

void ScratchManager::writeToStream(QDataStream& stream) const
{
    writeScratchTable(stream, d->nodes);
    writeScratchTable(stream, d->caches);
}

namespace {
ScratchManager* s_indexBeingRead = nullptr;
} // namespace

ScratchManager* ScratchManager::indexBeingRead()
{
    return s_indexBeingRead;
}

bool ScratchManager::readFromStream(QDataStream& stream)
{
    ScratchManager* outer = s_indexBeingRead;
    s_indexBeingRead = this;
    const bool ok = readScratchTable(stream, *this, d->unclaimed) && readScratchTable(stream, *this, d->unclaimed);
    s_indexBeingRead = outer;
    return ok;
}

} // namespace krel
