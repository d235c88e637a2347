// Undo stacks: pushing, walking the index, caps, events, groups and the
// stream forms of records, groups and stacks.

#include "undo_test_support.h"

#include "studio/commands/create_bolt_undo.h"
#include "studio/commands/create_node_undo.h"
#include "studio/commands/delete_bolt_undo.h"
#include "studio/commands/delete_node_undo.h"
#include "studio/commands/layer_order_undo.h"
#include "studio/commands/layer_undo.h"
#include "studio/commands/node_passthrough_undo.h"
#include "studio/commands/parameter_undo.h"
#include "studio/commands/port_undo.h"
#include "studio/commands/render_node_undo.h"
#include "studio/graph/undo_group.h"
#include "studio/graph/undo_stack.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>

namespace krel::test {
namespace undo_stack_test {

// Exercises an undo stack through pushes, index walks and limits, then groups, the record factory
// and the stream forms. TraceUndo records write their steps and their destruction into a shared
// trace, while an event log collects what is announced, so the tests can check order as well as
// outcome. The fixture installs the record factory before a test and removes the global hooks
// after it. Stream tests write bytes by hand or from live records, read them back, and check the
// result together with the stream status.
class UndoStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Undo::installFactory(&UndoManager::createUndo);
        stack.addEventListener(&log, "log");
    }
    void TearDown() override
    {
        stack.removeEventListener(&log);
        // The restorer and the factory are static. A restorer left installed would reach into
        // later tests with references to locals that are gone.
        UndoStack::installSelectionRestorer(nullptr);
        Undo::installFactory(nullptr);
        // Records dropped by a stack with maximum zero may still wait for the event loop. Their
        // destructors append to trace, so they have to go while it exists.
        UndoStack::releaseDroppedRecords();
    }
    // Pushes records "1" to "n" and forgets the events.
    QList<Undo*> fill(int n)
    {
        // The stack owns the records and the returned pointers are borrowed. Once a record is
        // discarded, its entry is good for comparing addresses but not for calls.
        QList<Undo*> records;
        for (int i = 1; i <= n; ++i) {
            records.append(new TraceUndo(QString::number(i), &trace));
            stack.push(records.last());
        }
        log.clear();
        trace.clear();
        return records;
    }
    // Members are destroyed in reverse order, so the stack frees its records while the trace they
    // write to still exists. Declared after the stack, trace would be dead by then.
    QStringList trace;
    EventLog log;
    UndoStack stack;
};

TEST_F(UndoStackTest, NewStackTakesTheFallbackMaximum)
{
    EXPECT_EQ(stack.maxSize(), 10);
    EXPECT_EQ(stack.index(), 0);
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.memoryUsage(), 32);
}

// Two undos leave the index at 3, so records 5 and 4 lie above it and cannot survive a push. Three
// records remain, and the new one lands at position 3 with the index at 4.
TEST_F(UndoStackTest, PushAfterUndosDiscardsTheUndoneNewestFirst)
{
    const QList<Undo*> records = fill(5);
    stack.undo();
    stack.undo();
    EXPECT_EQ(stack.index(), 3);
    EXPECT_EQ(trace, (QStringList{"u5", "u4"}));
    log.clear();
    trace.clear();
    auto* fresh = new TraceUndo(QStringLiteral("6"), &trace);
    stack.push(fresh);
    EXPECT_EQ(log.codes(), (QVector<int>{143, 143, 144, 142}));
    // A discarded record is the sender of its own 143, while 144 and 142 come from the stack and
    // 142 carries the new record.
    EXPECT_EQ(log.events[0].sender, records[4]);
    EXPECT_EQ(log.events[1].sender, records[3]);
    EXPECT_EQ(log.events[2].sender, &stack);
    EXPECT_EQ(log.events[3].sender, &stack);
    EXPECT_EQ(log.events[3].a, fresh);
    EXPECT_EQ(trace, (QStringList{"~5", "~4"}));
    EXPECT_EQ(stack.size(), 4);
    EXPECT_EQ(stack.index(), 4);
    EXPECT_EQ(stack.undoAtIndex(3), fresh);
}

