// The reference parameter kinds: library-item references that follow their
// item, the reference cycle check, file choices and the kinds' records.

#include "kernel/raster/color.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/plugins/value_types.h"
#include "support/log_capture.h"
#include "tests/studio/parameters/recording_model.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QSettings>

#include <memory>

namespace krel::test {
namespace reference_parameters_test {

const QByteArray kRefGraphKind = QByteArrayLiteral("krel.test.reference_graph");
const QByteArray kRefNodeKind = QByteArrayLiteral("krel.test.reference_node");
// Shared by all the library-item parameters built here, so a test can reach the one on a member by
// number.
constexpr unsigned int kRefParameter = 1000;

// Keeps the codes in order of arrival, repeats included, and drops the arguments. It has to be
// removed from its sender before it goes out of scope.
struct CodeLog : IEventListener
{
    void receiveEvent(int code, void*, void*, void*) override { codes.push_back(code); }
    bool has(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
    std::vector<int> codes;
};

class ReferenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerValueTypes();
        project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        root = project->library()->rootFolder();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the static pointer is cleared first, so it does not point to a
        // destroyed project.
        Project::setCurrent(nullptr);
        project.reset();
    }

    // A node item whose graph holds one node with a library-item parameter
    // referring to `target` (nothing when null).
    NodeLibraryItem* addReferringItem(const QString& name, LibraryItem* target)
    {
        // The reference is set last, once the graph sits in the library. With a null target the
        // parameter keeps its empty address, which lets a test close a loop later by setting it by
        // hand.
        auto* graph = new Graph(kRefGraphKind, Node::GraphAttribute);
        graph->setName(name);
        auto* member = new Node(kRefNodeKind, 0);
        member->addParameter(new LibraryItemParameter(kRefParameter, {}, GraphAddress(), 0));
        graph->insertNode(member);
        auto* item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, root);
        if (target)
            member->setParameterValue(kRefParameter, QVariant::fromValue(target->address()));
        return item;
    }
    // The cast is unchecked and first() needs a non-empty list, so pass only items whose node is a
    // graph with at least one member, such as those from addReferringItem().
    static Node* firstMember(NodeLibraryItem* item) { return static_cast<Graph*>(item->node())->nodes().first(); }

    std::unique_ptr<Project> project;
    // Borrowed from the project's library and valid only between SetUp and TearDown.
    FolderItem* root = nullptr;
};

TEST_F(ReferenceTest, CheckFiniteRefusesSelfAndLoopsButEnds)
{
    auto* colour = new ColorItem(Color(), QStringLiteral("Red"));
    project->library()->addItem(colour, root);
    NodeLibraryItem* a = addReferringItem(QStringLiteral("A"), nullptr);
    // The first argument is the item that would hold the reference, the second the item it would
    // refer to. An item is refused as its own target even though it refers to nothing yet.
    EXPECT_FALSE(LibraryItemParameter::checkFinite(a, a));
    EXPECT_TRUE(LibraryItemParameter::checkFinite(a, colour));

    NodeLibraryItem* toA = addReferringItem(QStringLiteral("ToA"), a);
    // ToA already refers to A, so a reference from A to ToA would close the loop A, ToA, A.
    EXPECT_FALSE(LibraryItemParameter::checkFinite(a, toA));

    // B and C refer to each other; the walk from A through them ends.
    NodeLibraryItem* b = addReferringItem(QStringLiteral("B"), nullptr);
    NodeLibraryItem* c = addReferringItem(QStringLiteral("C"), b);
    // B has to exist before C can refer to it, so the loop is closed only here, by pointing B back
    // at C.
    firstMember(b)->setParameterValue(kRefParameter, QVariant::fromValue(c->address()));
    // A is not part of the loop between B and C, so the answer is true, but the walk must notice
    // items it has met before or it would never return.
    EXPECT_TRUE(LibraryItemParameter::checkFinite(a, b));
    // The same loop seen from inside: C refers to B, so B may not refer to C.
    EXPECT_FALSE(LibraryItemParameter::checkFinite(b, c));

    // A node that is not a graph, and an empty graph, refer to nothing.
    auto* plain = new NodeLibraryItem(new Node(kRefNodeKind, 0), NodeLibraryItem::TypeId, QStringLiteral("P"));
    project->library()->addItem(plain, root);
    EXPECT_TRUE(LibraryItemParameter::checkFinite(a, plain));
    auto* empty = new NodeLibraryItem(new Graph(kRefGraphKind, Node::GraphAttribute), NodeLibraryItem::TypeId,
                                      QStringLiteral("E"));
    project->library()->addItem(empty, root);
    EXPECT_TRUE(LibraryItemParameter::checkFinite(a, empty));
}

