/*
 * Keeps one scratch object in step with its file on disk. Reading, saving, changing the id and
 * destroying the object first finish a commit still in flight. A file write has two steps:
 * prepareWrite encodes the live object into a temporary file, then Prepared::finish adds the
 * deferred copies and puts the file in place. A save runs both at once, while an autosave hands
 * the second to the committing thread. Files and records start with the same version and kind, and
 * records are rebuilt by makers installed per kind.
 */
#include "studio/core/scratch_file.h"

#include "studio/core/event_dispatcher.h"
#include "studio/core/gathered_writes.h"
#include "studio/core/logging.h"
#include "studio/core/program_version.h"
#include "studio/core/save_file.h"
#include "studio/core/scratch_commits.h"
#include "studio/core/scratch_file_private.h"
#include "studio/core/scratch_manager.h"
#include "studio/core/version_header.h"
#include "studio/core/written_file.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

namespace krel {

namespace {
// Read by the constructor; operator>> switches it off for a moment while it builds the file of a
// record.
bool s_scratchFilesJoinOpenProject = true;

// Kinds run from 0 to 3: this is the length of the maker table and the bound checked before
// indexing it.
constexpr int kKindCount = 4;

// Filled while the library loads, before anything reads a record.
ScratchFile::Maker* kindMakers()
{
    // Being local to the function, the table is ready at the first call, even one from a static
    // initialiser in another source.
    static ScratchFile::Maker makers[kKindCount] = {};
    return makers;
}

ScratchFile::ProjectFileMaker& projectFileMaker()
{
    static ScratchFile::ProjectFileMaker maker = nullptr;
    return maker;
}
} // namespace

bool ScratchFile::installKind(ScratchFileType type, Maker make)
{
    // A type outside the table is passed over; the answer is true all the same.
    if (int(type) >= 0 && int(type) < kKindCount)
        kindMakers()[type] = make;
    return true;
}

bool ScratchFile::installProjectFileMaker(ProjectFileMaker make)
{
    projectFileMaker() = make;
    return true;
}

std::unique_ptr<ScratchFile> ScratchFile::makeProjectFile(Project* project)
{
    const ProjectFileMaker make = projectFileMaker();
    return make ? make(project) : nullptr;
}

bool ScratchFile::joinsOpenProject()
{
    return s_scratchFilesJoinOpenProject;
}

void ScratchFile::setJoinsOpenProject(bool join)
{
    s_scratchFilesJoinOpenProject = join;
}

ScratchFile::ScratchFile(const QUuid& id, int type, bool loaded) : d(std::make_unique<Impl>())
{
    // A null id stands for a new file and gets a fresh one.
    d->id = id.isNull() ? QUuid::createUuid() : id;
    d->type = type;
    d->loaded = loaded;
    // The manager receives the pointer while any derived part is still unbuilt, so it can rely on
    // no more than the base here.
    if (ScratchManager* manager = s_scratchFilesJoinOpenProject ? ScratchManager::current() : nullptr)
        manager->addScratchFile(this);
}

ScratchFile::~ScratchFile()
{
    // A commit in flight would put the file back after the removal.
    finishCommit();
    if (d->manager)
        d->manager->removeScratchFile(this);
    // The file on disk goes with its object unless files are kept for recovery.
    if (!ScratchManager::keepsFilesForRecovery())
        QFile::remove(path());
}

// Computed at each call from the current id and extension, so changing either changes the answer.
// QUuid::toString keeps its braces: extension abc gives a name of the form {id}.abc in the scratch
// folder.
QString ScratchFile::path() const
{
    return ScratchManager::scratchPath() + QLatin1Char('/') + d->id.toString() + QLatin1Char('.') +
           d->extension;
}

// Compares the stored kind with this object's before any content is read. The loaded flag is not
// touched here, so a failed read leaves it as it was.
bool ScratchFile::readFile()
{
    finishCommit();
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore).noquote() << QStringLiteral("could not load file from path: ") + file.fileName();
        return false;
    }
    QDataStream stream(&file);
    QVersionNumber version;
    qint32 kind = 0;
    readVersionNumber(stream, version);
    stream >> kind;
    if (stream.status() != QDataStream::Ok || kind != d->type) {
        qCWarning(lcCore).noquote() << QStringLiteral("could not load file from path: ") + file.fileName();
        return false;
    }
    readFromStream(stream, version);
    if (stream.status() != QDataStream::Ok) {
        qCWarning(lcCore).noquote() << QStringLiteral("could not load file from path: ") + file.fileName();
        return false;
    }
    return true;
}

void ScratchFile::loadIntoMemory()
{
    if (d->loaded)
        return;
    if (!readFile())
        return;
    d->loaded = true;
    // Reached only on the change from unloaded to loaded: a repeated call or a failed read sends
    // no event.
    dispatchEvent(130, nullptr, nullptr); // loaded
}

void ScratchFile::unloadFromMemory() {}