// The eleventh push into a stack of ten frees record 1 and moves the others down one place, so the
// index ends at 10 again. No 143 tells listeners that positions have shifted.
TEST_F(UndoStackTest, FullStackDropsItsOldestWithoutAnEvent)
{
    const QList<Undo*> records = fill(10);
    stack.push(new TraceUndo(QStringLiteral("11"), &trace));
    EXPECT_EQ(log.codes(), (QVector<int>{144, 142}));
    EXPECT_EQ(trace, QStringList{"~1"});
    EXPECT_EQ(stack.size(), 10);
    EXPECT_EQ(stack.index(), 10);
    EXPECT_EQ(stack.undoAtIndex(0), records[1]);
}

// Undone records go before the limit matters: index 7 discards 8, 9 and 10, the push then makes 8
// records, and record 1 can stay.
TEST_F(UndoStackTest, FullStackWithUndoneRecordsDropsNothingOld)
{
    fill(10);
    stack.setIndex(7);
    log.clear();
    stack.push(new TraceUndo(QStringLiteral("11"), &trace));
    EXPECT_EQ(log.count(143), 3);
    EXPECT_EQ(stack.size(), 8);
    EXPECT_EQ(stack.index(), 8);
    EXPECT_EQ(stack.undoAtIndex(0)->name(), QStringLiteral("1"));
}

// A bad index is refused outright, neither clamped nor walked part of the way. redo() at the top
// takes the same path, asking for 6 in a stack of 5. Setting the index it already has announces
// nothing.
TEST_F(UndoStackTest, IndexOutOfBoundsOnlyWarns)
{
    fill(5);
    LogCapture capture;
    stack.setIndex(7);
    stack.setIndex(-1);
    EXPECT_TRUE(capture.contains(QStringLiteral("[UndoStackPrivate::setIndex] index 7 is out of bounds of stack size: 5")));
    EXPECT_TRUE(capture.contains(QStringLiteral("[UndoStackPrivate::setIndex] index -1 is out of bounds of stack size: 5")));
    stack.redo();
    EXPECT_TRUE(capture.contains(QStringLiteral("[UndoStackPrivate::setIndex] index 6 is out of bounds of stack size: 5")));
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_EQ(stack.index(), 5);
    stack.setIndex(5);
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_F(UndoStackTest, UndoWalkRestoresOnlyTheLastRecordsSelection)
{
    const QList<Undo*> records = fill(5);
    const QUuid kept = QUuid::createUuid();
    SelectionSet last(PointComponent);
    last.insertMask(kept, GraphicMask(PointComponent));
    SelectionSet other(PointComponent);
    other.insertMask(QUuid::createUuid(), GraphicMask(PointComponent));
    // Going from 5 to 2 undoes records 5, 4 and 3, so records[2] is undone last and its selection
    // alone is restored. The two above it carry a different selection, which would show up if the
    // restorer ran at each step.
    records[2]->setSelection(last);
    records[3]->setSelection(other);
    records[4]->setSelection(other);
    QList<SelectionSet> restored;
    UndoStack::installSelectionRestorer([&restored](const SelectionSet& set) { restored.append(set); });
    QVector<int> indexSeen;
    stack.setIndex(2);
    EXPECT_EQ(trace, (QStringList{"u5", "u4", "u3"}));
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored.first().nodes(), QList<QUuid>{kept});
    // Three steps, but the walk is announced once.
    EXPECT_EQ(log.codes(), QVector<int>{144});
    EXPECT_EQ(stack.index(), 2);

    // A walk up redoes oldest first and leaves the selection alone.
    trace.clear();
    stack.setIndex(5);
    EXPECT_EQ(trace, (QStringList{"r3", "r4", "r5"}));
    EXPECT_EQ(restored.size(), 1);
}

// A record sees the index as it stands after its own step.
class IndexProbe : public Undo
{
public:
    IndexProbe(UndoStack* stack, QVector<int>* seen) : Undo(QStringLiteral("probe"), NodePassthrough), m_stack(stack), m_seen(seen) {}
    void undo() override { m_seen->append(m_stack->index()); }
    void redo() override { m_seen->append(m_stack->index()); }

private:
    UndoStack* m_stack;
    QVector<int>* m_seen;
};

