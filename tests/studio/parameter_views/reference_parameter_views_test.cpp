// The views of parameters that refer to a node or a library item: what
// they show, clearing, the pickers driven row by row, and nodes dropped on
// them.

#include "kernel/paint/gradient.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/value_items.h"
#include "studio/graph/graph.h"
#include "studio/graph/node_drag.h"
#include "studio/parameter_views/graph_address_parameter_view.h"
#include "studio/parameter_views/graph_picker.h"
#include "studio/parameter_views/library_item_parameter_view.h"
#include "studio/parameter_views/pick_handler.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/widgets/library_item_picker.h"
#include "support/log_capture.h"
#include "sheet_support.h"
#include "studio/document/project.h"
#include "studio/widgets/widget_fixture.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>

namespace krel::test {
namespace reference_parameter_views_test {

// Drives the views that point a parameter at a node or a library item, by clicks on their buttons,
// by picker rows and by drop events. RefNode carries one parameter of each kind and counts writes,
// which tells a refused action from one that stored the same value again. ReferenceViewsTest opens
// a graph of four such nodes, and LibraryPickingTest adds folders and items to the project's
// library. A closed picker is deleted in a later turn of the event loop, so tests call settle()
// before they check that it is gone.
constexpr unsigned int AddressId = 2;
constexpr unsigned int ItemId = 3;

// A node whose type string is chosen per instance, so that a picker filtering by type has
// something to tell apart.
class RefNode : public Node
{
public:
    explicit RefNode(const QByteArray& type, const QString& name) : Node(type, 0)
    {
        init();
        setName(name);
        addParameter(new GraphAddressParameter(AddressId, GraphAddress(), {}, GraphAddress(), 0x82));
        addParameter(new LibraryItemParameter(ItemId, {}, GraphAddress(), 0x82));
    }
    // Counts before passing on, so a write that Node refuses counts as well. Direct calls from a
    // test count too, which is why tests note the number just before the action they check.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override
    {
        ++writes;
        return Node::setParameterValue(id, value);
    }
    // The unchecked cast rests on the constructor having added this kind of parameter under this
    // id.
    GraphAddressParameter* addressParameter() const { return static_cast<GraphAddressParameter*>(parameter(AddressId)); }
    LibraryItemParameter* itemParameter() const { return static_cast<LibraryItemParameter*>(parameter(ItemId)); }
    GraphAddress storedAddress() const { return addressFromVariant(parameterValue(AddressId)); }
    // A library item is stored as a GraphAddress too, so both parameters can be compared with
    // address().
    GraphAddress storedItem() const { return addressFromVariant(parameterValue(ItemId)); }

    int writes = 0;
};

// The caller owns the result; dropOn() puts it in a unique_ptr.
QMimeData* nodeDrag(const QByteArray& payload)
{
    auto* data = new QMimeData();
    data->setData(QString::fromLatin1(Node::NodeMime), payload);
    return data;
}

// Delivers a drag's enter and drop at the middle of `target`, as a drag
// that started in this process; answers whether the enter was accepted.
bool dropOn(QWidget* target, const QByteArray& payload)
{
    // The two events only borrow the mime data, so it has to live until both have been delivered.
    std::unique_ptr<QMimeData> data(nodeDrag(payload));
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The drop is sent even when the enter was refused, so a bad payload also reaches the drop
    // handler and has to be turned away there.
    QApplication::sendEvent(target, &drop);
    EXPECT_FALSE(drop.isAccepted()) << "the source must not see a drop action";
    return enter.isAccepted();
}

// Lists a row and then its children, depth first. It reads the model behind the tree, so rows in
// collapsed folders are included and rows the picker filters out are not.
QStringList shownNames(QTreeView* tree, const QModelIndex& parent = QModelIndex())
{
    QStringList names;
    QAbstractItemModel* model = tree->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        names << index.data().toString();
        names << shownNames(tree, index);
    }
    return names;
}

// Answers the first match in the same depth-first order, or an invalid index. The index is plain,
// not persistent, so it should be used before the model changes.
QModelIndex findShown(QTreeView* tree, const QString& name, const QModelIndex& parent = QModelIndex())
{
    QAbstractItemModel* model = tree->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == name)
            return index;
        const QModelIndex inner = findShown(tree, name, index);
        if (inner.isValid())
            return inner;
    }
    return QModelIndex();
}

