// The graph editing commands in the running program on drawn layers of a
// vector scene, run by id through the command manager as the Edit menu
// runs them: undo and redo give the scene's records of before and after
// byte for byte (modification times aside).

#include "scene_commands_fixture.h"

#include "studio/graph/serialized_node.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace krel::test {
namespace graph_commands_program_test {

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
        EXPECT_NE(viewport(), nullptr);
        EXPECT_TRUE(evaluated());
        pick({point_d(35, 25)});
        EXPECT_EQ(selected(), QList<Node*>({first}));
        return first;
    }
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
    EXPECT_EQ(run(kDelete), 2);
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(layerCount(), 1);
    expectRoundTrip(before, record());
}

TEST_F(GraphCommandsProgram, CutUndoesAndRedoesByteForByte)
{
    twoLayersFirstPicked();
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kCopy), 2);
    EXPECT_EQ(run(kDelete), 2);
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(layerCount(), 1);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(
        QString::fromLatin1(SerializedNode::SerializedNodeMime)));
    expectRoundTrip(before, record());
}

TEST_F(GraphCommandsProgram, PasteUndoesAndRedoesByteForByte)
{
    twoLayersFirstPicked();
    EXPECT_EQ(run(kCopy), 2);
    ASSERT_TRUE(command(kPaste)->isEnabled());
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kPaste), 2);
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(layerCount(), 3);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Paste"));
    expectRoundTrip(before, record());
}

TEST_F(GraphCommandsProgram, DuplicateUndoesAndRedoesByteForByte)
{
    Layer* first = twoLayersFirstPicked();
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kDuplicate), 2);
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(layerCount(), 3);
    ASSERT_EQ(selected().size(), 1);
    EXPECT_NE(selected().first(), first);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Duplicate"));
    expectRoundTrip(before, record());
}

} // namespace graph_commands_program_test
} // namespace krel::test
