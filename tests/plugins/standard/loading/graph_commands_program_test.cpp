// The graph editing commands in the running program on drawn layers of a
// vector scene, run by id through the command manager as the Edit menu
// runs them: undo and redo give the scene's records of before and after
// byte for byte (modification times aside).

#include "scene_commands_fixture.h"

#include "studio/graph/serialized_node.h"

#include <QClipboard>
#include <QDataStream>
#include <QMap>
#include <QGuiApplication>
#include <QMimeData>

namespace krel::test {
namespace graph_commands_program_test {

// Runs copy, paste, duplicate and delete on a scene of two rectangle layers and checks the layer
// count, the selection, the clipboard and the undo history. A test starts from
// twoLayersFirstPicked(), takes the scene's record and the records of its nodes, runs the command,
// and hands both to expectRecordsRoundTrip(), which steps back and forth through the history. The
// whole record decides whether a state was restored; the node records serve to say which node went
// wrong.
const QByteArray kCopy = QByteArrayLiteral("krel.plugin.command.graph.copy_nodes");
const QByteArray kPaste = QByteArrayLiteral("krel.plugin.command.graph.paste_nodes");
const QByteArray kDuplicate = QByteArrayLiteral("krel.plugin.command.graph.duplicate_nodes");
const QByteArray kDelete = QByteArrayLiteral("krel.plugin.command.graph.delete_nodes");

class GraphCommandsProgram : public SceneCommands
{
protected:
    // Two drawn layers, the first selected on the canvas.
    Layer* twoLayersFirstPicked()
    {
        openScene(true, 400, 300);
        Layer* first = rectLayer({10, 10, 60, 40}, QStringLiteral("First"));
        rectLayer({120, 100, 200, 160}, QStringLiteral("Second"));
        // These do not end the test, since a fatal assertion is not possible in a function that
        // returns a value; a failure is recorded and the test goes on.
        EXPECT_NE(viewport(), nullptr);
        EXPECT_TRUE(evaluated());
        // The centre of the first rectangle: (10 + 60) / 2 = 35 and (10 + 40) / 2 = 25. The second
        // one starts at x 120, so the click can only meet the first.
        pick({point_d(35, 25)});
        EXPECT_EQ(selected(), QList<Node*>({first}));
        return first;
    }
    // Each node's own record (modification time blanked) by name and id,
    // so a failure names the node whose record differs and where.
    QMap<QString, QByteArray> nodeRecords() const
    {
        QList<Node*> all;
        collectNodes(m_scene, all);
        QMap<QString, QByteArray> out;
        for (Node* n : qAsConst(all)) {
            // The scene is left out here because record() already stands for it as a whole.
            if (n == m_scene)
                continue;
            QByteArray bytes;
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream << n;
            // The time is written by a stream of the same kind to learn its bytes, which are then
            // replaced wherever they occur in the record. The filler has the same length, so
            // positions reported for a difference still fit the real record.
            QByteArray stamp;
            QDataStream st(&stamp, QIODevice::WriteOnly);
            st << n->lastModified();
            bytes.replace(stamp, QByteArray(stamp.size(), 'T'));
            // The id keeps nodes of equal name apart, such as a layer and its copy.
            out.insert(n->name() + QLatin1Char(' ') + n->uniqueId().toString(), bytes);
        }
        return out;
    }
    // Empty when both maps agree. The first loop finds changed nodes and also lost ones, since a
    // missing key reads as an empty record; the second finds nodes that exist only now.
    static std::string differing(const QMap<QString, QByteArray>& now, const QMap<QString, QByteArray>& then)
    {
        std::string text;
        for (auto it = then.begin(); it != then.end(); ++it)
            if (now.value(it.key()) != it.value())
                text += it.key().toStdString() + firstDifference(now.value(it.key()), it.value()) + "; ";
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!then.contains(it.key()))
                text += "new " + it.key().toStdString() + "; ";
        return text;
    }
    // Undo gives the records of before, redo those of after, twice over.
    void expectRecordsRoundTrip(const QByteArray& before, const QMap<QString, QByteArray>& beforeNodes)
    {
        // The state on entry is taken as the one to redo, and each pass undoes exactly one step.
        // Call this directly after the command, before anything else adds to the history.
        const QByteArray after = record();
        const QMap<QString, QByteArray> afterNodes = nodeRecords();
        // The second pass starts from a state that redo has rebuilt, so it shows whether the step
        // still works on restored nodes.
        for (int i = 0; i < 2; ++i) {
            undo()->undo();
            settle();
            EXPECT_EQ(record(), before) << "undo " << i << firstDifference(record(), before) << " nodes "
                                        << differing(nodeRecords(), beforeNodes);
            undo()->redo();
            settle();
            EXPECT_EQ(record(), after) << "redo " << i << firstDifference(record(), after) << " nodes "
                                       << differing(nodeRecords(), afterNodes);
        }
    }

    // Counts the layers directly in the scene by their attribute bit, so other nodes do not enter
    // the number.
    int layerCount() const
    {
        int count = 0;
        for (Node* node : m_scene->nodes())
            if (node->attributes() & Node::LayerAttribute)
                ++count;
        return count;
    }
};

TEST_F(GraphCommandsProgram, DeleteUndoesAndRedoesByteForByte)
{
    twoLayersFirstPicked();
    const QByteArray before = beforeRecord();
    const QMap<QString, QByteArray> beforeNodes = nodeRecords();
    EXPECT_EQ(run(kDelete), Command::Acted);
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(layerCount(), 1);
    expectRecordsRoundTrip(before, beforeNodes);
}

TEST_F(GraphCommandsProgram, CutUndoesAndRedoesByteForByte)
{
    twoLayersFirstPicked();
    // Taken before the copy: copying must leave the scene unchanged, or the single undo of the
    // delete would not lead back to this record.
    const QByteArray before = beforeRecord();
    const QMap<QString, QByteArray> beforeNodes = nodeRecords();
    EXPECT_EQ(run(kCopy), Command::Acted);
    EXPECT_EQ(run(kDelete), Command::Acted);
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(layerCount(), 1);
    // Checked after the delete, so the copied data must outlive the nodes it was made from.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(
        QString::fromLatin1(SerializedNode::SerializedNodeMime)));
    expectRecordsRoundTrip(before, beforeNodes);
}

TEST_F(GraphCommandsProgram, PasteUndoesAndRedoesByteForByte)
{
    twoLayersFirstPicked();
    EXPECT_EQ(run(kCopy), Command::Acted);
    // Pasting depends on the copy just made, so the command has to be enabled by now.
    ASSERT_TRUE(command(kPaste)->isEnabled());
    const QByteArray before = beforeRecord();
    const QMap<QString, QByteArray> beforeNodes = nodeRecords();
    EXPECT_EQ(run(kPaste), Command::Acted);
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(layerCount(), 3);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Paste"));
    expectRecordsRoundTrip(before, beforeNodes);
}

TEST_F(GraphCommandsProgram, DuplicateUndoesAndRedoesByteForByte)
{
    Layer* first = twoLayersFirstPicked();
    const QByteArray before = beforeRecord();
    const QMap<QString, QByteArray> beforeNodes = nodeRecords();
    EXPECT_EQ(run(kDuplicate), Command::Acted);
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(layerCount(), 3);
    ASSERT_EQ(selected().size(), 1);
    // The selection passes from the original to the copy, which is a different node.
    EXPECT_NE(selected().first(), first);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Duplicate"));
    expectRecordsRoundTrip(before, beforeNodes);
}

} // namespace graph_commands_program_test
} // namespace krel::test