// A click on a row of the tree, where a person's hand lands.
void clickRow(QTreeView* tree, const QModelIndex& index)
{
    // A failed assertion leaves this helper but not the test that called it, so callers check the
    // result of the click themselves.
    ASSERT_TRUE(index.isValid());
    // The row has to be in view first: visualRect() is of no use for a row inside a collapsed
    // parent.
    tree->scrollTo(index);
    settle();
    // Sent to the viewport because visualRect() is in the viewport's coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
    settle();
    // The centre of the row's rectangle may make another column current, so both sides are brought
    // to column 0 before they are compared.
    ASSERT_EQ(tree->currentIndex().siblingAtColumn(0), index.siblingAtColumn(0));
}

class ReferenceViewsTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Events made by a test have no drag of this process behind them, so the origin check is
        // replaced by one that passes. TearDown() sets an empty function, which brings the real
        // check back.
        GraphAddressParameterView::setDragOriginCheck([](QDropEvent*) { return true; });
        owner = new RefNode("krel.test.ref_owner", QStringLiteral("Owner"));
        // First and Second share a type while Owner and Other have their own, so a filter on
        // "krel.test.ref_kind" leaves exactly two.
        first = new RefNode("krel.test.ref_kind", QStringLiteral("First"));
        second = new RefNode("krel.test.ref_kind", QStringLiteral("Second"));
        other = new RefNode("krel.test.ref_other", QStringLiteral("Other"));
        openGraph({owner, first, second, other});
        cache = cacheOf(owner);
        ASSERT_NE(cache, nullptr);
        settle();
    }

    void TearDown() override
    {
        // The check is set on the class and not on a view, so it would carry over into later
        // tests.
        GraphAddressParameterView::setDragOriginCheck({});
        // Closes pickers that a test left open or abandoned at a failed assertion. They are
        // windows of their own and would otherwise stay for the next test to find. The list is a
        // copy, so closing while walking it does no harm.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<GraphPicker*>(top) || qobject_cast<LibraryItemPicker*>(top))
                top->close();
        settle();
        WidgetTest::TearDown();
    }

    template <class View>
    View* makeView(AbstractParameterModel* model, Parameter* parameter)
    {
        // Goes through the factory, so the cast below also checks that the parameter gets the
        // expected class of view.
        ParameterView* made = core().parameters()->createParameterView(model, parameter, 0);
        auto* view = qobject_cast<View*>(made);
        // ASSERT cannot be used in a function that returns a value. The failure is recorded, the
        // wrong view is deleted and the caller gets null, which it has to assert on.
        EXPECT_NE(view, nullptr);
        if (!view) {
            delete made;
            return nullptr;
        }
        return show(view, QSize(240, 30));
    }

    GraphPicker* openPicker(GraphAddressParameterView* view)
    {
        // Presses the button as a person would. The result is null when the view opened nothing.
        click(view->pickerButton());
        GraphPicker* picker = view->picker();
        EXPECT_NE(picker, nullptr);
        if (picker) {
            // Waits for the window to be on screen, as clicks sent to it earlier could miss.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(picker));
        }
        return picker;
    }

    RefNode* owner = nullptr;
    RefNode* first = nullptr;
    RefNode* second = nullptr;
    RefNode* other = nullptr;
    NodeCache* cache = nullptr;
};

// ---- graph-address view

TEST_F(ReferenceViewsTest, AnAddressShowsItsNodeAndClearingStoresAnEmptyAddress)
{
    owner->setParameterValue(AddressId, QVariant::fromValue(first->address()));
    auto* view = makeView<GraphAddressParameterView>(owner, owner->addressParameter());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("First"));
    EXPECT_TRUE(view->clearButton()->isVisible());
    EXPECT_EQ(view->pickerButton()->property("styleClass").toString(), QStringLiteral("parameterField"));

    const int steps = undoSize();
    click(view->clearButton());
    EXPECT_TRUE(owner->storedAddress().isEmpty());
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("Empty"));
    EXPECT_FALSE(view->clearButton()->isVisible());
    // Clearing is an edit like others: one undo step, which brings back the stored address and,
    // after settle(), the shown name.
    EXPECT_EQ(undoSize(), steps + 1);
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(owner->storedAddress(), first->address());
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("First"));

    // An address whose node has gone shows "Empty" and keeps the value.
    const GraphAddress gone = other->address();
    owner->setParameterValue(AddressId, QVariant::fromValue(gone));
    core().graph()->removeNode(other);
    // Removing the node does not change the stored address, so the view is told by hand to look it
    // up again.
    view->valueDidUpdate(view->value());
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("Empty"));
    EXPECT_FALSE(view->clearButton()->isVisible());
    EXPECT_EQ(owner->storedAddress(), gone);
    // The node has left the graph and is the test's to delete. The pointer is cleared so that
    // nothing uses it later.
    delete other;
    other = nullptr;
}