bool ScratchFile::saveToDisk()
{
    return writeFile(nullptr, nullptr);
}

bool ScratchFile::autosaveToDisk(ScratchManager* manager)
{
    return writeFileInBackground(nullptr, manager);
}

// True as well when there is no commit. A finished commit is kept, so later calls give its result
// again without waiting.
bool ScratchFile::finishCommit()
{
    return !d->commit || d->commit->finish();
}

bool ScratchFile::commitFailed() const
{
    return d->commit && d->commit->failed();
}

// A write between its two steps: the content is encoded in the temporary file, but the target is
// still the old one. It owns all that finish() needs, so that step can run on another thread
// without the ScratchFile.
struct ScratchFile::Prepared
{
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<DeferredCopies> copies;
    std::shared_ptr<WrittenFile> committed;

    // The copies, the sync and the rename; false when the old file stays.
    bool finish(bool* copyFailed)
    {
        // Only a failure here sets copyFailed, which lets a caller tell a failed copy from a
        // failed flush or commit.
        bool ok = copies->make(file->handle());
        if (copyFailed)
            *copyFailed = !ok;
        // Noted once the last byte is in the file and before the commit
        // renames it.
        if (ok && committed) {
            ok = file->flush();
            committed->noteWritten(file->handle());
        }
        ok = ok && commitSaveFile(*file);
        if (ok && committed)
            committed->noteCommitted(file->fileName());
        if (!ok)
            file->cancelWriting();
        // Closed here: the temporary file goes with a failed write.
        file.reset();
        // Let go before the answer returns, so whoever waits for the commit finds neither the new
        // file nor the copy sources held by it.
        copies.reset();
        return ok;
    }
};

// Reads the live object through `content`, so it runs on the caller's thread even for an autosave.
// On failure it cancels, logs and answers null; callers add no report of their own.
std::unique_ptr<ScratchFile::Prepared> ScratchFile::prepareWrite(const QString& path,
                                                                 const std::shared_ptr<WrittenFile>& committed,
                                                                 const std::function<void(QDataStream&)>& content) const
{
    auto prepared = std::make_unique<Prepared>();
    prepared->file = std::make_unique<QSaveFile>(path);
    prepared->committed = committed;
    QSaveFile& file = *prepared->file;
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        GatheredWrites gathered(&file);
        // The records copied from the file written before are left for the
        // thread that commits.
        gathered.deferCopies();
        QDataStream stream(&gathered);
        stream << programVersion() << qint32(d->type);
        content(stream);
        // Both checks count: the stream knows of errors met while encoding, finish() of those met
        // when the gathered data is written out.
        ok = stream.status() == QDataStream::Ok && gathered.finish();
        if (ok)
            prepared->copies = gathered.takeDeferredCopies();
    }
    if (!ok) {
        file.cancelWriting();
        qCWarning(lcCore).noquote() << QStringLiteral("could not save file to path: ") + file.fileName();
        return nullptr;
    }
    return prepared;
}

bool ScratchFile::writeFile(const std::shared_ptr<WrittenFile>& committed, bool* copyFailed)
{
    // Cleared up front because a failure in prepareWrite never reaches the copies and must not
    // look like a failed copy.
    if (copyFailed)
        *copyFailed = false;
    finishCommit();
    // From here on commitFailed() no longer answers for the earlier autosave.
    d->commit.reset();
    return writeNow(path(), committed, copyFailed, [this](QDataStream& stream) { writeToStream(stream); });
}

bool ScratchFile::writeNow(const QString& path, const std::shared_ptr<WrittenFile>& committed, bool* copyFailed,
                           const std::function<void(QDataStream&)>& content) const
{
    const std::unique_ptr<Prepared> prepared = prepareWrite(path, committed, content);
    if (!prepared)
        return false;
    if (prepared->finish(copyFailed))
        return true;
    // Prepared::finish logs nothing itself, so its failure is reported here; one in prepareWrite
    // has been logged already.
    qCWarning(lcCore).noquote() << QStringLiteral("could not save file to path: ") + path;
    return false;
}

bool ScratchFile::writeFileInBackground(const std::shared_ptr<WrittenFile>& committed, ScratchManager* manager)
{
    // One writer per file, the newest last: the commit in flight ends
    // first, and what this write copies is what it committed.
    finishCommit();
    d->commit.reset();
    std::unique_ptr<Prepared> prepared =
        prepareWrite(path(), committed, [this](QDataStream& stream) { writeToStream(stream); });
    if (!prepared)
        return false;
    // The file object goes on with the committing thread and is deleted
    // there; it handles no events.
    prepared->file->moveToThread(nullptr);
    const QString name = prepared->file->fileName();
    // A std::function must be copyable, which a lambda holding a unique_ptr is not; hence the
    // shared_ptr.
    std::shared_ptr<Prepared> held(std::move(prepared));
    d->commit = std::make_shared<ScratchCommit>(name, [held]() { return held->finish(nullptr); });
    scratch_commits::hand(d->commit, manager);
    // True means encoded and handed over, not yet in place. The outcome comes later from
    // finishCommit() or commitFailed().
    return true;
}

