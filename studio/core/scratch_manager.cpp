#include "studio/core/scratch_manager.h"

#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/core/scratch_file.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>

namespace krel {

namespace {
ScratchManager* s_currentScratchManager = nullptr;
}

struct ScratchManager::Impl
{
    QHash<QUuid, ScratchFile*> nodes;
    QHash<QUuid, ScratchFile*> caches;
    Project* project = nullptr;
    std::unique_ptr<ProjectScratchFile> projectFile;
};

ScratchManager::ScratchManager(Project* project, bool restoring) : d(std::make_unique<Impl>())
{
    Q_UNUSED(restoring)
    d->project = project;
}

ScratchManager::~ScratchManager()
{
    for (ScratchFile* file : qAsConst(d->nodes))
        file->setScratchManager(nullptr);
    for (ScratchFile* file : qAsConst(d->caches))
        file->setScratchManager(nullptr);
    if (s_currentScratchManager == this)
        s_currentScratchManager = nullptr;
}

ScratchManager* ScratchManager::current()
{
    return s_currentScratchManager;
}

void ScratchManager::setCurrent(ScratchManager* manager)
{
    s_currentScratchManager = manager;
}

QString ScratchManager::scratchPath()
{
    const QString fallback = core::appDataPath() + QStringLiteral("/scratch/");
    // The shipped settings leave the folder empty: the user's data folder
    // is only known at run time.
    const QString chosen = applicationSetting("krel.settings.scratch", fallback).toString();
    return chosen.isEmpty() ? fallback : chosen;
}

bool ScratchManager::isScratchFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}\\.(node|cache|project|tmp)$"));
    return pattern.match(name).hasMatch();
}

void ScratchManager::clearScratchFiles()
{
    QDir folder(scratchPath());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (isScratchFileName(name))
            folder.remove(name);
    }
}

void ScratchManager::init()
{
    QDir().mkpath(scratchPath());
    if (!d->projectFile && d->project)
        d->projectFile = std::make_unique<ProjectScratchFile>(d->project);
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
    const QList<ScratchFile*> files = d->nodes.values();
    for (ScratchFile* file : files) {
        if (file->isLoadedInMemory() && file->isModified())
            file->saveToDisk();
    }
    if (d->projectFile)
        d->projectFile->saveToDisk();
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
    table.insert(file->uniqueId(), file);
}

void ScratchManager::removeScratchFile(ScratchFile* file)
{
    if (!file || file->type() == ScratchFile::ProjectFile)
        return;
    auto& table = file->type() == ScratchFile::CacheFile ? d->caches : d->nodes;
    // The table may hold the file under an id it had before a rename.
    for (auto it = table.begin(); it != table.end();) {
        if (it.value() == file)
            it = table.erase(it);
        else
            ++it;
    }
    if (file->scratchManager() == this)
        file->setScratchManager(nullptr);
}

QHash<QUuid, ScratchFile*> ScratchManager::scratchFiles() const
{
    return d->nodes;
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

bool readScratchTable(QDataStream& stream, ScratchManager& manager)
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
    }
    return stream.status() == QDataStream::Ok;
}

} // namespace

void ScratchManager::writeToStream(QDataStream& stream) const
{
    writeScratchTable(stream, d->nodes);
    writeScratchTable(stream, d->caches);
}

bool ScratchManager::readFromStream(QDataStream& stream)
{
    return readScratchTable(stream, *this) && readScratchTable(stream, *this);
}

} // namespace krel
