// The node kind of scratch file and the scratch file record: they read and
// write node records, which sit on this floor.
#include "studio/core/logging.h"
#include "studio/core/program_version.h"
#include "studio/core/scratch_file.h"
#include "studio/core/version_header.h"
#include "studio/graph/node.h"

#include <QDebug>

namespace krel {

NodeScratchFile::NodeScratchFile() : ScratchFile(QUuid(), NodeFile, false)
{
    setExtension(QStringLiteral("node"));
}

NodeScratchFile::NodeScratchFile(Node* node)
    : ScratchFile(node ? node->uniqueId() : QUuid(), NodeFile, true), m_node(node)
{
    setExtension(QStringLiteral("node"));
    m_lastSaved = QDateTime::currentDateTime();
    // On disk at once: the folder must hold every node the project's own
    // scratch file names, or a recovery would find items without nodes.
    if (m_node)
        saveToDisk();
}

NodeScratchFile::~NodeScratchFile()
{
    dropNode();
}

void NodeScratchFile::dropNode()
{
    if (!m_node)
        return;
    Node* node = m_node;
    m_node = nullptr;
    node->destroy();
    delete node;
}

void NodeScratchFile::unloadFromMemory()
{
    if (!isLoadedInMemory() || !m_node)
        return;
    // A node that could not be written stays: dropping it would lose the work.
    if (!saveToDisk())
        return;
    dispatchEvent(131, nullptr, nullptr); // unloaded
    dropNode();
    setIsLoadedInMemory(false);
}

bool NodeScratchFile::isModified() const
{
    return m_node && (m_node->lastModified() != m_savedStamp || m_node->modificationCount() != m_savedCount);
}

bool NodeScratchFile::saveToDisk()
{
    if (!ScratchFile::saveToDisk())
        return false;
    m_lastSaved = QDateTime::currentDateTime();
    if (m_node) {
        m_savedStamp = m_node->lastModified();
        m_savedCount = m_node->modificationCount();
    }
    return true;
}

void NodeScratchFile::getNode(const std::function<void(Node*)>& use)
{
    if (!m_node)
        loadIntoMemory();
    if (use)
        use(m_node);
}

void NodeScratchFile::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Q_UNUSED(version)
    QUuid id;
    if (!readContentHeader(stream, NodeFile, &id))
        return;
    Node* node = nullptr;
    stream >> node;
    if (!node || stream.status() != QDataStream::Ok) {
        if (node) {
            node->destroy();
            delete node;
        }
        if (stream.status() == QDataStream::Ok)
            stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    node->restore(nullptr);
    dropNode();
    m_node = node;
    m_savedStamp = node->lastModified();
    m_savedCount = node->modificationCount();
    m_lastSaved = QDateTime::currentDateTime();
    setUniqueId(id);
}

void NodeScratchFile::writeToStream(QDataStream& stream)
{
    // A node paged out to disk still belongs in the record.
    if (!m_node)
        loadIntoMemory();
    // Without its node the record could not be read back: the write fails,
    // so a save keeps the file it would have replaced.
    if (!m_node) {
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    stream << uniqueId() << qint32(NodeFile) << m_node;
}

QDataStream& operator<<(QDataStream& stream, ScratchFile* file)
{
    stream << programVersion() << qint32(file ? file->type() : -1);
    if (file)
        file->writeToStream(stream);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, ScratchFile*& file)
{
    file = nullptr;
    QVersionNumber version;
    qint32 kind = -1;
    readVersionNumber(stream, version);
    stream >> kind;
    if (stream.status() != QDataStream::Ok)
        return stream;
    if (version > programVersion()) {
        qCWarning(lcCore) << "scratch record of a newer version:" << version.toString();
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    ScratchFile* read = nullptr;
    switch (kind) {
    case ScratchFile::NodeFile: {
        const bool joins = ScratchFile::joinsOpenProject();
        ScratchFile::setJoinsOpenProject(false);
        read = new NodeScratchFile();
        ScratchFile::setJoinsOpenProject(joins);
        break;
    }
    case ScratchFile::LibraryFile: {
        const bool joins = ScratchFile::joinsOpenProject();
        ScratchFile::setJoinsOpenProject(false);
        read = new LibraryScratchFile();
        ScratchFile::setJoinsOpenProject(joins);
        break;
    }
    case ScratchFile::ProjectFile: {
        const bool joins = ScratchFile::joinsOpenProject();
        ScratchFile::setJoinsOpenProject(false);
        read = new ProjectScratchFile();
        ScratchFile::setJoinsOpenProject(joins);
        break;
    }
    case ScratchFile::CacheFile: {
        const bool joins = ScratchFile::joinsOpenProject();
        ScratchFile::setJoinsOpenProject(false);
        read = new CacheScratchFile();
        ScratchFile::setJoinsOpenProject(joins);
        break;
    }
    default:
        qCWarning(lcCore) << "unknown scratch file kind:" << kind;
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    read->readFromStream(stream, version);
    if (stream.status() != QDataStream::Ok) {
        delete read;
        return stream;
    }
    // A library record carries no id and kind, whose reading marks a file
    // loaded: a library file read from a record stays unloaded.
    if (read->type() != ScratchFile::LibraryFile)
        read->setIsLoadedInMemory(true);
    file = read;
    return stream;
}

} // namespace krel
