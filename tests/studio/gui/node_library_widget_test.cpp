// The node library: the tree of parameter node kinds by category, its drag
// payload, and the selection after a drag.

#include "studio/widgets/widget_fixture.h"

#include "studio/core/core.h"
#include "studio/gui/node_library_widget.h"
#include "studio/plugins/plugin_factory.h"

#include <QDataStream>
#include <QDrag>
#include <QMimeData>
#include <QTimer>

namespace krel::test {

namespace node_library_widget_test {

// Registers a few test node kinds, opens a NodeLibraryWidget on them and checks its model, its
// drag payload and its selection after a drag. The kinds live in the application-wide plugin
// factory, so each test that needs them registers them before it makes the widget, and the
// teardown registers them anew with no attributes or categories to take them out of the library.
// Two helpers serve the checks: one decodes the payload in the order it is written, the other
// searches the tree for a node id.
class NodeLibraryTest : public WidgetTest
{
protected:
    void TearDown() override
    {
        // Registrations last for the run: the test kinds leave the library
        // again (registering anew replaces the record), so a test without
        // parameter kinds finds none whatever ran before it.
        for (const QByteArray& id : {QByteArrayLiteral("krel.test.library.size"),
                                     QByteArrayLiteral("krel.test.library.add"),
                                     QByteArrayLiteral("krel.test.library.top"),
                                     QByteArrayLiteral("krel.test.library.other")})
            registerKind(id, QString(), 0, {});
        WidgetTest::TearDown();
    }

    static void registerKind(const QByteArray& id, const QString& title, qint32 attributes,
                             const QVector<QByteArray>& categories)
    {
        // The id is captured by copy because the registration outlives this call.
        NodeInformation info([id] { return new Graph(id, Node::GraphAttribute); });
        info.id = id;
        info.title = title;
        info.attributes = attributes;
        info.categories = categories;
        PluginFactory::installed()->registerPluginNode(info);
    }

    static void registerKinds()
    {
        const QByteArray parameter = NodeInformation::NodeCategoryIds::Parameter;
        const QByteArray brush = NodeInformation::NodeCategoryIds::Brush;
        const QByteArray math = NodeInformation::NodeCategoryIds::Math;
        // The categories form a path. Parameter marks the kind as one for this library and gets no
        // row; what follows it becomes the branch, so "size" lands under Brush, "add" under Math,
        // and "top", with nothing after Parameter, at the top level.
        registerKind("krel.test.library.size", QStringLiteral("Size"), NodeInformation::NodeLibraryMenu,
                     {parameter, brush});
        registerKind("krel.test.library.add", QStringLiteral("Add"), NodeInformation::NodeLibraryMenu,
                     {parameter, math});
        registerKind("krel.test.library.top", QStringLiteral("Top"), NodeInformation::NodeLibraryMenu, {parameter});
        // Not a parameter kind: never listed.
        registerKind("krel.test.library.other", QStringLiteral("Other"), NodeInformation::CreateNodeMenus,
                     {parameter});
    }

    struct Payload {
        qint64 pid = 0;
        qint32 count = -1;
        QList<QByteArray> ids;
        bool ok = false;
    };

    static Payload read(const QMimeData* mime)
    {
        Payload payload;
        QByteArray bytes = mime->data(QStringLiteral("application/x-krelnodeid"));
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        // The order is part of the format: a 64-bit process id, a 32-bit count, then that many
        // ids, each with its own length.
        stream >> payload.pid >> payload.count;
        // The status test ends the loop when the count promises more ids than the bytes hold.
        for (qint32 i = 0; i < payload.count && stream.status() == QDataStream::Ok; ++i) {
            QByteArray id;
            stream >> id;
            payload.ids << id;
        }
        // Both halves are needed: the status catches a payload that is too short, the end test one
        // with bytes left over.
        payload.ok = stream.status() == QDataStream::Ok && stream.atEnd();
        return payload;
    }