TEST_F(UndoStackTest, RecordsSeeTheIndexAfterTheirStep)
{
    // The probes stay in the fixture's stack after this list is gone. That works because
    // destroying a probe touches neither of its pointers; only undo() and redo() do.
    QVector<int> seen;
    for (int i = 0; i < 3; ++i)
        stack.push(new IndexProbe(&stack, &seen));
    stack.setIndex(0);
    stack.setIndex(3);
    // Undoing the third record reads 2, so the index has moved before undo() is called. On the way
    // up, redoing the first record reads 1, so it moves first there too.
    EXPECT_EQ(seen, (QVector<int>{2, 1, 0, 1, 2, 3}));
}

// Records from fill() have no selection set, so undoing both gives the restorer nothing to restore
// and it is not called.
TEST_F(UndoStackTest, EmptySelectionRestoresNothing)
{
    fill(2);
    int calls = 0;
    UndoStack::installSelectionRestorer([&calls](const SelectionSet&) { ++calls; });
    stack.setIndex(0);
    EXPECT_EQ(calls, 0);
}

// fill() empties the log, so the last check sees clear() alone: one 144 for three records, which
// are freed oldest first without a 143 for each.
TEST_F(UndoStackTest, ClearOfAnEmptyStackStillAnnounces)
{
    stack.clear();
    EXPECT_EQ(log.codes(), QVector<int>{144});
    fill(3);
    stack.clear();
    EXPECT_EQ(log.codes(), QVector<int>{144});
    EXPECT_EQ(trace, (QStringList{"~1", "~2", "~3"}));
    EXPECT_EQ(stack.size(), 0);
    EXPECT_EQ(stack.index(), 0);
}

// Here the stack itself sends the 143, unlike a push that discards undone records. The index is
// lowered only when it would exceed the size: 3 becomes 2 with two records left, but 1 stays 1
// when two records become one. The last pop meets an empty stack and changes nothing.
TEST_F(UndoStackTest, PopLowersAnIndexAboveTheNewSize)
{
    fill(3);
    stack.pop();
    EXPECT_EQ(log.codes(), QVector<int>{143});
    EXPECT_EQ(log.events[0].sender, &stack);
    EXPECT_EQ(stack.size(), 2);
    EXPECT_EQ(stack.index(), 2);
    stack.setIndex(1);
    stack.pop();
    EXPECT_EQ(stack.index(), 1);
    stack.pop();
    stack.pop();
    EXPECT_EQ(stack.size(), 0);
    EXPECT_EQ(stack.index(), 0);
}

TEST_F(UndoStackTest, MaximumZeroKeepsTheRecordAliveForItsCreator)
{
    // With a maximum of zero the push stores nothing, yet both events go out and 142 still carries
    // the record.
    stack.setMaxSize(0);
    auto* record = new TraceUndo(QStringLiteral("kept"), &trace);
    stack.push(record);
    EXPECT_EQ(stack.size(), 0);
    EXPECT_EQ(stack.index(), 0);
    EXPECT_EQ(log.codes(), (QVector<int>{144, 142}));
    EXPECT_EQ(log.events[1].a, record);
    // The creator goes on with the record right after the push.
    record->redo();
    // Neither a later push nor another stack's end frees it under its creator.
    stack.push(new TraceUndo(QStringLiteral("next"), &trace));
    { UndoStack other; }
    EXPECT_EQ(trace, QStringList{"rkept"});
    // The next turn of the event loop does.
    QCoreApplication::processEvents();
    EXPECT_EQ(trace, (QStringList{"rkept", "~kept", "~next"}));
}