TEST_F(ReferenceViewsTest, LockedOrReadOnlyDisablesOnlyThePickerButton)
{
    owner->setParameterValue(AddressId, QVariant::fromValue(first->address()));
    auto* view = makeView<GraphAddressParameterView>(owner, owner->addressParameter());
    ASSERT_NE(view, nullptr);
    owner->addressParameter()->setIsLocked(true);
    // The lock is set on the parameter directly, so the view is told by hand to read it again.
    view->metadataDidUpdate();
    EXPECT_FALSE(view->pickerButton()->isEnabled());
    EXPECT_TRUE(view->clearButton()->isEnabled());
    owner->addressParameter()->setIsLocked(false);
    view->metadataDidUpdate();
    EXPECT_TRUE(view->pickerButton()->isEnabled());

    auto* items = makeView<LibraryItemParameterView>(owner, owner->itemParameter());
    ASSERT_NE(items, nullptr);
    owner->itemParameter()->setIsLocked(true);
    items->metadataDidUpdate();
    EXPECT_FALSE(items->pickerButton()->isEnabled());
    EXPECT_TRUE(items->clearButton()->isEnabled());
}

TEST_F(ReferenceViewsTest, ThePickerListsTheAllowedTypesWithoutTheBlockedNode)
{
    // Through the node's cache: the picker lists the graph of the cache's node.
    auto* view = makeView<GraphAddressParameterView>(cache, owner->addressParameter());
    ASSERT_NE(view, nullptr);
    {
        GraphPicker* all = openPicker(view);
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(all->windowTitle(), QStringLiteral("Pick from Library"));
        QStringList names = shownNames(all->view());
        // Sorted because the order of the graph's nodes is not under test.
        names.sort();
        // The owner is in its own list: with no types and no block list set, nothing is left out.
        EXPECT_EQ(names, (QStringList{"First", "Other", "Owner", "Second"}));
        EXPECT_EQ(all->view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Type"));
        // The first picker has to be closed and gone before the button is pressed again, so that
        // the second press opens a new one.
        all->close();
        settle();
    }
    // Set after the view was made, so the new picker has to read types and block list when it
    // opens. First and Second pass the type, and the block list then takes Second away.
    owner->addressParameter()->setAllowedTypes({QByteArrayLiteral("krel.test.ref_kind")});
    owner->addressParameter()->setBlockList({second->address()});
    GraphPicker* picker = openPicker(view);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(shownNames(picker->view()), QStringList{QStringLiteral("First")});
    const QModelIndex row = findShown(picker->view(), QStringLiteral("First"));
    EXPECT_EQ(row.siblingAtColumn(1).data().toByteArray(), QByteArrayLiteral("krel.test.ref_kind"));
}

TEST_F(ReferenceViewsTest, SelectWaitsForACurrentRowThenStoresTheNodeAndClosesThePicker)
{
    auto* view = makeView<GraphAddressParameterView>(owner, owner->addressParameter());
    ASSERT_NE(view, nullptr);
    // Held through a QPointer because the picker deletes itself on closing, and the test has to
    // see that.
    QPointer<GraphPicker> picker = openPicker(view);
    ASSERT_TRUE(picker);
    // "Select" is enabled exactly while a row is current; with none it
    // waits.
    EXPECT_EQ(picker->selectButton()->isEnabled(), picker->view()->currentIndex().isValid());
    // Takes the current row away, so the disabled state is tested whether or not the picker opened
    // with a row selected.
    picker->view()->setCurrentIndex(QModelIndex());
    EXPECT_FALSE(picker->selectButton()->isEnabled());
    const int writes = owner->writes;
    click(picker->selectButton());
    // The click falls on a disabled button and must not reach the node.
    EXPECT_EQ(owner->writes, writes);

    clickRow(picker->view(), findShown(picker->view(), QStringLiteral("Second")));
    ASSERT_TRUE(picker->selectButton()->isEnabled());
    const int steps = undoSize();
    click(picker->selectButton());
    settle();
    EXPECT_EQ(owner->storedAddress(), second->address());
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("Second"));
    // Choosing, storing and closing together make one undo step.
    EXPECT_EQ(undoSize(), steps + 1);
    EXPECT_TRUE(picker.isNull());
    // The view has to forget the deleted window, or the next press would meet a dangling pointer.
    EXPECT_EQ(view->picker(), nullptr);

    // Cancel closes without a write.
    QPointer<GraphPicker> again = openPicker(view);
    ASSERT_TRUE(again);
    const int before = owner->writes;
    click(again->cancelButton());
    settle();
    EXPECT_TRUE(again.isNull());
    EXPECT_EQ(owner->writes, before);
}