TEST_F(ReferenceTest, DeletedItemEmptiesTheValueThroughTheModel)
{
    auto* colour = new ColorItem(Color(), QStringLiteral("Red"));
    project->library()->addItem(colour, root);
    NodeLibraryItem* holder = addReferringItem(QStringLiteral("Holder"), colour);
    Node* member = firstMember(holder);
    // Makes sure the reference was really set; otherwise the later check for an empty value would
    // pass without the deletion doing anything.
    ASSERT_EQ(addressFromVariant(member->parameterValue(kRefParameter)), colour->address());

    CodeLog log;
    member->addEventListener(&log, "log");
    // The capture has to be in place before deleteItem(), which logs the expected message.
    LogCapture messages;
    colour->deleteItem();
    EXPECT_TRUE(messages.contains(QStringLiteral("will delete")));
    EXPECT_TRUE(addressFromVariant(member->parameterValue(kRefParameter)).isEmpty());
    // Either code is accepted as notice of the change, so the test does not depend on which of the
    // two reaches the node's listeners.
    EXPECT_TRUE(log.has(NodeParameterValueChanged) || log.has(ParameterValueChanged));
    // The log lives on the stack while the member lives until the project is destroyed in
    // TearDown, so the listener has to be taken off here.
    member->removeEventListener(&log);
}

TEST_F(ReferenceTest, RegistrationFollowsTheValue)
{
    auto* red = new ColorItem(Color(), QStringLiteral("Red"));
    auto* blue = new ColorItem(Color(), QStringLiteral("Blue"));
    project->library()->addItem(red, root);
    project->library()->addItem(blue, root);
    LibraryItemParameter p(kRefParameter, {}, GraphAddress(), 0);
    // The return value tells whether the value changed: true for red, false for red again, true
    // for blue.
    EXPECT_TRUE(p.setValue(QVariant::fromValue(red->address())));
    EXPECT_FALSE(p.setValue(QVariant::fromValue(red->address())));
    EXPECT_TRUE(p.setValue(QVariant::fromValue(blue->address())));
    // Only the current item reaches the parameter: an update of the old one
    // is not heard, deleting the current one empties the value.
    red->deleteItem();
    EXPECT_EQ(addressFromVariant(p.value()), blue->address());
    blue->deleteItem();
    EXPECT_TRUE(addressFromVariant(p.value()).isEmpty());
}

