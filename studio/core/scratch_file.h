#pragma once
// Scratch files: open work kept in the scratch folder so it can be paged
// out of memory, autosaved and recovered after a crash. One file per stored
// node, per saved evaluation cache, one per library and one for the project
// itself.
//
// This is the kind-neutral base and the record that names a file's kind.
// Each kind lives beside what it saves (graph/node_scratch_file.h,
// document/project_scratch_file.h, document/library_scratch_file.h,
// evaluation/cache_scratch_file.h) and installs its maker here when the
// library loads, so the record reader makes kinds it cannot name.
//
// Threading: GUI thread only; what is left of an autosave once its content
// is encoded runs on the scratch manager's own thread (scratch_commits.h).

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVersionNumber>

#include <functional>
#include <memory>

namespace krel {

class IEventListener;
class Project;
class ScratchManager;
class WrittenFile;

class ScratchFile
{
public:
    enum ScratchFileType : int { NodeFile = 0, LibraryFile = 1, ProjectFile = 2, CacheFile = 3 };

    // A null id is replaced by a fresh random one. The file joins the scratch
    // manager of the open project, when there is one.
    ScratchFile(const QUuid& id, int type, bool loaded);
    // Leaves its manager and removes its file from disk.
    virtual ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // The scratch folder, "/", the id in braces, ".", the extension.
    virtual QString path() const;
    // Reads the file from disk unless its content is already in memory;
    // sends 130 once the content is in.
    virtual void loadIntoMemory();
    // Writes the content and drops it from memory; sends 131 first. A kind
    // whose content cannot be written keeps it.
    virtual void unloadFromMemory();
    virtual bool isModified() const { return true; }
    // The file on disk is replaced only by a complete new copy; false when it
    // could not be written.
    virtual bool saveToDisk();
    // Saves as saveToDisk does, but leaves the copying of unchanged records,
    // the sync and the commit to the committing thread: the file on disk is
    // the old one until then. False when the write failed before it was
    // handed over; a later failure is reported when it is seen, and
    // `commitFailed` answers true until the file is written again. `manager`
    // hears of the commit's end (scratch_commits.h).
    virtual bool autosaveToDisk(ScratchManager* manager);
    // Waits for the commit handed over last, if any; false when it failed.
    // Everything that reads, renames, writes or removes the file on disk
    // calls it first.
    bool finishCommit();
    bool commitFailed() const;
    virtual ScratchFile* clone() const { return nullptr; }
    // Called just before a file read with the project's index that no
    // holder claimed is deleted: whatever it made of its content belongs to
    // nobody else.
    virtual void dropUnclaimedContent() {}
    virtual void readFromStream(QDataStream& stream, const QVersionNumber& version);
    virtual void writeToStream(QDataStream& stream);

    void setExtension(const QString& extension);
    QString extension() const;
    QUuid uniqueId() const;
    // Ignores a null id; otherwise renames the file on disk to the new name.
    void setUniqueId(const QUuid& id);
    void setIsLoadedInMemory(bool loaded);
    bool isLoadedInMemory() const;
    int type() const;

    void dispatchEvent(int event, void* a, void* b);
    void addEventListener(IEventListener* listener, const QByteArray& key);
    void removeEventListener(IEventListener* listener);

    void setScratchManager(ScratchManager* manager);
    ScratchManager* scratchManager() const;

    // While false, new files stay out of the open project's manager: the
    // record reader makes files for the project being read, which must not
    // displace the open project's files of the same id.
    static bool joinsOpenProject();
    static void setJoinsOpenProject(bool join);

    // An empty file of one kind, for the record reader to fill.
    using Maker = ScratchFile* (*)();
    // Installs the maker of `type`'s files; true, for a kind's file to keep
    // in a constant that runs this when the library loads.
    static bool installKind(ScratchFileType type, Maker make);
    // The file that keeps a project's own record.
    using ProjectFileMaker = std::unique_ptr<ScratchFile> (*)(Project* project);
    static bool installProjectFileMaker(ProjectFileMaker make);
    // Null when no maker is installed.
    static std::unique_ptr<ScratchFile> makeProjectFile(Project* project);

protected:
    // The reading and writing of the file on disk, without the events.
    bool readFile();
    // Writes the file as saveToDisk does. With `committed`, notes the file
    // as committed (see WrittenFile) when the write succeeds; `copyFailed`,
    // when given, hears whether a copy of bytes from an earlier file failed
    // under the write (which then failed too).
    bool writeFile(const std::shared_ptr<WrittenFile>& committed, bool* copyFailed);
    // Encodes the file here and hands the rest of the write to the
    // committing thread, as autosaveToDisk says.
    bool writeFileInBackground(const std::shared_ptr<WrittenFile>& committed, ScratchManager* manager);
    // Writes a file of this kind at `path` whose content `content` writes,
    // as writeFile does (without noting it committed). Reads nothing of the
    // file but its kind, so a worker may run it while the file waits.
    bool writeFileAt(const QString& path, const std::function<void(QDataStream&)>& content) const;
    // Reads the id and kind that open a content record, giving the id to
    // `id` when asked. False when the content cannot follow: the stream
    // failed, or (marked corrupt) the record is of another kind.
    static bool readContentHeader(QDataStream& stream, ScratchFileType kind, QUuid* id = nullptr);

private:
    // A write whose content is encoded: what is left of it runs on any one
    // thread.
    struct Prepared;
    // Prepares and commits on this thread; a failure is logged.
    bool writeNow(const QString& path, const std::shared_ptr<WrittenFile>& committed, bool* copyFailed,
                  const std::function<void(QDataStream&)>& content) const;
    std::unique_ptr<Prepared> prepareWrite(const QString& path, const std::shared_ptr<WrittenFile>& committed,
                                           const std::function<void(QDataStream&)>& content) const;

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The scratch file record: writer's version, kind, content.
QDataStream& operator<<(QDataStream& stream, ScratchFile* file);
// Makes a file of the kind read; null with the stream status not Ok for an
// unknown kind or damaged content.
QDataStream& operator>>(QDataStream& stream, ScratchFile*& file);

} // namespace krel