TEST_F(ReferenceViewsTest, ANodeDeletedWhileThePickerIsOpenLeavesTheList)
{
    auto* view = makeView<GraphAddressParameterView>(owner, owner->addressParameter());
    ASSERT_NE(view, nullptr);
    QPointer<GraphPicker> picker = openPicker(view);
    ASSERT_TRUE(picker);
    clickRow(picker->view(), findShown(picker->view(), QStringLiteral("Other")));
    ASSERT_TRUE(picker->selectButton()->isEnabled());

    // The node leaves the graph before it is deleted, so the open picker can drop the row while
    // the node still exists.
    core().graph()->removeNode(other);
    delete other;
    other = nullptr;
    settle();
    QStringList names = shownNames(picker->view());
    names.sort();
    EXPECT_EQ(names, (QStringList{"First", "Owner", "Second"}));
    // The removed row was current: nothing is left to select.
    EXPECT_FALSE(picker->selectButton()->isEnabled());
    const int writes = owner->writes;
    click(picker->selectButton());
    // Even a forced click must not store the address of the node that has just gone.
    EXPECT_EQ(owner->writes, writes);

    // A node added shows up.
    auto* added = new RefNode("krel.test.ref_kind", QStringLiteral("Added"));
    core().graph()->insertNode(added);
    settle();
    EXPECT_TRUE(shownNames(picker->view()).contains(QStringLiteral("Added")));

    // A closed picker is gone, and so is the view's hold on it.
    picker->close();
    settle();
    EXPECT_TRUE(picker.isNull());
    EXPECT_EQ(view->picker(), nullptr);
}

TEST_F(ReferenceViewsTest, AModelWithoutAGraphOpensNoPicker)
{
    // A model that holds parameters but belongs to no graph, so there are no nodes the picker
    // could list.
    SheetModel model;
    auto* parameter = model.add(new GraphAddressParameter(AddressId, GraphAddress(), {}, GraphAddress(), 0));
    auto* view = makeView<GraphAddressParameterView>(&model, parameter);
    ASSERT_NE(view, nullptr);
    // Made before the click, so that it catches the message the click leaves.
    LogCapture log;
    click(view->pickerButton());
    EXPECT_TRUE(log.contains(QStringLiteral("model is not a graph")));
    EXPECT_EQ(view->picker(), nullptr);
}

// ---- drops on either view

TEST_F(ReferenceViewsTest, DroppingTwoNodesStoresTheSecondAsOneStep)
{
    auto* addresses = makeView<GraphAddressParameterView>(owner, owner->addressParameter());
    auto* items = makeView<LibraryItemParameterView>(owner, owner->itemParameter());
    ASSERT_NE(addresses, nullptr);
    ASSERT_NE(items, nullptr);
    // The order matters: the last node of the payload is the one that gets stored.
    const QByteArray payload = NodeDrag::encode({first, second});

    const int steps = undoSize();
    EXPECT_TRUE(dropOn(addresses, payload));
    EXPECT_EQ(owner->storedAddress(), second->address());
    EXPECT_EQ(addresses->pickerButton()->text(), QStringLiteral("Second"));
    // One step for the whole drop. Storing First and then Second would add two, and one undo would
    // stop at First.
    EXPECT_EQ(undoSize(), steps + 1);

    EXPECT_TRUE(dropOn(items, payload));
    // The library view accepts nodes as well, and the node's address is stored in the item
    // parameter.
    EXPECT_EQ(owner->storedItem(), second->address());
    EXPECT_EQ(undoSize(), steps + 2);
}