TEST(FileParameter, ChooserStartFolderFilterAndTitle)
{
    // The last import folder is kept in QSettings, outside the test. It is removed at the start so
    // that the home folder is the fallback, and at the end so that nothing is left for later
    // tests.
    QSettings().remove(QStringLiteral("app/importpath"));
    FileParameter file(5, QString(), 0, QByteArray(), 0);
    EXPECT_EQ(file.startFolder(), QDir::homePath());
    EXPECT_EQ(file.title(), QStringLiteral("Select File"));
    file.setExtensions({QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif")});
    // Each extension adds a space, "*." and its name, which is why the filter starts with a space.
    EXPECT_EQ(file.filter(), QStringLiteral(" *.jpg *.png *.gif"));

    file.applyChoice(QString()); // cancelled
    EXPECT_TRUE(file.value().toString().isEmpty());
    file.applyChoice(QStringLiteral("/tmp/pictures/cat.png"));
    EXPECT_EQ(file.value().toString(), QStringLiteral("/tmp/pictures/cat.png"));
    // A different parameter without a path picks up the folder of the last chosen file: choosing
    // cat.png stored /tmp/pictures for all of them.
    FileParameter next(6, QString(), 0, QByteArray(), 0);
    EXPECT_EQ(next.startFolder(), QStringLiteral("/tmp/pictures"));

    // A parameter with a value of its own starts there and not at the stored folder. With
    // FolderOption the value is itself the folder, so no last part is cut off.
    FileParameter folder(7, QStringLiteral("/srv/data"), FileParameter::FolderOption, QByteArray(), 0);
    EXPECT_EQ(folder.title(), QStringLiteral("Select Folder"));
    EXPECT_EQ(folder.startFolder(), QStringLiteral("/srv/data"));
    // Choosing a folder leaves the stored import folder alone, so the setting still names the
    // place of cat.png.
    folder.applyChoice(QStringLiteral("/srv/other"));
    EXPECT_EQ(QSettings().value(QStringLiteral("app/importpath")).toString(), QStringLiteral("/tmp/pictures"));
    QSettings().remove(QStringLiteral("app/importpath"));
}

TEST(FileParameter, OptionsSetAndClearBits)
{
    FileParameter file;
    // Clearing a bit that is not set must leave 0; code that toggled would give 0 ^ 2 = 2 and fail
    // here.
    file.setOptions(2, false);
    EXPECT_EQ(file.options(), 0);
    file.setOptions(2, true);
    EXPECT_EQ(file.options(), 2);
    file.setOptions(2, false);
    EXPECT_EQ(file.options(), 0);
}

// Writes the parameter through its base pointer and reads it back, so the record itself has to say
// which kind to build. A negative cut keeps all bytes, while 0 or more keeps only that many, with
// 0 leaving an empty stream. The caller owns the result, which is null when nothing was read.
template <typename T>
std::unique_ptr<Parameter> roundTrip(T& original, int cut = -1)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Parameter*>(&original);
    }
    if (cut >= 0)
        bytes.truncate(cut);
    QDataStream in(bytes);
    Parameter* read = nullptr;
    in >> read;
    return std::unique_ptr<Parameter>(read);
}

TEST(ReferenceRecords, KindsKeepTheirFields)
{
    registerValueTypes();
    const GraphAddress blocked(QUuid::createUuid(), GraphAddress::LibraryItemType);
    LibraryItemParameter item(9, {QByteArrayLiteral("krel.core.library.color")}, GraphAddress(), 0);
    item.setBlockList({blocked});
    auto back = roundTrip(item);
    auto* itemBack = dynamic_cast<LibraryItemParameter*>(back.get());
    ASSERT_TRUE(itemBack);
    EXPECT_EQ(itemBack->parameterType(), DataLibraryItem);
    EXPECT_EQ(itemBack->blockList(), QVector<GraphAddress>{blocked});
    EXPECT_EQ(itemBack->allowedTypes(), item.allowedTypes());

    FileParameter file(10, QStringLiteral("/a/b.png"), 2, QByteArrayLiteral("krel.title"), 0);
    file.setExtensions({QStringLiteral("png")});
    // Assigning the new result destroys the previous parameter, so itemBack must not be used from
    // here on.
    back = roundTrip(file);
    auto* fileBack = dynamic_cast<FileParameter*>(back.get());
    ASSERT_TRUE(fileBack);
    EXPECT_EQ(fileBack->value().toString(), QStringLiteral("/a/b.png"));
    EXPECT_EQ(fileBack->extensions(), file.extensions());
    EXPECT_EQ(fileBack->options(), 2);
    EXPECT_EQ(fileBack->titleId(), file.titleId());

    const GraphAddress rootAddress(QUuid::createUuid(), GraphAddress::NodeType);
    GraphAddressParameter address(0, rootAddress, {QByteArrayLiteral("krel.kind")}, GraphAddress(), 0);
    // Two entries of different address types; the vectors are compared in order, so the record has
    // to keep the sequence as well as the content.
    address.setBlockList({blocked, rootAddress});
    back = roundTrip(address);
    auto* addressBack = dynamic_cast<GraphAddressParameter*>(back.get());
    ASSERT_TRUE(addressBack);
    EXPECT_EQ(addressBack->rootAddress(), rootAddress);
    EXPECT_EQ(addressBack->blockList(), address.blockList());
    EXPECT_EQ(addressBack->allowedTypes(), address.allowedTypes());

    // Every cut of a record reads as nothing, never a half-filled kind.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Parameter*>(&address);
    }
    // Tries the lengths 0, 3, 6 and so on below the full size. This array only supplies that size,
    // as roundTrip() writes the record afresh each time.
    for (int cut = 0; cut < bytes.size(); cut += 3)
        EXPECT_EQ(roundTrip(address, cut), nullptr) << cut;
}

