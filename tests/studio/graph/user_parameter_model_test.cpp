/*
 * Checks a two-column item model that lists the user parameters of one node. The model holds no
 * rows of its own making: a test changes parameters through the model or straight on the node, and
 * the node's events make the model reset or report a changed cell. Signal spies count those
 * reactions, and are mostly attached after the setup so that earlier resets stay out of the count.
 * The remaining cases follow ownership of removed parameters and what happens when the node goes
 * away or is exchanged.
 */
#include "studio/graph/user_parameter_model.h"

#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/graph/node.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

namespace krel {
namespace user_parameter_model_test {
class UserParameterModelTest : public ::testing::Test
{
protected:
    UserParameterModelTest() : node(new Node(QByteArrayLiteral("krel.test.node"), 0)) {}
    // Runs after the test body, so models local to a test are destroyed while the node still
    // exists.
    ~UserParameterModelTest() override { delete node; }

    Node* node;
};

TEST(UserParameterModel, UnboundModelIsEmpty)
{
    UserParameterModel model;
    EXPECT_EQ(model.node(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_FALSE(model.index(0, 0).isValid());
    EXPECT_EQ(model.parameterAtIndex(QModelIndex()), nullptr);
    DoubleParameter p;
    // With no node there is nothing to add to, and 0 says so. The parameter lives on the stack, so
    // the model must not take it over.
    EXPECT_EQ(model.addParameter(&p), 0u);
    // Column 5 does not exist but still reads as Name: of the sections asked for here, just 1
    // gives Type.
    EXPECT_EQ(model.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Type"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
    EXPECT_FALSE(model.headerData(1, Qt::Vertical, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // The invalid index is the empty area of a view, which has to accept drops even when there are
    // no rows.
    EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
}

TEST_F(UserParameterModelTest, RowsShowNameAndTypeInTheNodesOrder)
{
    UserParameterModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setNode(node);
    EXPECT_EQ(resets.count(), 1);
    // Binding the node it already has must not reset again, since a reset costs a view its
    // selection and scroll state.
    model.setNode(node);
    EXPECT_EQ(resets.count(), 1);

    // The node hands out ids from 1000 upwards, so the colour parameter added next is 1001, the id
    // renamed further down.
    const unsigned int first = model.addParameter(new DoubleParameter());
    EXPECT_EQ(first, 1000u);
    EXPECT_EQ(resets.count(), 2);
    // Added through the node itself: the node's event drives the rows.
    node->addUserParameter(new ColorParameter());
    EXPECT_EQ(resets.count(), 3);
    ASSERT_EQ(model.rowCount(), 2);
    // The list is flat: a row has no children, and asking for an index below a valid parent gives
    // an invalid one.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);

    node->setParameterData(1001, Parameter::NameRole, QStringLiteral("Tint"));
    const QModelIndex tint = model.index(1, 0);
    ASSERT_TRUE(tint.isValid());
    // The index carries the parameter itself, which ties a row directly to the node's object.
    EXPECT_EQ(tint.internalPointer(), node->userParameterAtIndex(1));
    EXPECT_EQ(model.data(tint, Qt::DisplayRole).toString(), QStringLiteral("Tint"));
    EXPECT_EQ(model.data(tint, Qt::EditRole).toString(), QStringLiteral("Tint"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Color"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Decimal"));
    EXPECT_FALSE(model.data(tint, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.index(2, 0).isValid());
    EXPECT_FALSE(model.index(0, 0, model.index(0, 1)).isValid());
    EXPECT_FALSE(model.parent(tint).isValid());
    EXPECT_TRUE(model.flags(tint) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(model.flags(tint) & Qt::ItemIsDropEnabled);
    EXPECT_TRUE(model.flags(tint) & Qt::ItemIsSelectable);
}

TEST_F(UserParameterModelTest, RenamingReportsOnlyTheNameCellOfItsRow)
{
    UserParameterModel model;
    model.setNode(node);
    model.addParameter(new DoubleParameter());
    model.addParameter(new DoubleParameter());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    node->setParameterData(1001, Parameter::NameRole, QStringLiteral("Second"));
    ASSERT_EQ(changes.count(), 1);
    const QModelIndex cell = changes.at(0).at(0).value<QModelIndex>();
    EXPECT_EQ(cell.row(), 1);
    EXPECT_EQ(cell.column(), 0);
    // Both corners of the reported range are the same cell, so a view repaints the name and leaves
    // the type alone.
    EXPECT_EQ(changes.at(0).at(1).value<QModelIndex>(), cell);
    // Built-in parameters are not rows.
    node->setParameterData(1, Parameter::LockedRole, true);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(UserParameterModelTest, RemovingHandsTheParameterBack)
{
    UserParameterModel model;
    model.setNode(node);
    auto* first = new DoubleParameter();
    model.addParameter(first);
    auto* kept = new ColorParameter();
    model.addParameter(kept);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.removeParameter(model.index(1, 0));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    // The node does not delete it: the caller owns it again.
    std::unique_ptr<Parameter> owned(kept);
    // An invalid index and a null parameter are both ignored. The cast picks the pointer overload.
    model.removeParameter(QModelIndex());
    model.removeParameter(static_cast<Parameter*>(nullptr));
    EXPECT_EQ(model.rowCount(), 1);
    model.removeParameter(model.parameterAtIndex(model.index(0, 0)));
    EXPECT_EQ(model.rowCount(), 0);
    // Taken over only after the removal above. While the node still held the parameter, a second
    // owner would have led to a double delete.
    std::unique_ptr<Parameter> alsoOwned(first);
}

TEST_F(UserParameterModelTest, ForgetsANodeThatGoesAway)
{
    UserParameterModel model;
    model.setNode(node);
    model.addParameter(new DoubleParameter());
    // Announces the end without freeing the object: the test goes on using the node, and the
    // fixture deletes it later.
    node->destroy();
    EXPECT_EQ(model.node(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    // No longer listening: adding to the node resets nothing.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    node->addUserParameter(new DoubleParameter());
    EXPECT_EQ(resets.count(), 0);

    // A node deleted without announcing it is dropped as well.
    auto* other = new Node(QByteArrayLiteral("krel.test.node"), 0);
    // Held on the heap so that the model can be destroyed at a chosen moment, after its node; its
    // destructor must then not reach for the dead node.
    auto scoped = std::make_unique<UserParameterModel>();
    scoped->setNode(other);
    delete other;
    EXPECT_EQ(scoped->node(), nullptr);
    scoped.reset();
}

TEST_F(UserParameterModelTest, RebindingMovesTheListener)
{
    // Declared before the model, so it outlives it.
    Node second(QByteArrayLiteral("krel.test.node"), 0);
    UserParameterModel model;
    model.setNode(node);
    model.setNode(&second);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The old node's event must no longer arrive. Had the first listener stayed, this would count
    // a reset for a node the model does not show.
    node->addUserParameter(new DoubleParameter());
    EXPECT_EQ(resets.count(), 0);
    second.addUserParameter(new DoubleParameter());
    EXPECT_EQ(resets.count(), 1);
    model.setNode(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace user_parameter_model_test

} // namespace krel