// Payloads that name no live node of this process: nothing is written.
struct ForgedPayload {
    // Also becomes the suffix of the test's name, where GoogleTest allows letters, digits and
    // underscores but no spaces.
    const char* name;
    // A function and not ready-made bytes: the cases are set up before the fixture runs, when the
    // live node does not exist yet.
    std::function<QByteArray(Node* live)> make;
};

// Joins the graph of four nodes with a payload from the table, so each case starts with empty
// addresses on a fresh owner.
class ForgedDropTest : public ReferenceViewsTest, public ::testing::WithParamInterface<ForgedPayload>
{
};

TEST_P(ForgedDropTest, WritesNothing)
{
    auto* addresses = makeView<GraphAddressParameterView>(owner, owner->addressParameter());
    auto* items = makeView<LibraryItemParameterView>(owner, owner->itemParameter());
    ASSERT_NE(addresses, nullptr);
    ASSERT_NE(items, nullptr);
    const QByteArray payload = GetParam().make(first);
    const int writes = owner->writes;
    // Whether the enter was accepted does not matter here and is ignored; the rule is that nothing
    // gets written.
    dropOn(addresses, payload);
    dropOn(items, payload);
    // Both views are covered by one count, since their parameters sit on the same node. The empty
    // addresses below confirm it from the stored side.
    EXPECT_EQ(owner->writes, writes);
    EXPECT_TRUE(owner->storedAddress().isEmpty());
    EXPECT_TRUE(owner->storedItem().isEmpty());
}

// Writes the process id, the count and then the node addresses. The count is a separate argument,
// so it can disagree with the number of addresses that follow.
QByteArray rawPayload(qint64 pid, qint32 count, const QList<qint64>& addresses)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << pid << count;
    for (qint64 a : addresses)
        out << a;
    return bytes;
}

// Widened to 64 bits to match the field it is written into.
qint64 here()
{
    return qint64(QCoreApplication::applicationPid());
}

// Goes through quintptr, the integer type sure to hold a pointer, before it is widened to the
// stream's 64-bit field.
qint64 addressOf(Node* node)
{
    return qint64(reinterpret_cast<quintptr>(node));
}

// The first four cases spoil one field and keep the rest right: another process id with a live
// node's address, an address 8 bytes past the node's start, a count of -1, and a count of
// 2147483647 with one address behind it. CutPayload shortens a good payload to 15 bytes; in the
// layout of rawPayload(), where one node takes 8 + 4 + 8 = 20, that ends inside the address. Empty
// has no process id to read.
INSTANTIATE_TEST_SUITE_P(
    Payloads, ForgedDropTest,
    ::testing::Values(
        ForgedPayload{"AnotherProcess", [](Node* n) { return rawPayload(here() + 1, 1, {addressOf(n)}); }},
        ForgedPayload{"ForgedId", [](Node* n) { return rawPayload(here(), 1, {addressOf(n) + 8}); }},
        ForgedPayload{"NegativeCount", [](Node* n) { return rawPayload(here(), -1, {addressOf(n)}); }},
        ForgedPayload{"HugeCount", [](Node* n) { return rawPayload(here(), 0x7fffffff, {addressOf(n)}); }},
        ForgedPayload{"CutPayload", [](Node* n) { return NodeDrag::encode({n}).left(15); }},
        ForgedPayload{"Empty", [](Node*) { return QByteArray(); }}),
    [](const ::testing::TestParamInfo<ForgedPayload>& info) { return info.param.name; });

TEST_F(ReferenceViewsTest, ADropWhoseDragStartedElsewhereWritesNothing)
{
    // The real check: a drop without a drag of this process behind it.
    GraphAddressParameterView::setDragOriginCheck({});
    auto* view = makeView<GraphAddressParameterView>(owner, owner->addressParameter());
    ASSERT_NE(view, nullptr);
    const int writes = owner->writes;
    // The payload is good and names a live node, so the origin check is what has to stop it.
    dropOn(view, NodeDrag::encode({first}));
    EXPECT_EQ(owner->writes, writes);
    EXPECT_TRUE(owner->storedAddress().isEmpty());
}

// ---- library-item view and picking