TEST(ReferenceRecords, MemoryEstimates)
{
    const GraphAddress one(QUuid::createUuid(), GraphAddress::LibraryItemType);
    LibraryItemParameter item(9, {QByteArrayLiteral("abcd")}, one, 0);
    item.setBlockList({one});
    // The expected sum is 140, of which 4 matches the length of the one allowed type, "abcd".
    EXPECT_EQ(item.memoryUsage(), 60u + 16u + 60u + 4u);
    EXPECT_EQ(item.valueMemoryUsage(QVariant(3)), 24u + 16u);

    GraphAddressParameter address(0, one, {}, GraphAddress(), 0);
    EXPECT_EQ(address.memoryUsage(), 60u + 24u + 40u);

    FileParameter file(10, QStringLiteral("abc"), 0, QByteArrayLiteral("tt"), 0);
    file.setExtensions({QStringLiteral("png")});
    // Estimates the variant passed in, not the stored "abc": the 8 is four characters at two bytes
    // each.
    EXPECT_EQ(file.valueMemoryUsage(QVariant(QStringLiteral("abcd"))), 8u + 16u);
    // Only a lower bound of 40 is checked here, unlike the exact sums above.
    EXPECT_GT(file.memoryUsage(), 6u + 24u + 6u + 4u);
}

struct RefreshModel : RecordingModel
{
    void setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value) override
    {
        // Notes the call before passing it on, so the recording model still behaves as usual.
        refreshed.push_back(std::make_pair(id, int(role)));
        RecordingModel::setParameterData(id, role, value);
    }
    std::vector<std::pair<unsigned int, int>> refreshed;
};

TEST(GraphAddressParameterEvents, MaterialChangeResendsTheValue)
{
    RefreshModel model;
    auto* p = model.adopt(new GraphAddressParameter(3, GraphAddress(), {}, GraphAddress(), 0));
    // Event 45 must cause no refresh, while MaterialChanged and 43 cause one each, hence exactly
    // two entries. The size is asserted first because front() needs a non-empty vector.
    p->receiveEvent(45, nullptr, nullptr, nullptr);
    EXPECT_TRUE(model.refreshed.empty());
    p->receiveEvent(MaterialChanged, nullptr, nullptr, nullptr);
    p->receiveEvent(43, nullptr, nullptr, nullptr);
    ASSERT_EQ(model.refreshed.size(), 2u);
    EXPECT_EQ(model.refreshed.front(), std::make_pair(3u, int(Parameter::RefreshRole)));
}

TEST_F(ReferenceTest, WithoutLinksNothingRegistersAndEveryReferenceIsFinite)
{
    // The links are static and shared by every test in the process. They are remembered here and
    // put back at the end, and the assertion makes sure there is something to put back.
    const LibraryItemParameter::Links* installed = LibraryItemParameter::installedLinks();
    ASSERT_NE(installed, nullptr);
    auto* red = new ColorItem(Color(), QStringLiteral("Red"));
    project->library()->addItem(red, root);
    NodeLibraryItem* a = addReferringItem(QStringLiteral("A"), nullptr);

    LibraryItemParameter::installLinks(nullptr);
    // Without links no reference can be followed, so even an item referring to itself counts as
    // finite; with them the last line gets false for the same call.
    EXPECT_TRUE(LibraryItemParameter::checkFinite(a, a));
    {
        // Set and left without links, the parameter hears nothing of the
        // item and has nothing to take back when it goes.
        const GraphAddress redAddress = red->address();
        // The inner scope ends the parameter's life before the links return, so its destructor
        // also runs without them. The address is copied beforehand because red is gone by the
        // final comparison.
        LibraryItemParameter p(kRefParameter, {}, GraphAddress(), 0);
        EXPECT_TRUE(p.setValue(QVariant::fromValue(redAddress)));
        p.activate();
        red->deleteItem();
        EXPECT_EQ(addressFromVariant(p.value()), redAddress);
    }
    LibraryItemParameter::installLinks(installed);
    EXPECT_FALSE(LibraryItemParameter::checkFinite(a, a));
}

} // namespace reference_parameters_test
} // namespace krel::test
