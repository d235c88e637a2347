#pragma once
// The scratch file of one stored node: the node with everything it owns,
// paged out to the scratch folder and read back on demand.
//
// Threading: GUI thread only.

#include "studio/core/scratch_file.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace krel {

class Node;
class WrittenFile;

// One node with everything it owns. The file owns its node.
class NodeScratchFile : public ScratchFile
{
public:
    NodeScratchFile();
    explicit NodeScratchFile(Node* node);
    ~NodeScratchFile() override;

    void unloadFromMemory() override;
    // Also while the last autosave's commit failed: the file still holds
    // what it held before.
    bool isModified() const override;
    bool saveToDisk() override;
    bool autosaveToDisk(ScratchManager* manager) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    // The node in memory; null while the file is not loaded.
    Node* node() const { return m_node; }
    // Loads the file when the node is not in memory, then calls `use`.
    void getNode(const std::function<void(Node*)>& use);
    QDateTime lastSaved() const { return m_lastSaved; }

private:
    // Written here, or (with a manager) committed in the background.
    bool save(ScratchManager* manager);
    void dropNode();
    Node* m_node = nullptr;
    QDateTime m_lastSaved;
    // The node's modification stamp at the last save: the node counts as
    // changed when its stamp moved, whatever the clock did in between.
    QDateTime m_savedStamp;
    // The node's edit count at the last save: an edit in the same clock
    // tick as the save moves no stamp but still counts.
    quint64 m_savedCount = 0;
    // The file being written while saveToDisk runs: the records nested in
    // the node are kept where they lie in it.
    std::shared_ptr<WrittenFile> m_writing;
};

} // namespace krel