TEST_F(UndoStackTest, LoweringTheMaximumUndoesNothing)
{
    fill(5);
    // Cutting five applied records to three frees 1 and 2 from the bottom, and the index falls by
    // the same two. No undo() runs, so the edits stay in effect and merely lose their records.
    stack.setMaxSize(3);
    EXPECT_EQ(trace, (QStringList{"~1", "~2"}));
    EXPECT_EQ(stack.size(), 3);
    EXPECT_EQ(stack.index(), 3);
    EXPECT_EQ(stack.maxSize(), 3);

    // With undone records the index keeps counting the applied ones left.
    stack.setMaxSize(10);
    fill(2);
    stack.setIndex(2);
    trace.clear();
    // The stack holds the old 3, 4 and 5, then the new 1 and 2, and at index 2 only the old 3 and
    // 4 are applied. Cutting to two removes the three oldest, so no applied record is left and the
    // index stops at 0 instead of falling to -1.
    stack.setMaxSize(2);
    EXPECT_EQ(stack.size(), 2);
    EXPECT_EQ(stack.index(), 0);
    EXPECT_FALSE(trace.contains(QStringLiteral("u1")));
    EXPECT_FALSE(trace.contains(QStringLiteral("u2")));
}

// The stack counts 32 for itself, and a record counts 32 plus the length of its name, which makes
// 98 here.
TEST_F(UndoStackTest, MemoryCountsTheRecords)
{
    fill(2);
    // Names "1" and "2": 33 each.
    EXPECT_EQ(stack.memoryUsage(), 32 + 33 + 33);
}

// ---- groups ----

TEST(UndoGroupTest, UndoesNewestFirstAndRedoesOldestFirst)
{
    QStringList trace;
    {
        UndoGroup group(QStringLiteral("Paste"));
        EXPECT_EQ(group.type(), Undo::Group);
        EXPECT_TRUE(group.isEmpty());
        group.addToGroup(new TraceUndo(QStringLiteral("a"), &trace));
        group.addToGroup(new TraceUndo(QStringLiteral("b"), &trace));
        // A captured record stays pending and uncounted until endCapture() finishes it and moves
        // it into the group.
        group.startCapture(new TraceUndo(QStringLiteral("c"), &trace));
        EXPECT_EQ(group.count(), 2);
        group.endCapture();
        EXPECT_EQ(group.count(), 3);
        EXPECT_EQ(group.memoryUsage(), 16 + 3 * 33);
        // Drops the "ec" written when the capture ended, so only the undo and redo steps are
        // compared.
        trace.clear();
        group.undo();
        group.redo();
        EXPECT_EQ(trace, (QStringList{"uc", "ub", "ua", "ra", "rb", "rc"}));
        trace.clear();
    }
    // Leaving the block destroyed the group, which owns its members and freed all three.
    EXPECT_EQ(trace.size(), 3);
}

// One capture can be pending at a time: starting y frees x, and adding w frees z. A record that is
// still empty when its capture ends is freed instead of added, as y is, and ending a capture with
// none pending does nothing. Only w is left at the end, hence the count of 1.
TEST(UndoGroupTest, EmptyCaptureIsDroppedAndPendingCapturesAreReplaced)
{
    QStringList trace;
    UndoGroup group(QStringLiteral("G"));
    group.startCapture(new TraceUndo(QStringLiteral("x"), &trace));
    group.startCapture(new TraceUndo(QStringLiteral("y"), &trace, true));
    EXPECT_EQ(trace, QStringList{"~x"});
    group.endCapture();
    EXPECT_EQ(trace, (QStringList{"~x", "ey", "~y"}));
    EXPECT_TRUE(group.isEmpty());
    group.endCapture();
    group.startCapture(new TraceUndo(QStringLiteral("z"), &trace));
    group.addToGroup(new TraceUndo(QStringLiteral("w"), &trace));
    EXPECT_TRUE(trace.contains(QStringLiteral("~z")));
    group.startCapture(new TraceUndo(QStringLiteral("v"), &trace));
    group.cancelCapture();
    EXPECT_TRUE(trace.contains(QStringLiteral("~v")));
    EXPECT_EQ(group.count(), 1);
    EXPECT_FALSE(group.isEmpty());
}

// ---- records by type ----

struct TypeCase {
    // Kept as a plain number, the form in which the type stands in a stream, and cast to the enum
    // by the test.
    int type;
    const char* name;
};

class CreateUndoTest : public ::testing::TestWithParam<TypeCase>
{
};