class LibraryPickingTest : public ReferenceViewsTest
{
protected:
    void SetUp() override
    {
        // The base fixture opens the graph and the nodes first, and the library below is that of
        // the project then current.
        ReferenceViewsTest::SetUp();
        Library* library = Project::current()->library();
        // The three folders cover the filter's cases. Colours holds two colours and can lose one
        // and stay, Ramps holds only a gradient and falls to a type filter, and Lone holds a
        // single colour and falls when that one is blocked.
        colours = new FolderItem(QStringLiteral("Colours"), FolderItem::TypeId);
        // A folder goes into the library before its children, which name it as their parent.
        library->addItem(colours, library->rootFolder());
        red = new ColorItem(Color(1, 0, 0, 0, 1), QStringLiteral("Test Red"));
        library->addItem(red, colours);
        blue = new ColorItem(Color(0, 0, 1, 0, 1), QStringLiteral("Test Blue"));
        library->addItem(blue, colours);
        ramps = new FolderItem(QStringLiteral("Ramps"), FolderItem::TypeId);
        library->addItem(ramps, library->rootFolder());
        library->addItem(new GradientItem(Gradient(), QStringLiteral("Test Ramp")), ramps);
        lone = new FolderItem(QStringLiteral("Lone"), FolderItem::TypeId);
        library->addItem(lone, library->rootFolder());
        green = new ColorItem(Color(0, 1, 0, 0, 1), QStringLiteral("Test Green"));
        library->addItem(green, lone);
        settle();
    }

    // Hides the fixture's openPicker() for address views, so inside this class the name takes
    // library views. The picker is looked for among the application's windows and not asked of the
    // view.
    LibraryItemPicker* openPicker(LibraryItemParameterView* view)
    {
        click(view->pickerButton());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<LibraryItemPicker*>(top))
                if (picker->isVisible()) {
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(picker));
                    return picker;
                }
        ADD_FAILURE() << "no picker opened";
        return nullptr;
    }

    FolderItem* colours = nullptr;
    FolderItem* ramps = nullptr;
    FolderItem* lone = nullptr;
    ColorItem* red = nullptr;
    ColorItem* blue = nullptr;
    ColorItem* green = nullptr;
};

TEST_F(LibraryPickingTest, AnItemShowsItsNameAndClearingStoresAnEmptyAddress)
{
    owner->setParameterValue(ItemId, QVariant::fromValue(red->address()));
    auto* view = makeView<LibraryItemParameterView>(owner, owner->itemParameter());
    ASSERT_NE(view, nullptr);
    // The parameter stores an address, and the view finds the item's name through it.
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("Test Red"));
    EXPECT_TRUE(view->clearButton()->isVisible());
    const int steps = undoSize();
    click(view->clearButton());
    EXPECT_TRUE(owner->storedItem().isEmpty());
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("Empty"));
    EXPECT_FALSE(view->clearButton()->isVisible());
    // Clearing makes one undo step here too, as in the address view.
    EXPECT_EQ(undoSize(), steps + 1);
}

TEST_F(LibraryPickingTest, TheFilterPassesEverythingWithoutTypesAndKeepsFoldersOnlyWithAcceptedItems)
{
    auto* view = makeView<LibraryItemParameterView>(owner, owner->itemParameter());
    ASSERT_NE(view, nullptr);
    LibraryItemPicker* all = openPicker(view);
    ASSERT_NE(all, nullptr);
    // Checked by contains() below and not as an exact list, since the library may hold entries
    // besides those made in SetUp().
    const QStringList everything = shownNames(all->view());
    for (const char* name : {"Colours", "Test Red", "Test Blue", "Ramps", "Test Ramp", "Lone", "Test Green"})
        EXPECT_TRUE(everything.contains(QString::fromLatin1(name))) << name;
    all->close();
    settle();

    // One type: the gradient's folder goes; a blocked item goes, and with
    // it the folder that held nothing else.
    owner->itemParameter()->setAllowedTypes({ColorItem::TypeId});
    // Blocking Blue leaves Red in Colours, so that folder stays. Blocking Green empties Lone, so
    // it goes.
    owner->itemParameter()->setBlockList({green->address(), blue->address()});
    LibraryItemPicker* picker = openPicker(view);
    ASSERT_NE(picker, nullptr);
    const QStringList shown = shownNames(picker->view());
    for (const char* name : {"Colours", "Test Red"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(name))) << name;
    for (const char* name : {"Ramps", "Test Ramp", "Test Blue", "Lone", "Test Green"})
        EXPECT_FALSE(shown.contains(QString::fromLatin1(name))) << name;
}

