#pragma once
// Scratch files: open work kept in the scratch folder so it can be paged
// out of memory, autosaved and recovered after a crash. One file per stored
// node, per saved evaluation cache, and one for the project itself.
//
// The node kind needs the node model, which sits above this floor: its
// members that touch the node are defined in studio/graph/node_scratch_file.cpp.
//
// Threading: GUI thread only.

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
class Library;
class Node;
class NodeCache;
class Project;
class ScratchManager;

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

protected:
    // The reading and writing of the file on disk, without the events.
    bool readFile();
    // Reads the id and kind that open a content record, giving the id to
    // `id` when asked. False when the content cannot follow: the stream
    // failed, or (marked corrupt) the record is of another kind.
    static bool readContentHeader(QDataStream& stream, ScratchFileType kind, QUuid* id = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One node with everything it owns. The file owns its node.
class NodeScratchFile : public ScratchFile
{
public:
    NodeScratchFile();
    explicit NodeScratchFile(Node* node);
    ~NodeScratchFile() override;

    void unloadFromMemory() override;
    bool isModified() const override;
    bool saveToDisk() override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    // The node in memory; null while the file is not loaded.
    Node* node() const { return m_node; }
    // Loads the file when the node is not in memory, then calls `use`.
    void getNode(const std::function<void(Node*)>& use);
    QDateTime lastSaved() const { return m_lastSaved; }

private:
    void dropNode();
    Node* m_node = nullptr;
    QDateTime m_lastSaved;
    // The node's modification stamp at the last save: the node counts as
    // changed when its stamp moved, whatever the clock did in between.
    QDateTime m_savedStamp;
    // The node's edit count at the last save: an edit in the same clock
    // tick as the save moves no stamp but still counts.
    quint64 m_savedCount = 0;
};

// The project without its graphs (those are in the node files). A project
// the file read is the file's to give away or delete; one it was made for
// belongs to whoever made it. Defined in studio/document/project_scratch_file.cpp.
class ProjectScratchFile : public ScratchFile
{
public:
    ProjectScratchFile();
    explicit ProjectScratchFile(Project* project);
    ~ProjectScratchFile() override;

    // Never read back over an open project: a project file is read only
    // by recovery, through readFromStream.
    void loadIntoMemory() override {}
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    Project* project() const { return m_project; }
    // Hands the project read over to the caller.
    Project* takeProject();

private:
    Project* m_project = nullptr;
    bool m_ownsProject = false;
};

// One library, as its library record without an id or kind; named with the
// default extension "tmp". A library it was made for belongs to whoever made
// it; one it read is its own. Defined in studio/document/library_scratch_file.cpp.
class LibraryScratchFile : public ScratchFile
{
public:
    LibraryScratchFile();
    // Writes the library to disk at once.
    explicit LibraryScratchFile(Library* library);
    ~LibraryScratchFile() override;

    // The library lives in memory with its owner; there is nothing to page.
    void loadIntoMemory() override {}
    void unloadFromMemory() override {}
    // Reads a library record into a library of the file's own: a file made
    // by the record reader holds none to read into.
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    Library* library() const { return m_library; }

private:
    Library* m_library = nullptr;
    bool m_ownsLibrary = false;
};

// The evaluation cache of one node, under the node's id. The file owns the
// cache it holds until the cache is destroyed (its node goes, or the cache
// manager destroys it), when the file lets go of it. Defined in
// studio/evaluation/cache_scratch_file.cpp.
class CacheScratchFile : public ScratchFile
{
public:
    CacheScratchFile();
    // A fresh cache made by the node, saved at once.
    explicit CacheScratchFile(Node* node);
    ~CacheScratchFile() override;

    // Reads the cache back when none is held; stays unloaded when no cache
    // came of the file.
    void loadIntoMemory() override;
    void unloadFromMemory() override;
    bool isModified() const override { return false; }
    bool saveToDisk() override;
    // A cache read back by a file nobody claimed is the file's to delete.
    void dropUnclaimedContent() override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    NodeCache* cache() const { return m_cache; }
    QDateTime lastSaved() const { return m_lastSaved; }
    // Forgets the cache without deleting it: whoever calls this deletes it.
    void releaseCache();

private:
    struct Listener;
    void holdCache(NodeCache* cache);
    void cacheFromBytes();
    // The cache of the byte array record at the stream's position, read
    // without copying the record; null (the stream where it was) when the
    // record has to be read as bytes. `tried` tells whether a cache was
    // made and its reading failed.
    NodeCache* cacheInPlace(QDataStream& stream, const QUuid& id, const QVersionNumber& version, bool* tried);
    NodeCache* m_cache = nullptr;
    QByteArray m_bytes;
    // The version of the program that wrote the bytes held.
    QVersionNumber m_bytesVersion;
    QDateTime m_lastSaved;
    std::unique_ptr<Listener> m_listener;
};

// The scratch file record: writer's version, kind, content.
QDataStream& operator<<(QDataStream& stream, ScratchFile* file);
// Makes a file of the kind read; null with the stream status not Ok for an
// unknown kind or damaged content.
QDataStream& operator>>(QDataStream& stream, ScratchFile*& file);

} // namespace krel