// A record fresh from the factory has its default name and an empty selection. Names are not
// unique: 7 and 8 share one, so a name alone cannot prove the class.
TEST_P(CreateUndoTest, FactoryMakesTheClassOfEachType)
{
    std::unique_ptr<Undo> record(UndoManager::createUndo(Undo::UndoType(GetParam().type)));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name(), QString::fromUtf8(GetParam().name));
    EXPECT_EQ(record->type(), GetParam().type);
    EXPECT_EQ(record->selection().nodeCount(), 0);
    EXPECT_EQ(record->selection().type(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, CreateUndoTest,
                         ::testing::Values(TypeCase {0, "Create Node"}, TypeCase {1, "Create Bolt"},
                                           TypeCase {2, "Delete Node"}, TypeCase {3, "Delete Bolt"},
                                           TypeCase {4, "Layer Order Change"}, TypeCase {5, "Render Node"},
                                           TypeCase {6, "Layer Undo"}, TypeCase {7, "Parameter Change"},
                                           TypeCase {8, "Parameter Change"}, TypeCase {9, "Port Connection"},
                                           TypeCase {10, ""}, TypeCase {13, ""}));

// The casts yield null if a type makes some other class, which a matching name would not reveal.
TEST(CreateUndoClassTest, TypesMakeTheirClasses)
{
    std::unique_ptr<Undo> order(UndoManager::createUndo(Undo::LayerOrder));
    EXPECT_TRUE(dynamic_cast<LayerOrderUndo*>(order.get()));
    std::unique_ptr<Undo> create(UndoManager::createUndo(Undo::CreateNode));
    EXPECT_TRUE(dynamic_cast<CreateNodeUndo*>(create.get()));
    std::unique_ptr<Undo> group(UndoManager::createUndo(Undo::Group));
    EXPECT_TRUE(dynamic_cast<UndoGroup*>(group.get()));
    std::unique_ptr<Undo> multi(UndoManager::createUndo(Undo::ParameterMulti));
    EXPECT_TRUE(dynamic_cast<ParameterUndoMulti*>(multi.get()));
}

TEST(CreateUndoClassTest, APlugInsRecordTypeReadsAsDamagedNotAsAnotherRecord)
{
    // The diagram editor's placement record and the key panels' track
    // record live in their plug-ins; the framework cannot make them, so an
    // envelope naming either type does not read at all.
    for (Undo::UndoType type : {Undo::BlockPlacement, Undo::TrackKeys}) {
        SCOPED_TRACE(int(type));
        EXPECT_EQ(UndoManager::createUndo(type), nullptr);
        // There is no fixture here, so each pass installs the factory before it reads and removes
        // it afterwards.
        Undo::installFactory(&UndoManager::createUndo);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << qint32(type) << QStringLiteral("Plug-in Record") << qint32(0) << quint32(0);
        }
        QDataStream in(bytes);
        Undo* read = nullptr;
        in >> read;
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
        // Null when the checks above hold. EXPECT lets the test go on after a failure, so this
        // frees a record that was made after all.
        delete read;
        Undo::installFactory(nullptr);
    }
}

// Types no record carries are damage: the factory makes nothing for them,
// and an envelope naming one does not read, whatever bytes follow.
class UnknownUndoTypeTest : public ::testing::TestWithParam<int>
{
};

TEST_P(UnknownUndoTypeTest, IsRefusedInsteadOfReadAsACreateRecord)
{
    EXPECT_EQ(UndoManager::createUndo(Undo::UndoType(GetParam())), nullptr);
    Undo::installFactory(&UndoManager::createUndo);
    // The body of a create-node record, which the type used to be read as.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        CreateNodeUndo body;
        out << qint32(GetParam());
        body.writeToStream(out);
    }
    QDataStream in(bytes);
    Undo* read = nullptr;
    in >> read;
    EXPECT_EQ(read, nullptr);
    // The status has to blame the type. Running out of bytes would give ReadPastEnd instead.
    EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
    delete read;
    Undo::installFactory(nullptr);
}

// 11 and 12 lie between types that do exist, so a bare upper limit would let them through. -7
// arrives as a negative number because the type field is signed.
INSTANTIATE_TEST_SUITE_P(Types, UnknownUndoTypeTest, ::testing::Values(11, 12, 16, 99, -7));