    // The row of a node kind, found by its id.
    static QModelIndex find(const QAbstractItemModel* model, const QByteArray& id,
                            const QModelIndex& parent = QModelIndex())
    {
        // Goes depth first: a row is compared before its children, and the search stops at the
        // first match. An invalid index means the id is nowhere below the parent.
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (static_cast<NodeElement*>(index.internalPointer())->nodeId == id)
                return index;
            const QModelIndex below = find(model, id, index);
            if (below.isValid())
                return below;
        }
        return QModelIndex();
    }
};

TEST_F(NodeLibraryTest, WithoutParameterKindsTheTreeIsEmptyAndNothingExpands)
{
    // Holds only if no registered kind has the library attribute, which is why the teardown takes
    // the test kinds out again.
    ASSERT_TRUE(PluginFactory::installed()->nodesWithAttributes(NodeInformation::NodeLibraryMenu).isEmpty());
    auto* widget = show(new NodeLibraryWidget, QSize(300, 400));
    EXPECT_EQ(widget->model()->rowCount(), 0);
    EXPECT_FALSE(widget->model()->indexForCategory({NodeInformation::NodeCategoryIds::Brush}).isValid());
    // An empty path leads to the invalid index, not to some first row.
    EXPECT_FALSE(widget->model()->indexForCategory({}).isValid());
    EXPECT_EQ(widget->model()->headerData(0, Qt::Horizontal), QVariant(QStringLiteral("Node")));
    EXPECT_FALSE(widget->model()->headerData(0, Qt::Vertical).isValid());
    EXPECT_TRUE(widget->tree()->isHeaderHidden());
    EXPECT_EQ(widget->tree()->dragDropMode(), QAbstractItemView::DragOnly);
}

TEST_F(NodeLibraryTest, ParameterKindsShowByCategoryWithTheBrushCategoryUnfolded)
{
    registerKinds();
    auto* widget = show(new NodeLibraryWidget, QSize(300, 400));
    NodeLibraryModel* model = widget->model();
    EXPECT_EQ(model->columnCount(), 1);
    const QModelIndex brush = model->indexForCategory({NodeInformation::NodeCategoryIds::Brush});
    ASSERT_TRUE(brush.isValid());
    EXPECT_TRUE(widget->tree()->isExpanded(brush));
    // Just "size" was registered under Brush, so row 0 is that node and row 5, asked for further
    // down, is out of range.
    EXPECT_EQ(model->rowCount(brush), 1);
    // Rows show the translated ids, as the node menus do.
    EXPECT_EQ(model->index(0, 0, brush).data().toString(), translateString("krel.test.library.size"));
    EXPECT_EQ(model->parent(model->index(0, 0, brush)), brush);
    EXPECT_FALSE(model->parent(brush).isValid());
    const QModelIndex math = model->indexForCategory({NodeInformation::NodeCategoryIds::Math});
    ASSERT_TRUE(math.isValid());
    EXPECT_FALSE(widget->tree()->isExpanded(math));
    EXPECT_TRUE(find(model, "krel.test.library.top").isValid());
    // This kind has the Parameter category but not the library attribute; the category alone is
    // not enough.
    EXPECT_FALSE(find(model, "krel.test.library.other").isValid());
    // A path that leaves the tree, or a deeper id under a node row, ends
    // invalid.
    EXPECT_FALSE(model->indexForCategory({"krel.test.nowhere"}).isValid());
    EXPECT_FALSE(model->indexForCategory({NodeInformation::NodeCategoryIds::Brush, "krel.test.nowhere"}).isValid());
    EXPECT_FALSE(model->index(5, 0, brush).isValid());
    EXPECT_EQ(model->rowCount(model->index(0, 0, brush)), 0);
    EXPECT_FALSE(model->data(brush, Qt::ToolTipRole).isValid());
}

TEST_F(NodeLibraryTest, OnlyNodeRowsAreDraggedAndThePayloadCarriesPidCountAndIds)
{
    registerKinds();
    // Never shown: the model is filled on construction, and the payload needs no visible tree.
    NodeLibraryWidget widget;
    NodeLibraryModel* model = widget.model();
    const QModelIndex brush = model->indexForCategory({NodeInformation::NodeCategoryIds::Brush});
    const QModelIndex size = find(model, "krel.test.library.size");
    const QModelIndex top = find(model, "krel.test.library.top");
    EXPECT_FALSE(model->flags(brush) & Qt::ItemIsDragEnabled);
    // A category can still be selected, so a selection may mix categories and nodes; the mixed
    // payload below covers that.
    EXPECT_TRUE(model->flags(brush) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model->flags(size) & Qt::ItemIsDragEnabled);
    EXPECT_EQ(model->flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_EQ(model->supportedDragActions(), Qt::CopyAction);
    EXPECT_EQ(model->mimeTypes(), QStringList{"application/x-krelnodeid"});
    EXPECT_EQ(NodeLibraryWidget::NodeIdMime, QByteArray("application/x-krelnodeid"));

    // The model hands over a new object that the caller owns, hence the smart pointer.
    std::unique_ptr<QMimeData> one(model->mimeData({size}));
    EXPECT_EQ(one->formats(), QStringList{"application/x-krelnodeid"});
    Payload payload = read(one.get());
    EXPECT_TRUE(payload.ok);
    // The process id lets a receiver tell whether the drag began in its own process.
    EXPECT_EQ(payload.pid, QCoreApplication::applicationPid());
    EXPECT_EQ(payload.count, 1);
    EXPECT_EQ(payload.ids, QList<QByteArray>{"krel.test.library.size"});

    // The category is left out and not counted, so three indexes give a count of 2. The ids follow
    // the order of the indexes passed in, not that of the tree.
    std::unique_ptr<QMimeData> mixed(model->mimeData({top, brush, size}));
    payload = read(mixed.get());
    EXPECT_TRUE(payload.ok);
    EXPECT_EQ(payload.count, 2);
    EXPECT_EQ(payload.ids, (QList<QByteArray>{"krel.test.library.top", "krel.test.library.size"}));
}

TEST_F(NodeLibraryTest, AfterADragNoRowStaysSelected)
{
    registerKinds();
    auto* widget = show(new NodeLibraryWidget, QSize(300, 400));
    DragTree* tree = widget->tree();
    const QModelIndex size = find(widget->model(), "krel.test.library.size");
    ASSERT_TRUE(size.isValid());
    tree->selectionModel()->select(size, QItemSelectionModel::ClearAndSelect);
    tree->setCurrentIndex(size);
    // Without a selection at the start, the empty one expected at the end would prove nothing.
    ASSERT_FALSE(tree->selectionModel()->selectedIndexes().isEmpty());
    // A press on the row and a move past the drag distance start the drag;
    // its loop runs until Escape cancels it.
    QWidget* viewport = tree->viewport();
    const QPoint at = tree->visualRect(size).center();
    QCursor::setPos(viewport->mapToGlobal(at));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
    bool escaped = false;
    // Serves as the timer's context: if the test leaves early, the pending call is dropped with it
    // and cannot write to a local that is gone.
    QObject timerOwner;
    // Has to be set before the moves, because a started drag blocks in its own event loop and the
    // lines after it wait. The timer still fires inside that loop and sends Escape.
    QTimer::singleShot(100, &timerOwner, [&escaped] {
        escaped = true;
        // The focus widget can be null, so the active window is the fallback; with neither, no key
        // is sent.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        if (target)
            QTest::keyClick(target, Qt::Key_Escape);
    });
    // The first move arms the drag, the next one past the drag distance
    // starts it.
    QPoint to = at;
    // The positions are 20 and 40 pixels to the right of the press.
    for (int step = 0; step < 2; ++step) {
        to += QPoint(20, 0);
        QCursor::setPos(viewport->mapToGlobal(to));
        // Built by hand so that the event reports the left button as held; a view starts no drag
        // from a move without a pressed button.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(viewport->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    // The timer must not outlive the test, whether or not a drag ran.
    EXPECT_TRUE(spinUntil([&escaped] { return escaped; }));
    settle();
    // Neither the row selected at the start nor one touched by the moves may be left selected.
    EXPECT_TRUE(tree->selectionModel()->selectedIndexes().isEmpty());
}

} // namespace node_library_widget_test

} // namespace krel::test