TEST_F(LibraryPickingTest, PickingStoresTheItemThroughTheModelAndClosesThePicker)
{
    owner->itemParameter()->setAllowedTypes({ColorItem::TypeId});
    auto* view = makeView<LibraryItemParameterView>(owner, owner->itemParameter());
    ASSERT_NE(view, nullptr);
    // A QPointer again, as the picker is expected to delete itself once the item is stored.
    QPointer<LibraryItemPicker> picker = openPicker(view);
    ASSERT_TRUE(picker);
    clickRow(picker->view(), findShown(picker->view(), QStringLiteral("Test Blue")));
    ASSERT_TRUE(picker->selectButton()->isEnabled());
    // Noted after the row was clicked, so the count below covers the press of "Select" alone.
    const int writes = owner->writes;
    click(picker->selectButton());
    settle();
    EXPECT_EQ(owner->storedItem(), blue->address());
    // Exactly one write: the pick must not be stored a second time when the picker closes.
    EXPECT_EQ(owner->writes, writes + 1);
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("Test Blue"));
    EXPECT_TRUE(picker.isNull());
}

TEST_F(LibraryPickingTest, AHandlerWritesNothingForANullItemAndGoesWithItsPicker)
{
    auto* picker = new LibraryItemPicker({ColorItem::TypeId}, {}, nullptr);
    // The handler links a parameter with a picker. No view takes part, so the test sees the
    // handler's own lifetime.
    QPointer<PickHandler> handler = new PickHandler(owner->itemParameter(), picker);
    const int writes = owner->writes;
    // Null stands for a pick without an item: nothing is stored, but the handler has done its work
    // and goes.
    handler->picked(nullptr);
    settle();
    EXPECT_EQ(owner->writes, writes);
    EXPECT_TRUE(handler.isNull());
    // The handler is gone by now but did not close the picker here, so the test does.
    picker->close();
    settle();

    // A picker closed by its window frame takes its handler along.
    QPointer<LibraryItemPicker> framed = new LibraryItemPicker({ColorItem::TypeId}, {}, nullptr);
    QPointer<PickHandler> left = new PickHandler(owner->itemParameter(), framed);
    framed->show();
    // Closed without a pick, so picked() is never called; the handler has to go because its picker
    // does.
    framed->close();
    settle();
    EXPECT_TRUE(framed.isNull());
    EXPECT_TRUE(left.isNull());
    // Still the number from the start of the test: neither way of ending wrote to the owner.
    EXPECT_EQ(owner->writes, writes);
}

TEST_F(LibraryPickingTest, AParameterThatGoesTakesItsOpenPickerAndHandlerAlong)
{
    // Belongs to no node, so the test can delete it by itself while its picker is open.
    auto* parameter = new LibraryItemParameter(7, {ColorItem::TypeId}, GraphAddress(), 0);
    QPointer<LibraryItemPicker> first = new LibraryItemPicker({ColorItem::TypeId}, {}, nullptr);
    QPointer<PickHandler> firstHandler = new PickHandler(parameter, first);
    // A second picker for the same parameter replaces the first.
    QPointer<LibraryItemPicker> picker = new LibraryItemPicker({ColorItem::TypeId}, {}, nullptr);
    QPointer<PickHandler> handler = new PickHandler(parameter, picker);
    picker->show();
    settle();
    // Setting up the second handler has to close the first picker, which takes the first handler
    // with it, so a parameter has one open picker at a time.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(firstHandler.isNull());
    ASSERT_FALSE(picker.isNull());
    // The parameter keeps track of the newest picker, which is how it can take the window along
    // when it is deleted.
    EXPECT_EQ(parameter->pickWindow(), picker.data());
    delete parameter;
    // Checked before settle(), so the window has to go together with the parameter. A picker left
    // over for even one turn of the event loop could still offer a choice for a parameter that no
    // longer exists. The handler is allowed until after settle().
    EXPECT_TRUE(picker.isNull());
    settle();
    EXPECT_TRUE(handler.isNull());
}

} // namespace reference_parameter_views_test
} // namespace krel::test
