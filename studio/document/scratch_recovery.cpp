#include "studio/document/scratch_recovery.h"

#include "studio/core/logging.h"
#include "studio/core/scratch_file.h"
#include "studio/document/project_scratch_file.h"
#include "studio/core/scratch_folders.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaObject>

#include <memory>

namespace krel {

namespace {

// Reads one scratch file record from a file of the folder; null (with the
// warning) when it cannot be opened or read.
ScratchFile* readRecord(const QDir& folder, const QString& name)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore).noquote() << QStringLiteral("could not load file from path: ") + name;
        return nullptr;
    }
    QDataStream stream(&file);
    ScratchFile* read = nullptr;
    // Records read here belong to the project being rebuilt, never to the
    // one that may be open.
    const bool joins = ScratchFile::joinsOpenProject();
    ScratchFile::setJoinsOpenProject(false);
    stream >> read;
    ScratchFile::setJoinsOpenProject(joins);
    if (!read)
        qCWarning(lcCore).noquote() << QStringLiteral("could not load file from path: ") + name;
    return read;
}

void openRestored(Project* project, const std::function<void(Project*)>& opener)
{
    if (opener) {
        opener(project);
        return;
    }
    // The application object sits above this floor: its slot is called by name.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !QMetaObject::invokeMethod(app, "openProject", Qt::DirectConnection, Q_ARG(krel::Project*, project))) {
        qCWarning(lcDocument) << "no application to open the restored project";
        delete project;
    }
}

// The scratch manager's `restoreProject` is this floor's: installed when
// the library loads, before anyone can ask.
const bool restorerInstalled = [] {
    ScratchManager::installProjectRestorer(&scratch_recovery::restoreProject);
    return true;
}();

} // namespace

bool scratch_recovery::restoreProject(const std::function<void(int)>& progress)
{
    const QString root = ScratchManager::scratchRoot();
    if (!QDir(root).exists())
        return false;
    ScratchManager::scratchPath();
    const QStringList runs = scratch_folders::claimEndedRuns(root);
    if (runs.isEmpty())
        return false;
    // The most recent run is restored; the others stay for a later start.
    const QString chosen = runs.first();
    for (int i = 1; i < runs.size(); ++i)
        scratch_folders::releaseRun(runs.at(i), false);

    const QDir folder(chosen);
    const QStringList names = folder.entryList(
        {QStringLiteral("*.project"), QStringLiteral("*.cache"), QStringLiteral("*.node")}, QDir::Files, QDir::NoSort);
    std::unique_ptr<ProjectScratchFile> projectFile;
    QHash<QUuid, ScratchFile*> nodes;
    QHash<QUuid, ScratchFile*> caches;
    // Reading the records is the long part: it takes the first 90 parts.
    if (progress)
        progress(0);
    int done = 0;
    for (const QString& name : names) {
        if (progress && done > 0)
            progress(int(90LL * done / names.size()));
        ++done;
        ScratchFile* read = readRecord(folder, name);
        if (!read)
            continue;
        if (read->type() == ScratchFile::ProjectFile) {
            auto* candidate = static_cast<ProjectScratchFile*>(read);
            // A later project file replaces an earlier one only when it
            // holds a project.
            if (candidate->project())
                projectFile.reset(candidate);
            else
                delete candidate;
            continue;
        }
        auto& table = read->type() == ScratchFile::CacheFile ? caches : nodes;
        delete table.value(read->uniqueId(), nullptr);
        table.insert(read->uniqueId(), read);
    }
    if (progress)
        progress(90);
    if (!projectFile) {
        qDeleteAll(nodes);
        qDeleteAll(caches);
        if (progress)
            progress(100);
        return false;
    }
    qCDebug(lcCore) << "Found project";
    Project* project = projectFile->takeProject();
    projectFile.reset();
    ScratchManager* manager = project->scratchManager();
    for (ScratchFile* file : qAsConst(nodes))
        manager->addScratchFile(file);
    for (ScratchFile* file : qAsConst(caches))
        manager->addScratchFile(file);
    // The library was read before its node files were known; its node items
    // find them now.
    project->library()->restore(project);
    project->markRecovered();
    // Recovered work is saved nowhere yet: closing it asks first.
    project->setModifiedSinceSave(true);
    manager->setRecoveredFrom(chosen);
    if (progress)
        progress(95);
    openRestored(project, scratch_folders::projectOpener());
    if (progress)
        progress(100);
    return true;
}

} // namespace krel