// The record counts 32 plus the four characters of its name.
TEST(UndoRecordTest, BaseMemoryCountsTheName)
{
    QStringList trace;
    TraceUndo record(QStringLiteral("abcd"), &trace);
    EXPECT_EQ(record.memoryUsage(), 36);
    EXPECT_FALSE(record.isEmpty());
    record.setName(QStringLiteral("x"));
    record.setType(Undo::Port);
    EXPECT_EQ(record.name(), QStringLiteral("x"));
    EXPECT_EQ(record.type(), Undo::Port);
}

// ---- streams ----

class UndoStreamTest : public UndoStackTest
{
};

// The bytes are the index, the record count, and then a type, name and body for each record. A
// group's body is a member count followed by the same form for its members, so records can nest.
TEST_F(UndoStreamTest, StackOfTwoWritesIndexCountAndEnvelopes)
{
    auto* first = new CreateNodeUndo;
    first->setName(QStringLiteral("first"));
    auto* group = new UndoGroup(QStringLiteral("Paste"));
    group->addToGroup(new LayerUndo);
    stack.push(first);
    stack.push(group);
    stack.undo();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << &stack;
    }
    QDataStream in(bytes);
    qint32 index = 0, count = 0, type = 0;
    QString name;
    in >> index >> count >> type >> name;
    EXPECT_EQ(index, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(name, QStringLiteral("first"));
    // An empty creation record's body: no node, null data, no selection,
    // the with-layer flag and no channels.
    GraphAddress node;
    QByteArray data;
    // These two and the flag below start at values the stream does not hold, so a read that leaves
    // one untouched fails its check.
    qint32 selected = -1, channels = -1;
    bool withLayer = true;
    in >> node >> data >> selected >> withLayer >> channels;
    EXPECT_TRUE(node.isEmpty());
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(selected, 0);
    EXPECT_FALSE(withLayer);
    EXPECT_EQ(channels, 0);
    in >> type >> name;
    EXPECT_EQ(type, 13);
    EXPECT_EQ(name, QStringLiteral("Paste"));
    qint32 members = 0;
    in >> members >> type >> name;
    EXPECT_EQ(members, 1);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(name, QStringLiteral("Layer Undo"));
    // An empty layer record: two empty addresses and two empty lists.
    GraphAddress source, target;
    quint32 nodes = 1, renderNodes = 1;
    in >> source >> target >> nodes >> renderNodes;
    EXPECT_TRUE(source.isEmpty() && target.isEmpty());
    EXPECT_EQ(nodes, 0u);
    EXPECT_EQ(renderNodes, 0u);
    // All bytes are accounted for by now, so a field appended to the last body would fail here.
    EXPECT_TRUE(in.atEnd());

    // A second stream over the same bytes starts from the front again. Reading makes a new stack,
    // which the caller owns.
    QDataStream back(bytes);
    UndoStack* read = nullptr;
    back >> read;
    std::unique_ptr<UndoStack> owned(read);
    ASSERT_TRUE(read);
    EXPECT_EQ(back.status(), QDataStream::Ok);
    EXPECT_EQ(read->size(), 2);
    EXPECT_EQ(read->index(), 1);
    EXPECT_EQ(read->undoAtIndex(0)->name(), QStringLiteral("first"));
    auto* readGroup = dynamic_cast<UndoGroup*>(read->undoAtIndex(1));
    ASSERT_TRUE(readGroup);
    ASSERT_EQ(readGroup->count(), 1);
    EXPECT_TRUE(dynamic_cast<LayerUndo*>(readGroup->at(0)));
}

TEST_F(UndoStreamTest, ReaderClampsAnIndexBeyondItsRecords)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The index claims 9 applied records but only one follows, so the reader lowers it to 1.
        // The stream holds no maximum, and the new stack takes the fallback of 10.
        out << qint32(9) << qint32(1);
        CreateBoltUndo bolt;
        // Writing through an Undo pointer puts the type ahead of the body, which the reader needs
        // to choose a class.
        out << static_cast<Undo*>(&bolt);
    }
    QDataStream in(bytes);
    UndoStack* read = nullptr;
    in >> read;
    std::unique_ptr<UndoStack> owned(read);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 1);
    EXPECT_EQ(read->index(), 1);
    EXPECT_EQ(read->maxSize(), 10);
}