// Writes other content to a path of the caller's choice; the commit of the object's own file is
// neither awaited nor replaced.
bool ScratchFile::writeFileAt(const QString& path, const std::function<void(QDataStream&)>& content) const
{
    return writeNow(path, nullptr, nullptr, content);
}

// Fills `id` only when the whole header is right. A wrong kind also marks the stream corrupt, so a
// caller that checks just the stream status notices it too.
bool ScratchFile::readContentHeader(QDataStream& stream, ScratchFileType kind, QUuid* id)
{
    QUuid storedId;
    qint32 stored = 0;
    stream >> storedId >> stored;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (stored != kind) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    if (id)
        *id = storedId;
    return true;
}

// The base has no content: nothing is consumed, and the stream stays right behind the kind.
void ScratchFile::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Q_UNUSED(stream)
    Q_UNUSED(version)
}

void ScratchFile::writeToStream(QDataStream& stream)
{
    Q_UNUSED(stream)
}

void ScratchFile::setExtension(const QString& extension)
{
    d->extension = extension;
}

QString ScratchFile::extension() const
{
    return d->extension;
}

QUuid ScratchFile::uniqueId() const
{
    return d->id;
}

void ScratchFile::setUniqueId(const QUuid& id)
{
    if (id.isNull())
        return;
    // A commit still running would put its file under the old name after the rename.
    finishCommit();
    const QString from = path();
    const QUuid old = d->id;
    // path() is built from the stored id, so the new one is set briefly to learn the target name,
    // then put back until the rename is done.
    d->id = id;
    const QString to = path();
    d->id = old;
    if (QFile::exists(from))
        QFile::rename(from, to);
    d->id = id;
}

void ScratchFile::setIsLoadedInMemory(bool loaded)
{
    d->loaded = loaded;
}

bool ScratchFile::isLoadedInMemory() const
{
    return d->loaded;
}

int ScratchFile::type() const
{
    return d->type;
}

// Only stores the pointer, which the destructor uses to take the file off its manager.
void ScratchFile::setScratchManager(ScratchManager* manager)
{
    d->manager = manager;
}

ScratchManager* ScratchFile::scratchManager() const
{
    return d->manager;
}

// A null file becomes the version and kind -1 without content. No maker has that kind, so
// operator>> answers such a record with a null file and a corrupt stream.
QDataStream& operator<<(QDataStream& stream, ScratchFile* file)
{
    stream << programVersion() << qint32(file ? file->type() : -1);
    if (file)
        file->writeToStream(stream);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, ScratchFile*& file)
{
    // Stays null on every early return; the caller gets an object only after the whole record was
    // read.
    file = nullptr;
    QVersionNumber version;
    qint32 kind = -1;
    readVersionNumber(stream, version);
    stream >> kind;
    if (stream.status() != QDataStream::Ok)
        return stream;
    // Refused before the content, whose layout a newer program may have changed.
    if (version > programVersion()) {
        qCWarning(lcCore) << "scratch record of a newer version:" << version.toString();
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    // The range check comes first, as the kind is whatever the stream held; a kind in range may
    // still have no maker installed.
    const ScratchFile::Maker make = kind >= 0 && kind < kKindCount ? kindMakers()[kind] : nullptr;
    if (!make) {
        qCWarning(lcCore) << "unknown scratch file kind:" << kind;
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    // The file read belongs to the record being read, not to the open
    // project, which may hold a file of the same id.
    const bool joins = ScratchFile::joinsOpenProject();
    ScratchFile::setJoinsOpenProject(false);
    ScratchFile* read = make();
    // Puts back the value found before, not simply true, as the caller may have switched joining
    // off itself.
    ScratchFile::setJoinsOpenProject(joins);
    read->readFromStream(stream, version);
    if (stream.status() != QDataStream::Ok) {
        delete read;
        return stream;
    }
    // A library record carries no id and kind, whose reading marks a file
    // loaded: a library file read from a record stays unloaded.
    if (read->type() != ScratchFile::LibraryFile)
        read->setIsLoadedInMemory(true);
    // The caller takes over the object; with joining off, the constructor gave it to no manager.
    file = read;
    return stream;
}

// ---- Listeners ----

void ScratchFile::dispatchEvent(int event, void* a, void* b)
{
    // The dispatcher exists only once a listener was added; until then events are dropped.
    if (d->dispatcher)
        d->dispatcher->dispatch(event, this, a, b);
}

void ScratchFile::addEventListener(IEventListener* listener, const QByteArray& key)
{
    if (!d->dispatcher)
        d->dispatcher = std::make_shared<EventDispatcher>();
    d->dispatcher->addListener(listener, key);
}

void ScratchFile::removeEventListener(IEventListener* listener)
{
    if (d->dispatcher)
        d->dispatcher->removeListener(listener);
}

} // namespace krel
