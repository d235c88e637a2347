#include "studio/graph/node_scratch_file.h"

#include "studio/graph/node.h"

#include "studio/core/written_file.h"

#include <QDebug>

namespace krel {

namespace {
[[maybe_unused]] const bool kNodeFilesInstalled =
    ScratchFile::installKind(ScratchFile::NodeFile, []() -> ScratchFile* { return new NodeScratchFile(); });
} // namespace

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
    return m_node && (m_node->lastModified() != m_savedStamp || m_node->modificationCount() != m_savedCount ||
                      commitFailed());
}

bool NodeScratchFile::saveToDisk()
{
    return save(nullptr);
}

bool NodeScratchFile::autosaveToDisk(ScratchManager* manager)
{
    return save(manager);
}

bool NodeScratchFile::save(ScratchManager* manager)
{
    m_writing = std::make_shared<WrittenFile>();
    bool saved = false;
    if (manager) {
        // A copy that fails under the commit fails it, and forgets the file
        // copied from: the next pass encodes those records anew.
        saved = writeFileInBackground(m_writing, manager);
    } else {
        bool copyFailed = false;
        saved = writeFile(m_writing, &copyFailed);
        // A copy from the file written before failed under the write (the
        // file was cut short or could not be read): that file is forgotten
        // now, and the records it held are encoded anew.
        if (!saved && copyFailed) {
            m_writing = std::make_shared<WrittenFile>();
            saved = writeFile(m_writing, nullptr);
        }
    }
    m_writing.reset();
    if (!saved)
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
    // The node is written whole each time it changed, though mostly one
    // member of it changed: the records of the rest are copied from the
    // file written before. Only a write of this file keeps where they lie.
    Node::KeepRecords keep(m_writing, m_writing ? stream.device() : nullptr);
    stream << uniqueId() << qint32(NodeFile) << m_node;
}

} // namespace krel