TEST_F(UndoStreamTest, DamagedRecordListLeavesNothingAndTheError)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(2) << qint32(3);
        DeleteBoltUndo bolt;
        out << static_cast<Undo*>(&bolt);
        // The second record is a group that promises 100000 members with no bytes behind them. The
        // failure costs the whole list, even the bolt record before it. A stack still comes back,
        // so the caller has to check the stream status to tell damage from an empty history, and
        // has to free the stack either way.
        out << qint32(13) << QStringLiteral("G") << qint32(100000);
    }
    QDataStream in(bytes);
    UndoStack* read = nullptr;
    in >> read;
    std::unique_ptr<UndoStack> owned(read);
    EXPECT_NE(in.status(), QDataStream::Ok);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 0);
    EXPECT_EQ(read->index(), 0);
}

TEST_F(UndoStreamTest, DeeplyNestedGroupsStopReading)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Each pass writes the head of a group with one member, and the next head is read as that
        // member, which nests groups 5000 deep. The reader has to give up with null and an error
        // instead of exhausting the call stack.
        for (int i = 0; i < 5000; ++i)
            out << qint32(13) << QString() << qint32(1);
    }
    QDataStream in(bytes);
    Undo* record = nullptr;
    in >> record;
    EXPECT_EQ(record, nullptr);
    EXPECT_NE(in.status(), QDataStream::Ok);
}

TEST_F(UndoStreamTest, ParameterRecordsRoundTrip)
{
    // Has to outlive the last undo below, because it sets the current project through which the
    // node's address resolves.
    SceneProject fixture;
    DrawNode* node = fixture.addDrawNode();
    node->addParameter(new DoubleParameter(20, QVariant(1.0), 0));
    node->addParameter(new DoubleParameter(21, QVariant(2.0), 0));
    // The constructor takes the values before an edit and endCapture() those after it, so the edit
    // must fall between them. Here 21 goes from 2.0 to 5.0 within record, and 20 from 1.0 to 7.0
    // within multi.
    ParameterUndo record(node);
    node->setParameterValue(21, 5.0);
    record.endCapture();
    ParameterUndoMulti multi(QList<Node*>{node});
    node->setParameterValue(20, 7.0);
    multi.endCapture();

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Undo*>(&record) << static_cast<Undo*>(&multi);
    }
    QDataStream in(bytes);
    Undo* a = nullptr;
    Undo* b = nullptr;
    in >> a >> b;
    std::unique_ptr<Undo> ownedA(a), ownedB(b);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    auto* readOne = dynamic_cast<ParameterUndo*>(a);
    auto* readMulti = dynamic_cast<ParameterUndoMulti*>(b);
    ASSERT_TRUE(readOne && readMulti);
    EXPECT_EQ(readOne->address(), record.address());
    EXPECT_EQ(readOne->before(), record.before());
    EXPECT_EQ(readOne->after(), record.after());
    EXPECT_EQ(readOne->memoryUsage(), record.memoryUsage());
    EXPECT_EQ(readMulti->addresses(), multi.addresses());
    EXPECT_EQ(readMulti->before(), multi.before());
    EXPECT_EQ(readMulti->after(), multi.after());
    EXPECT_EQ(readMulti->memoryUsage(), multi.memoryUsage());

    // The read record still acts on the node.
    readOne->undo();
    // The node is found through the address that was read, and parameter 21 returns from 5.0 to
    // 2.0.
    EXPECT_EQ(node->parameterValue(21).toDouble(), 2.0);
}

TEST_F(UndoStreamTest, TruncatedEnvelopesFreeWhatTheyMade)
{
    ParameterUndoMulti multi;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Undo*>(&multi);
    }
    // Tries each length from no bytes to all but the last, so the cut falls at every position in
    // the envelope. The caller gets null and has nothing to delete, so the reader must free
    // whatever it had built.
    for (int cut = 0; cut < bytes.size(); ++cut) {
        QDataStream in(bytes.left(cut));
        Undo* record = nullptr;
        in >> record;
        EXPECT_EQ(record, nullptr) << cut;
        EXPECT_NE(in.status(), QDataStream::Ok) << cut;
    }
}

} // namespace undo_stack_test
} // namespace krel::test
