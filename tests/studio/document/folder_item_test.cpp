// Folders: unique names, sorted insertion with its events, removal and
// deletion, moves between folders, queries and the folder record.

#include "event_log.h"

#include "studio/document/folder_item.h"
#include "studio/document/value_items.h"
#include "studio/parameters/event_code.h"
#include "studio/widgets/palette_item.h"

#include <gtest/gtest.h>

#include <QDataStream>

#include <random>

namespace krel::test {
namespace folder_item_test {

// Returns a bare heap item. The tests delete one themselves only after removeChild has taken it
// out; an item still in a folder is left to that folder.
ColorItem* swatch(const QString& name)
{
    return new ColorItem(Color(), name);
}

// Names in child order, as stored, without checking the rows.
QStringList storedNames(const FolderItem& folder)
{
    QStringList list;
    for (LibraryItem* child : folder.children())
        list << child->name();
    return list;
}

// Reads the names and at the same time checks each child's row and parent. The checks are EXPECTs,
// so a wrong row is reported and the list still comes back. Use storedNames for a folder whose
// rows may have gaps.
QStringList names(const FolderItem& folder)
{
    QStringList list;
    for (int i = 0; i < folder.size(); ++i) {
        EXPECT_EQ(folder.childAtIndex(i)->index(), i);
        EXPECT_EQ(folder.childAtIndex(i)->parent(), &folder);
        list << folder.childAtIndex(i)->name();
    }
    return list;
}

TEST(FolderItem, NewFolderDefaults)
{
    FolderItem folder;
    EXPECT_EQ(folder.name(), QStringLiteral("folder"));
    EXPECT_EQ(folder.type(), FolderItem::TypeId);
    EXPECT_EQ(folder.typeName(), QStringLiteral("Folder"));
    EXPECT_TRUE(folder.isFolder());
    EXPECT_TRUE(folder.isFolded());
    EXPECT_EQ(folder.sortType(), FolderItem::SortByName);
    // Order 1 lists names from a to z in this class and 0 from z to a. Qt's own enum has
    // AscendingOrder as 0, so its constant names would read the wrong way round here.
    EXPECT_EQ(int(folder.sortOrder()), 1);
    // The folder counts itself, so an empty one has a family of 1.
    EXPECT_EQ(folder.familySize(), 1);
    // Rows outside the children give null on either side, so callers can probe without checking
    // the size first.
    EXPECT_EQ(folder.childAtIndex(-1), nullptr);
    EXPECT_EQ(folder.childAtIndex(0), nullptr);
}

TEST(FolderItem, NamesAreMadeUniqueIgnoringCase)
{
    FolderItem folder;
    folder.addChild(swatch(QStringLiteral("Star")));
    folder.addChild(swatch(QStringLiteral("Star")));
    folder.addChild(swatch(QStringLiteral("star")));
    // The first "Star" is free. The second finds it taken and gets (1). "star" clashes with "Star"
    // when case is ignored and (1) is taken too, so it becomes "star(2)", keeping the case it was
    // given.
    EXPECT_EQ(names(folder), (QStringList{"Star", "Star(1)", "star(2)"}));
    // makeNameUnique only works out the name: nothing is added, and a free name such as "Moon"
    // comes back unchanged.
    EXPECT_EQ(folder.makeNameUnique(QStringLiteral("STAR")), QStringLiteral("STAR(3)"));
    EXPECT_EQ(folder.makeNameUnique(QStringLiteral("Moon")), QStringLiteral("Moon"));
    // Empty names stay empty, even twice.
    folder.addChild(swatch(QString()));
    folder.addChild(swatch(QString()));
    // An empty name sorts before the others, so the two unnamed children are at rows 0 and 1.
    EXPECT_EQ(folder.childAtIndex(0)->name(), QString());
    EXPECT_EQ(folder.childAtIndex(1)->name(), QString());
}

TEST(FolderItem, SortedInsertionAnnouncesTheRowAndReindexes)
{
    FolderItem folder;
    folder.addChild(swatch(QStringLiteral("b")));
    folder.addChild(swatch(QStringLiteral("d")));
    EventLog log;
    folder.addEventListener(&log, "test");
    LibraryItem* c = swatch(QStringLiteral("c"));
    // Reads the child's row inside the callback. After addChild returns the row is 1 in any case,
    // so only a reading taken during the event shows that it was set before the announcement.
    struct RowAtAnnouncement : IEventListener {
        int row = -1;
        void receiveEvent(int code, void*, void*, void* b) override
        {
            if (code == ChildWillBeAdded)
                row = static_cast<LibraryItem*>(b)->index();
        }
    } announced;
    folder.addEventListener(&announced, "row");
    folder.addChild(c);
    // "c" belongs between "b" and "d", so row 1 must already be known when ChildWillBeAdded
    // arrives.
    EXPECT_EQ(announced.row, 1);
    // One insertion sends the announcement, then the addition, then a single Modified. The first
    // of them carries the folder in a and the child in b.
    EXPECT_EQ(log.codes(), (QVector<int>{ChildWillBeAdded, ChildAdded, Modified}));
    EXPECT_EQ(log.events[0].a, &folder);
    EXPECT_EQ(log.events[0].b, c);
    EXPECT_EQ(names(folder), (QStringList{"b", "c", "d"}));
    EXPECT_EQ(folder.childAtIndex(2)->index(), 2);
    EXPECT_EQ(c->parentId(), folder.uniqueId());
    EXPECT_EQ(folder.description(), QStringLiteral("3 items"));

    // Adding a present child changes nothing and sends nothing.
    log.clear();
    EXPECT_FALSE(folder.addChild(c));
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(FolderItem, DescendingOrderTypeOrderAndInsertionOrder)
{
    FolderItem down;
    // Order 0 is set before any child exists, so each insertion has to find its own place from z
    // to a.
    down.setSorting(FolderItem::SortByName, Qt::SortOrder(0));
    for (const char* n : {"b", "d", "c"})
        down.addChild(swatch(QString::fromLatin1(n)));
    EXPECT_EQ(names(down), (QStringList{"d", "c", "b"}));

    FolderItem none;
    // Without sorting a new child goes to the end, whatever the order value says.
    none.setSorting(FolderItem::SortNone, Qt::SortOrder(1));
    for (const char* n : {"b", "d", "c"})
        none.addChild(swatch(QString::fromLatin1(n)));
    EXPECT_EQ(names(none), (QStringList{"b", "d", "c"}));

    FolderItem byType;
    byType.addChild(swatch(QStringLiteral("z")));
    byType.addChild(new FolderItem(QStringLiteral("a"), FolderItem::TypeId));
    byType.addChild(new GradientItem(Gradient(), QStringLiteral("m")));
    EventLog log;
    byType.addEventListener(&log, "test");
    byType.setSorting(FolderItem::SortByType, Qt::SortOrder(1));
    // By name these would be a, m, z. The colour z coming first, then the folder and the gradient,
    // shows that the type decides.
    EXPECT_EQ(names(byType), (QStringList{"z", "a", "m"}));
    // Sorting again reports one SortingChanged and no removal or insertion events, although the
    // children change rows.
    EXPECT_EQ(log.codes(), QVector<int>{SortingChanged});
    // The same settings again send nothing; switching to insertion order
    // keeps the order.
    byType.setSorting(FolderItem::SortByType, Qt::SortOrder(1));
    byType.setSorting(FolderItem::SortNone, Qt::SortOrder(1));
    // The log was not cleared, so the 2 are the first change to SortByType and the later change to
    // SortNone; the repeated call in between adds none.
    EXPECT_EQ(log.count(SortingChanged), 2);
    EXPECT_EQ(names(byType), (QStringList{"z", "a", "m"}));
}

TEST(FolderItem, RemoveDeleteAndUpdate)
{
    FolderItem folder;
    LibraryItem* a = swatch(QStringLiteral("a"));
    LibraryItem* b = swatch(QStringLiteral("b"));
    folder.addChildren({a, b});
    EventLog log;
    folder.addEventListener(&log, "test");

    folder.removeChild(a);
    // A removal mirrors an insertion: the announcement, the removal, then one Modified.
    EXPECT_EQ(log.codes(), (QVector<int>{ChildWillBeRemoved, ChildRemoved, Modified}));
    EXPECT_EQ(a->parent(), nullptr);
    // A removed child is reset to row 0 with no parent, and b moves up from row 1 to row 0. Both
    // now say 0, so an index means something only together with a parent.
    EXPECT_EQ(a->index(), 0);
    EXPECT_EQ(b->index(), 0);
    EXPECT_EQ(folder.description(), QStringLiteral("1 items"));
    // removeChild hands the item back to the caller, who must delete it.
    delete a;

    // A renamed child moves where its name belongs.
    LibraryItem* c = swatch(QStringLiteral("c"));
    folder.addChild(c);
    log.clear();
    // The name is set on the item, not through the folder, yet the folder re-sorts: b, c becomes
    // c, z.
    static_cast<ColorItem*>(b)->setName(QStringLiteral("z"));
    EXPECT_EQ(names(folder), (QStringList{"c", "z"}));

    log.clear();
    folder.updateChild(c);
    // updateChild takes the child out and puts it back, but the whole trip ends in one Modified
    // rather than one for each half.
    EXPECT_EQ(log.codes(), (QVector<int>{ChildWillBeRemoved, ChildRemoved, ChildWillBeAdded, ChildAdded, Modified}));

    folder.removeChild(b);
    delete b;
    folder.removeChild(c);
    delete c;
    EXPECT_EQ(folder.description(), QStringLiteral("Empty"));
}

TEST(FolderItem, ReadOnlyChildrenAreNeitherRemovedNorDestroyed)
{
    LogCapture messages;
    FolderItem folder;
    LibraryItem* locked = swatch(QStringLiteral("locked"));
    folder.addChild(locked);
    // Set after the insertion, since the flag concerns leaving a folder: both removeChild and
    // deleteChild must refuse and leave the size at 1.
    locked->setIsReadOnly(true);
    folder.removeChild(locked);
    EXPECT_EQ(folder.size(), 1);
    folder.deleteChild(locked);
    EXPECT_EQ(folder.size(), 1);
    // Reading the name after deleteChild checks that the object itself was kept, not just its row.
    EXPECT_EQ(locked->name(), QStringLiteral("locked"));
    EXPECT_TRUE(messages.containsPart(QStringLiteral("read-only")));

    // An item of another folder is not destroyed through this one.
    FolderItem other;
    LibraryItem* stranger = swatch(QStringLiteral("s"));
    other.addChild(stranger);
    // deleteChild accepts only the folder's own children. The stranger stays in the other folder
    // and the refusal is logged.
    folder.deleteChild(stranger);
    EXPECT_EQ(other.size(), 1);
    EXPECT_TRUE(messages.containsPart(QStringLiteral("Folder does not contain it to delete: ")));
}

TEST(FolderItem, MovesTakeTheItemFromItsFolderButNeverMakeTwoHolders)
{
    FolderItem first, second;
    LibraryItem* item = swatch(QStringLiteral("i"));
    first.addChild(item);
    EventLog log;
    first.addEventListener(&log, "test");
    // The caller does not remove the item first: addChild takes it out of its old folder, whose
    // listener therefore sees one ChildRemoved.
    EXPECT_TRUE(second.addChild(item));
    EXPECT_EQ(first.size(), 0);
    EXPECT_EQ(second.size(), 1);
    EXPECT_EQ(item->parent(), &second);
    EXPECT_EQ(log.count(ChildRemoved), 1);

    // A read-only item cannot leave its folder, so no folder takes it.
    item->setIsReadOnly(true);
    // The target gives up when the old folder will not release the item. Adding it anyway would
    // leave one item with two holders.
    EXPECT_FALSE(first.addChild(item));
    EXPECT_EQ(first.size(), 0);
    EXPECT_EQ(second.size(), 1);
    item->setIsReadOnly(false);
}

TEST(FolderItem, FolderNeverBecomesItsOwnAncestor)
{
    FolderItem root;
    auto* outer = new FolderItem(QStringLiteral("outer"), FolderItem::TypeId);
    auto* inner = new FolderItem(QStringLiteral("inner"), FolderItem::TypeId);
    root.addChild(outer);
    outer->addChild(inner);
    // outer already holds inner, so this would close a loop and any walk up the parents or down
    // the children would have no end. Adding a folder to itself is the shortest such loop.
    EXPECT_FALSE(inner->addChild(outer));
    EXPECT_FALSE(outer->addChild(outer));
    EXPECT_EQ(outer->parent(), &root);
    EXPECT_EQ(inner->parent(), outer);
    // root, outer and inner make 3, so the refused calls left the tree as it was.
    EXPECT_EQ(root.familySize(), 3);
}

TEST(FolderItem, FamilyQueriesStopAtPalettesButGatherDoesNot)
{
    FolderItem root;
    auto* sub = new FolderItem(QStringLiteral("sub"), FolderItem::TypeId);
    auto* palette = new PaletteItem();
    LibraryItem* deep = swatch(QStringLiteral("deep"));
    LibraryItem* inPalette = swatch(QStringLiteral("p"));
    root.addChild(sub);
    sub->addChild(deep);
    root.addChild(palette);
    palette->addChild(inPalette);

    // Counted are root, sub, deep and palette. The palette is itself a member of the family, but
    // its swatch is not.
    EXPECT_EQ(root.familySize(), 4);
    EXPECT_TRUE(root.familyContains(deep));
    EXPECT_FALSE(root.familyContains(inPalette));
    EXPECT_EQ(root.findById(deep->uniqueId()), deep);
    EXPECT_EQ(root.findById(inPalette->uniqueId()), nullptr);
    // findById looks below the folder only, so the folder's own id is not found.
    EXPECT_EQ(root.findById(root.uniqueId()), nullptr);
    EXPECT_TRUE(root.containsType(PaletteItem::TypeId));
    // containsType looks at direct children: the palette is one, while the colour "deep" lies one
    // level down in sub and does not count.
    EXPECT_FALSE(root.containsType(ColorItem::TypeId));

    QList<LibraryItem*> all;
    root.gatherAncestors(&all);
    // Despite its name this collects the folder itself, first, and then what lies below it, going
    // into palettes as well: root, sub, deep, palette and inPalette.
    EXPECT_EQ(all.size(), 5);
    EXPECT_EQ(all.first(), &root);
    EXPECT_TRUE(all.contains(inPalette));
    QList<LibraryItem*> folders;
    // The filter picks what is listed, not where the walk goes. A palette counts as a folder,
    // which makes 3 with root and sub.
    root.gatherAncestors(&folders, [](LibraryItem* i) { return i->isFolder(); });
    EXPECT_EQ(folders.size(), 3);
    EXPECT_EQ(folders.first(), &root);
    EXPECT_TRUE(folders.contains(sub) && folders.contains(palette));
}

TEST(FolderItem, ChildEventsClimbToTheRoot)
{
    FolderItem root;
    auto* sub = new FolderItem(QStringLiteral("sub"), FolderItem::TypeId);
    root.addChild(sub);
    EventLog log;
    root.addEventListener(&log, "test");
    auto* colour = new ColorItem(Color(), QStringLiteral("c"));
    sub->addChild(colour);
    // The colour joins sub, not root, so root reports it as a DescendantAdded, together with one
    // Modified of its own.
    EXPECT_EQ(log.count(DescendantAdded), 1);
    EXPECT_EQ(log.count(Modified), 1);
    log.clear();
    colour->setColor(Color(1, 0, 0, 0, 1));
    // The sub-folder reports 124 and 123 for its child; the root passes
    // the updates on.
    EXPECT_TRUE(log.codes().contains(ChildUpdated));
    EXPECT_TRUE(log.codes().contains(ItemUpdated));
    log.clear();
    sub->removeChild(colour);
    EXPECT_EQ(log.count(DescendantRemoved), 1);
    delete colour;
}

TEST(FolderItem, FoldingSendsOnlyOnChange)
{
    FolderItem folder;
    EventLog log;
    folder.addEventListener(&log, "test");
    folder.fold();
    folder.unfold();
    folder.unfold();
    folder.toggleFold();
    folder.toggleFold();
    // A new folder starts folded, so fold() sends nothing. The first unfold() sends Unfolded, the
    // second nothing, and the two toggles send Folded and Unfolded.
    EXPECT_EQ(log.codes(), (QVector<int>{Unfolded, Folded, Unfolded}));
}

// Gives the record as a QDataStream writes it by default. The tests that patch single bytes rely
// on its big-endian integers.
QByteArray write(LibraryItem* item)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << item;
    return bytes;
}

TEST(FolderItem, RecordWritesSaveableChildrenAndKeepsStoredOrder)
{
    FolderItem folder(QStringLiteral("F"), FolderItem::TypeId);
    folder.addChild(swatch(QStringLiteral("a")));
    folder.addChild(swatch(QStringLiteral("b")));
    folder.addChild(swatch(QStringLiteral("c")));
    // Marks "b" while it is at row 1; the new sorting below leaves it in the middle, so the record
    // skips a row between c and a.
    folder.childAtIndex(1)->setIsSaveable(false);
    folder.setSorting(FolderItem::SortByName, Qt::SortOrder(0)); // c, b, a
    folder.unfold();
    const QByteArray bytes = write(&folder);

    QDataStream in(bytes);
    LibraryItem* read = nullptr;
    in >> read;
    ASSERT_TRUE(read);
    std::unique_ptr<LibraryItem> owner(read);
    auto* back = static_cast<FolderItem*>(read);
    // Uses storedNames because names() would fail here: a keeps row 2 although it is now the
    // second child.
    EXPECT_EQ(storedNames(*back), (QStringList{"c", "a"}));
    EXPECT_EQ(back->sortType(), FolderItem::SortByName);
    EXPECT_EQ(int(back->sortOrder()), 0);
    EXPECT_FALSE(back->isFolded());
    // Row indexes are those of the records (a was at row 2).
    EXPECT_EQ(back->childAtIndex(1)->index(), 2);
    EXPECT_EQ(back->childAtIndex(0)->parentId(), back->uniqueId());

    // A record whose stored order disagrees with its sorting keeps the order.
    FolderItem unsorted(QStringLiteral("U"), FolderItem::TypeId);
    unsorted.setSorting(FolderItem::SortNone, Qt::SortOrder(1));
    unsorted.addChild(swatch(QStringLiteral("z")));
    unsorted.addChild(swatch(QStringLiteral("a")));
    // The record ends in 9 bytes: int32 sort type, int32 order and one byte for folded. The sort
    // type fills size - 9 to size - 6 with its low byte last, so changing the byte at size - 6 is
    // enough to turn the type into 0, which is SortByName.
    QByteArray raw = write(&unsorted);
    // Flip the stored sort type to by-name (the int32 before order and folded).
    raw[raw.size() - 6] = 0;
    QDataStream in2(raw);
    LibraryItem* second = nullptr;
    in2 >> second;
    ASSERT_TRUE(second);
    std::unique_ptr<LibraryItem> owner2(second);
    EXPECT_EQ(static_cast<FolderItem*>(second)->sortType(), FolderItem::SortByName);
    // By name this would be a, z. Reading must trust the stored order and not sort again.
    EXPECT_EQ(storedNames(*static_cast<FolderItem*>(second)), (QStringList{"z", "a"}));
}

TEST(FolderItem, HugeChildCountAllocatesNothingAndFails)
{
    FolderItem folder(QStringLiteral("F"), FolderItem::TypeId);
    QByteArray bytes = write(&folder);
    // n is the int32 before sortType, sortOrder and folded.
    const int at = bytes.size() - 9 - 4;
    // The four bytes spell 0x7fffffff, the largest int32, while only the 9 closing bytes follow.
    // The reader has to notice that the data runs out, return null and leave an error in the
    // stream.
    bytes[at] = char(0x7f);
    bytes[at + 1] = char(0xff);
    bytes[at + 2] = char(0xff);
    bytes[at + 3] = char(0xff);
    QDataStream in(bytes);
    LibraryItem* read = nullptr;
    in >> read;
    EXPECT_EQ(read, nullptr);
    EXPECT_NE(in.status(), QDataStream::Ok);
}

TEST(FolderItem, MemoryUsageAddsChildren)
{
    FolderItem folder(QStringLiteral("F"), FolderItem::TypeId);
    const qint64 empty = folder.memoryUsage();
    auto* c = swatch(QStringLiteral("c"));
    folder.addChild(c);
    // "1 items" has 7 characters of 2 bytes each, so 14 bytes come on top of the child. The sum
    // works only because a fresh folder counts no description text.
    const qint64 withChild = folder.memoryUsage();
    // The child, and the description that now reads "1 items".
    EXPECT_EQ(withChild - empty, c->memoryUsage() + 2 * 7);
}

// Whether any child has the name, compared with every child as the rule
// says (ignoring case): what the folder's own answer must agree with.
bool scannedNameExists(const FolderItem& folder, const QString& name)
{
    for (const LibraryItem* child : folder.children())
        if (QString::compare(child->name(), name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Random adds (same names in other cases, accented letters, names that
// collide and take a number), renames, removals, moves to another folder
// and a folder read back from its record: after every step the folder's
// answer for every name ever used agrees with a scan of its children,
// names stay unique and every row is the child's position.
TEST(FolderItem, NameChecksAndRowsFollowEveryChangeOfTheChildren)
{
    // Holds pairs that differ only in case, within and beyond ASCII, and names that already look
    // numbered: a second "Scene" would like to become "Scene(1)", which "SCENE(1)" may already
    // occupy.
    const QStringList pool{"a", "A", "b", "Scene", "scene", "SCENE(1)", "\u00c4rger", "\u00e4rger", "\u03a3", "\u03c3",
                           "x(2)", "X"};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // The same seed gives the same sequence of numbers, so the seed and step printed on
        // failure are enough to repeat it.
        std::mt19937 random(seed);
        // Gives 0 to n - 1. n must not be 0, hence the checks on kids before a child is picked.
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        auto folder = std::make_unique<FolderItem>(QStringLiteral("F"), FolderItem::TypeId);
        FolderItem other(QStringLiteral("O"), FolderItem::TypeId);
        folder->setSorting(pick(2) ? FolderItem::SortByName : FolderItem::SortNone, Qt::SortOrder(pick(2)));
        // Only grows, so names that no child has any more are still asked for; this catches an
        // answer that outlives a rename or a removal.
        QStringList asked = pool;
        for (int step = 0; step < 60; ++step) {
            const int kids = folder->size();
            // Cases 0 and 1 both add, so an addition is twice as likely as each other step and the
            // folder tends to fill up.
            switch (pick(6)) {
            case 0:
            case 1: folder->addChild(swatch(pool.at(pick(pool.size())))); break;
            case 2:
                if (kids)
                    folder->childAtIndex(pick(kids))->setName(pool.at(pick(pool.size())));
                break;
            case 3:
                if (kids)
                    folder->deleteChild(folder->childAtIndex(pick(kids)));
                break;
            // addChild does the whole move. With no children left, one comes back from the other
            // folder instead, possibly under a number it took there.
            case 4:
                if (kids)
                    other.addChild(folder->childAtIndex(pick(kids)));
                else if (other.size())
                    folder->addChild(other.childAtIndex(0));
                break;
            case 5: {
                // The folder read back from its record (rows with a gap where
                // an unsaved child was), then changed again.
                if (kids > 1)
                    folder->childAtIndex(pick(kids - 1))->setIsSaveable(false);
                const QByteArray bytes = write(folder.get());
                QDataStream in(bytes);
                LibraryItem* read = nullptr;
                in >> read;
                ASSERT_TRUE(read);
                // Destroys the old folder, including the child that was not saved, and goes on
                // with the copy.
                folder.reset(static_cast<FolderItem*>(read));
                // Adding a child must close the gaps in the rows that were read, for example 0, 2
                // to 0, 1, 2. Without this step the row check below would fail after a skipped
                // child.
                folder->addChild(swatch(pool.at(pick(pool.size()))));
                break;
            }
            }
            for (const LibraryItem* child : folder->children())
                if (!asked.contains(child->name()))
                    asked << child->name();
            // Compares both answers in both directions: a name wrongly reported as free fails just
            // like one wrongly reported as taken.
            for (const QString& name : qAsConst(asked))
                ASSERT_EQ(folder->nameExists(name), scannedNameExists(*folder, name))
                    << "seed " << seed << " step " << step << " name " << name.toStdString();
            // Compares each pair once. Two empty names would be allowed in a folder and fail here,
            // so the pool must not contain one.
            for (int i = 0; i < folder->size(); ++i) {
                for (int j = i + 1; j < folder->size(); ++j)
                    ASSERT_NE(QString::compare(folder->childAtIndex(i)->name(), folder->childAtIndex(j)->name(),
                                               Qt::CaseInsensitive),
                              0)
                        << "seed " << seed << " step " << step;
                ASSERT_EQ(folder->childAtIndex(i)->index(), i) << "seed " << seed << " step " << step;
            }
        }
    }
}

} // namespace folder_item_test
} // namespace krel::test
