#pragma once
// The per-node view record of the node-graph editor, with its stream
// format. The diagram keeps its persistent state in node variables (see
// `Block`); this record carries the same state where a node's view travels
// on its own.
//
// Threading: GUI thread only (it reads the application settings).

#include <QColor>
#include <QDataStream>
#include <QPoint>
#include <QString>
#include <QUuid>

namespace krel {
class Node;
} // namespace krel

namespace krel::standard {

class Block;

class BlockData
{
public:
    BlockData();
    explicit BlockData(Node* node);

    void setNode(Node* node);
    Node* node() const { return m_node; }
    QUuid uniqueId() const { return m_uniqueId; }
    QString name() const;
    QColor color() const { return m_color; }
    bool showParameters() const { return m_showParameters; }
    void setShowParameters(bool show) { m_showParameters = show; }
    QPoint position() const { return m_position; }
    void setPosition(const QPoint& position) { m_position = position; }
    Block* block() const { return m_block; }
    void setBlock(Block* block) { m_block = block; }
    bool isDockable() const { return m_dockable; }
    bool isDocked() const;
    // With a block, the block restacks.
    void setIsDocked(bool docked);

    // The node colour settings.
    static const QByteArray LayerColorSetting;
    static const QByteArray ParameterColorSetting;
    static const QByteArray DefaultColorSetting;

private:
    friend QDataStream& operator<<(QDataStream& stream, BlockData* data);
    friend QDataStream& operator>>(QDataStream& stream, BlockData*& data);

    Node* m_node = nullptr;
    QUuid m_uniqueId;
    QColor m_color;
    bool m_showParameters = false;
    QPoint m_position;
    Block* m_block = nullptr;
    bool m_spare1 = false;
    bool m_spare2 = false;
    bool m_dockable = false;
    bool m_docked = true;
};

// Unique id, colour, show-parameters flag, position, the two spare flags,
// dockable and docked; no version and no length. A null record writes the
// values of a record without node.
QDataStream& operator<<(QDataStream& stream, BlockData* data);
// Always hands back a new record, owned by the caller, with node and block
// null. Reading stops at the first stream error: the status says so and
// the fields not read keep the values of a record without node.
QDataStream& operator>>(QDataStream& stream, BlockData*& data);

} // namespace krel::standard
