// The library: its table and events, presets, library files, the library
// record, edit routing and the drag payload.

#include "event_log.h"

#include "studio/core/core.h"
#include "studio/core/notifier.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/value_items.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/event_code.h"
#include "studio/plugins/plugin_factory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <memory>

namespace krel::test {
namespace library_test {

// The folder lies below the application's data path and is shared by the tests of the process, so
// whatever one test leaves there would be loaded by the next library that calls init.
QString presetsDir()
{
    return core::appDataPath() + QStringLiteral("/presets");
}

// A file that cannot be opened gives an empty array, just like an empty file; callers that need
// the difference have to check for existence themselves.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file took all bytes. The file is closed on return, so the contents can be read
// straight away.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each test starts without a presets folder.
class LibraryTest : public ::testing::Test
{
protected:
    // Clearing before the test removes what an interrupted run left behind. Clearing after it is
    // needed as well, because a library may write its presets back on destruction, and the
    // libraries of the test body are gone by the time TearDown runs.
    void SetUp() override { QDir(presetsDir()).removeRecursively(); }
    void TearDown() override { QDir(presetsDir()).removeRecursively(); }
};

// Looks at direct children only and returns the first folder with exactly this name, or null. The
// isFolder check is what makes the static_cast valid. The folder passed in must not be null, so
// tests assert each result before going one level deeper.
FolderItem* childFolder(FolderItem* folder, const QString& name)
{
    for (LibraryItem* item : folder->children()) {
        if (item->name() == name && item->isFolder())
            return static_cast<FolderItem*>(item);
    }
    return nullptr;
}

TEST_F(LibraryTest, NewLibraryHoldsOnlyItsRoot)
{
    Library library(nullptr);
    // The size counts entries of the table, and the root is one of them, so an empty library has
    // size 1.
    EXPECT_EQ(library.size(), 1);
    ASSERT_TRUE(library.rootFolder());
    EXPECT_EQ(library.rootFolder()->name(), QStringLiteral("Root"));
    EXPECT_EQ(library.rootFolder()->size(), 0);
    EXPECT_EQ(library.findItemById(QUuid()), nullptr);
    EXPECT_EQ(library.findItemById(library.rootFolder()->uniqueId()), library.rootFolder());
    EXPECT_EQ(Library::rasterById(QUuid::createUuid()), nullptr);
}

TEST_F(LibraryTest, WithoutPresetFolderThereAreNoPresetsAndNothingIsWritten)
{
    LogCapture messages;
    {
        // The inner block ends the library before the last check, because presets are written back
        // on destruction. A folder created at that point would be missed by a check made while the
        // library was alive.
        Library library(nullptr);
        library.init();
        EXPECT_EQ(library.rootFolder()->size(), 0);
        EXPECT_TRUE(messages.contains(QStringLiteral("Could not load preset directory")));
    }
    EXPECT_FALSE(QFileInfo::exists(presetsDir()));
}

TEST_F(LibraryTest, EmptyPresetFolderGivesTheDefaultPalettesAndGradients)
{
    ASSERT_TRUE(QDir().mkpath(presetsDir()));
    {
        LogCapture messages;
        Library library(nullptr);
        // Loading presets is not an edit: the time of modification must be the same after init as
        // before it.
        const QDateTime before = library.lastModified();
        library.init();
        EXPECT_EQ(library.lastModified(), before);
        EXPECT_TRUE(messages.contains(QStringLiteral("could not load default palette")));

        FolderItem* presets = childFolder(library.rootFolder(), QStringLiteral("Presets"));
        ASSERT_TRUE(presets);
        // The Presets folder has a null id, and yet a search for the null id must still find
        // nothing. Being unsaveable is what goes with its absence from the library record, checked
        // in RecordRoundTripKeepsIdsAndLeavesPresetsOut.
        EXPECT_TRUE(presets->uniqueId().isNull());
        EXPECT_TRUE(presets->isReadOnly());
        EXPECT_FALSE(presets->isSaveable());
        EXPECT_EQ(library.findItemById(QUuid()), nullptr);

        FolderItem* colors = childFolder(presets, QStringLiteral("Colors"));
        ASSERT_TRUE(colors);
        FolderItem* basic = childFolder(colors, QStringLiteral("Basic"));
        FolderItem* pastels = childFolder(colors, QStringLiteral("Pastels"));
        FolderItem* bold = childFolder(colors, QStringLiteral("Bold"));
        ASSERT_TRUE(basic && pastels && bold);
        EXPECT_EQ(basic->size(), 11);
        EXPECT_EQ(pastels->size(), 33);
        EXPECT_EQ(bold->size(), 44);
        // Basic is sorted by name; Pastels keeps the order of creation.
        EXPECT_EQ(basic->childAtIndex(0)->name(), QStringLiteral("Black"));
        EXPECT_EQ(pastels->sortType(), FolderItem::SortNone);
        // Items in Pastels are named after their colour in the form QColor::name() gives,
        // lower-case and without alpha.
        const QRegularExpression hex(QStringLiteral("^#[0-9a-f]{6}$"));
        for (LibraryItem* item : pastels->children())
            EXPECT_TRUE(hex.match(item->name()).hasMatch()) << item->name().toStdString();
        // Hue 0 with saturation 0.8 and full value is red 255 with green and blue at 51, so the
        // name is #ff3333.
        EXPECT_EQ(pastels->childAtIndex(0)->name(), QColor::fromHsvF(0, 0.8, 1, 1).name());
        // The fourth entry of Bold still has hue 0, now at value 0.4: 0.4 * 255 = 102, which gives
        // #660000.
        EXPECT_EQ(bold->childAtIndex(3)->name(), QColor::fromHsvF(0, 1, 0.4, 1).name());
        // The search covers the whole library and returns the base type; the cast relies on Orange
        // being one of the built-in colours.
        auto* orange = static_cast<ColorItem*>(library.findItemByName(QStringLiteral("Orange")));
        ASSERT_TRUE(orange);
        EXPECT_EQ(QColor(orange->color()).rgb(), QColor(255, 144, 0).rgb());

        FolderItem* gradients = childFolder(presets, QStringLiteral("Gradients"));
        ASSERT_TRUE(gradients);
        QStringList gradientNames;
        for (LibraryItem* item : gradients->children())
            gradientNames << item->name();
        EXPECT_EQ(gradientNames, (QStringList{"Black & White", "Spectrum", "Sunset"}));
        auto* spectrum = static_cast<GradientItem*>(library.findItemByName(QStringLiteral("Spectrum")));
        ASSERT_TRUE(spectrum);
        EXPECT_EQ(spectrum->gradient().stops.size(), 12u);
        // Every preset is in the table.
        EXPECT_EQ(library.size(), 1 + 1 + 1 + 3 + 11 + 33 + 44 + 1 + 3);
    }
    // The first library writes the defaults back ...
    const QString file = presetsDir() + QStringLiteral("/defaults.brvlib");
    ASSERT_TRUE(QFileInfo::exists(file));
    // ... and the next one reads them instead of building them again.
    LogCapture messages;
    Library again(nullptr);
    again.init();
    EXPECT_FALSE(messages.contains(QStringLiteral("could not load default palette")));
    FolderItem* presets = childFolder(again.rootFolder(), QStringLiteral("Presets"));
    ASSERT_TRUE(presets);
    // The two children are Colors and Gradients. The second library must find the same tree in the
    // file, without a further copy of it.
    EXPECT_EQ(presets->size(), 2);
    EXPECT_EQ(childFolder(childFolder(presets, QStringLiteral("Colors")), QStringLiteral("Bold"))->size(), 44);
}

// Builds a library file by hand: version, number of items, then one record after the other. The
// version passed in goes into the file's header only; each record carries its own, so a test can
// age the file without touching the records.
QByteArray libraryFile(const QVersionNumber& version, const QList<LibraryItem*>& items)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << version << qint32(items.size());
    for (LibraryItem* item : items)
        out << item;
    return bytes;
}

TEST_F(LibraryTest, WrittenBackPresetsAreNotImportedTwice)
{
    ASSERT_TRUE(QDir().mkpath(presetsDir()));
    ColorItem shipped(Color(1, 0, 0, 0, 1), QStringLiteral("Shipped"));
    // The item is streamed into the file, so the library builds its own colour from it and the
    // local one stays independent.
    ASSERT_TRUE(writeAll(presetsDir() + "/a_palette.brvlib", libraryFile(QVersionNumber(1, 2, 25), {&shipped})));
    {
        Library library(nullptr);
        library.init();
        FolderItem* presets = childFolder(library.rootFolder(), QStringLiteral("Presets"));
        ASSERT_TRUE(presets);
        // With a preset file present the built-in palettes are not created, so this colour is the
        // only child of Presets.
        ASSERT_EQ(presets->size(), 1);
        // A change below Presets has them written back on destruction.
        static_cast<ColorItem*>(presets->childAtIndex(0))->setColor(Color(0, 1, 0, 0, 1));
        // markModified passes the change up to the library, which is what decides on writing the
        // presets back.
        presets->childAtIndex(0)->markModified();
    }
    ASSERT_TRUE(QFileInfo::exists(presetsDir() + "/defaults.brvlib"));
    Library next(nullptr);
    next.init();
    FolderItem* presets = childFolder(next.rootFolder(), QStringLiteral("Presets"));
    ASSERT_TRUE(presets);
    // Two files now lie in the folder, the shipped palette and the written-back defaults, and both
    // hold this colour. One child means that it was taken from one of them only.
    ASSERT_EQ(presets->size(), 1);
    // The edited colour from the written-back file wins.
    EXPECT_EQ(static_cast<ColorItem*>(presets->childAtIndex(0))->color().channels[1], 1.0);
}

TEST_F(LibraryTest, ExportWritesVersionCountAndRecords)
{
    QTemporaryDir dir;
    ColorItem a(Color(), QStringLiteral("a"));
    GradientItem b(Gradient(), QStringLiteral("b"));
    Library library(nullptr);
    const QString path = dir.filePath(QStringLiteral("two.brvlib"));
    // Neither item belongs to the library; exportItems writes the items it is given, in the order
    // of the list.
    ASSERT_TRUE(library.exportItems({&a, &b}, path));
    EXPECT_EQ(readAll(path), libraryFile(QVersionNumber(1, 2, 25), {&a, &b}));
}

// Importing one file twice must give two independent sets of items. Each import replaces the ids
// in the file with new ones, at the top level and inside folders, and the parent ids of the
// children have to follow, or they would name the folder from the file.
TEST_F(LibraryTest, ImportGivesFreshIdsEachTimeInsideFoldersToo)
{
    QTemporaryDir dir;
    FolderItem box(QStringLiteral("Box"), FolderItem::TypeId);
    auto* inside = new ColorItem(Color(), QStringLiteral("inside"));
    box.addChild(inside);
    ColorItem loose(Color(), QStringLiteral("loose"));
    // The ending is in capitals on purpose: it must be recognised whatever its case.
    const QString path = dir.filePath(QStringLiteral("items.BRVLIB"));
    ASSERT_TRUE(writeAll(path, libraryFile(QVersionNumber(1, 2, 25), {&box, &loose})));

    Library library(nullptr);
    EventLog log;
    library.addEventListener(&log, "test");
    EXPECT_TRUE(library.importItems(path, nullptr));
    EXPECT_TRUE(library.importItems(path, nullptr));
    FolderItem* root = library.rootFolder();
    // Each import adds the box and the loose colour to the root, so two imports give four
    // children.
    ASSERT_EQ(root->size(), 4);
    QSet<QUuid> ids;
    QList<LibraryItem*> all;
    // Called on the root, this collects the root itself and the items below it at each depth,
    // which is why the set has seven ids and not six.
    root->gatherAncestors(&all);
    for (LibraryItem* item : all)
        ids.insert(item->uniqueId());
    EXPECT_EQ(ids.size(), 7); // root, two boxes, two insides, two loose
    EXPECT_FALSE(ids.contains(box.uniqueId()));
    EXPECT_FALSE(ids.contains(inside->uniqueId()));
    EXPECT_FALSE(ids.contains(loose.uniqueId()));
    EXPECT_EQ(library.size(), 7);
    // Each import announces three items, the box, its child and the loose colour. The root was
    // there before the listener and is not counted.
    EXPECT_EQ(log.count(LibraryItemAdded), 6);
    for (LibraryItem* item : all) {
        if (item->parent()) {
            // The root is left out because it has no parent; for the others the stored parent id
            // has to agree with the actual parent.
            EXPECT_EQ(item->parentId(), item->parent()->uniqueId());
        }
    }
    // The second box clashes with the first in the root and is renamed, as with any item added to
    // a folder.
    EXPECT_TRUE(childFolder(root, QStringLiteral("Box(1)")));
}

TEST_F(LibraryTest, OldUnknownAndDamagedFilesImportNothing)
{
    QTemporaryDir dir;
    ColorItem item(Color(), QStringLiteral("c"));
    Library library(nullptr);
    LogCapture messages;

    const QString old = dir.filePath(QStringLiteral("old.brvlib"));
    // Only the header says 1.1.2; the record inside is a current one, so the refusal comes from
    // the file's version alone.
    ASSERT_TRUE(writeAll(old, libraryFile(QVersionNumber(1, 1, 2), {&item})));
    EXPECT_FALSE(library.importItems(old, nullptr));
    EXPECT_EQ(library.rootFolder()->size(), 0);
    // An old file is refused without a message. This check has to come before the cases below,
    // since some of them do write to the log.
    EXPECT_TRUE(messages.messages().isEmpty());

    QByteArray unknown;
    {
        QDataStream out(&unknown, QIODevice::WriteOnly);
        // The file's version and count are valid, so reading gets as far as the record and fails
        // there on its type.
        out << QVersionNumber(1, 2, 25) << qint32(1) << QVersionNumber(1, 2, 25) << QByteArray("krel.nobody")
            << QUuid::createUuid() << QStringLiteral("ghost");
    }
    const QString ghost = dir.filePath(QStringLiteral("ghost.brvlib"));
    ASSERT_TRUE(writeAll(ghost, unknown));
    EXPECT_FALSE(library.importItems(ghost, nullptr)) << "items of unknown kinds are no success";
    EXPECT_EQ(library.rootFolder()->size(), 0);

    // A good record followed by a cut one: the whole list is dropped.
    QByteArray cut = libraryFile(QVersionNumber(1, 2, 25), {&item, &item});
    // Three bytes are missing from the second record only. The first can be read in full and still
    // must not reach the library, so items may be added only after the whole list has been read.
    cut.chop(3);
    const QString damaged = dir.filePath(QStringLiteral("cut.brvlib"));
    ASSERT_TRUE(writeAll(damaged, cut));
    EXPECT_FALSE(library.importItems(damaged, nullptr));
    EXPECT_EQ(library.rootFolder()->size(), 0);

    // A version that claims four thousand million parts allocates nothing.
    QByteArray hugeVersion;
    {
        QDataStream out(&hugeVersion, QIODevice::WriteOnly);
        // QDataStream writes the number of segments first, so this header announces 0xffffffff of
        // them while only two follow.
        out << quint32(0xffffffff) << qint32(1) << qint32(2);
    }
    const QString huge = dir.filePath(QStringLiteral("huge.brvlib"));
    ASSERT_TRUE(writeAll(huge, hugeVersion));
    EXPECT_FALSE(library.importItems(huge, nullptr));
    EXPECT_EQ(library.rootFolder()->size(), 0);

    const QString other = dir.filePath(QStringLiteral("items.txt"));
    // The contents are a valid library file; the ending alone makes the import refuse it.
    ASSERT_TRUE(writeAll(other, libraryFile(QVersionNumber(1, 2, 25), {&item})));
    EXPECT_FALSE(library.importItems(other, nullptr));
    EXPECT_EQ(library.rootFolder()->size(), 0);

    EXPECT_FALSE(library.importItems(dir.filePath(QStringLiteral("missing.brvlib")), nullptr));
    // The path follows this text in the message, so only a part of it is compared.
    EXPECT_TRUE(messages.containsPart(QStringLiteral("could not load file from path: ")));
}

// An item whose body cannot be written: the stream reports the failure.
class FailingItem : public LibraryItem
{
public:
    FailingItem() : LibraryItem(QStringLiteral("fails"), ColorItem::TypeId) {}
    void writeToStream(QDataStream& stream, int flags) override
    {
        // The base fields are written normally before the status is set. The bytes alone look like
        // a good start of a record, and an export notices the failure only if it checks the
        // stream's status.
        LibraryItem::writeToStream(stream, flags);
        stream.setStatus(QDataStream::WriteFailed);
    }
};

// An export must not touch the target before its records are written without error: the old
// contents have to survive a failure halfway. The caller learns of it through the false result and
// the message with the path.
TEST_F(LibraryTest, FailedExportLeavesThePreviousFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.brvlib"));
    const QByteArray previous("previous contents");
    ASSERT_TRUE(writeAll(path, previous));
    Library library(nullptr);
    LogCapture messages;
    FailingItem failing;
    EXPECT_FALSE(library.exportItems({&failing}, path));
    EXPECT_EQ(readAll(path), previous);
    EXPECT_TRUE(messages.contains(QStringLiteral("could not save file to path: ") + path));
    // A folder that does not exist cannot be written either.
    EXPECT_FALSE(library.exportItems({}, dir.filePath(QStringLiteral("no/such/dir/x.brvlib"))));
}

// A folder that joins the library brings its children along: each gets an entry in the table, an
// event and a pointer to the library. When it leaves, the same happens in reverse for the whole
// family.
TEST_F(LibraryTest, AddingAndRemovingAFolderRegistersItsFamily)
{
    Library library(nullptr);
    EventLog log;
    library.addEventListener(&log, "test");
    auto* folder = new FolderItem(QStringLiteral("F"), FolderItem::TypeId);
    auto* one = new ColorItem(Color(), QStringLiteral("1"));
    auto* two = new ColorItem(Color(), QStringLiteral("2"));
    // The children are added while the folder is still on its own, so addItem has to walk down
    // into it to register them.
    folder->addChild(one);
    folder->addChild(two);
    library.addItem(folder, nullptr);
    EXPECT_EQ(log.count(LibraryItemAdded), 3);
    // The four entries are the root, the folder and its two colours.
    EXPECT_EQ(library.size(), 4);
    EXPECT_EQ(library.findItemById(two->uniqueId()), two);
    EXPECT_EQ(one->library(), &library);
    EXPECT_EQ(library.findItemsByType(ColorItem::TypeId).size(), 2);
    EXPECT_TRUE(library.findFirstItemByType(ColorItem::TypeId));
    EXPECT_EQ(library.findFirstItemByType("krel.none"), nullptr);

    // Items added below a registered folder register too.
    auto* three = new ColorItem(Color(), QStringLiteral("3"));
    folder->addChild(three);
    EXPECT_EQ(log.count(LibraryItemAdded), 4);
    // removeChild gives the item back to the caller, who has to delete it.
    folder->removeChild(three);
    delete three;

    // The removal of the third colour may already have been logged; clearing leaves only the
    // events of the folder and its two children to be counted.
    log.clear();
    library.rootFolder()->removeChild(folder);
    EXPECT_EQ(log.count(LibraryItemRemoved), 3);
    EXPECT_EQ(library.size(), 1);
    EXPECT_EQ(one->library(), nullptr);
    // The folder takes its two children with it, so one must be read before this line.
    delete folder;
}

TEST_F(LibraryTest, HiddenItemsAreInTheTableOnly)
{
    Library library(nullptr);
    EventLog log;
    library.addEventListener(&log, "test");
    auto* hidden = new ColorItem(Color(), QStringLiteral("h"));
    // A hidden item can be found by its id, but it has no place in the tree and no event announces
    // it.
    library.addHiddenItem(hidden);
    EXPECT_EQ(library.findItemById(hidden->uniqueId()), hidden);
    EXPECT_TRUE(log.events.isEmpty());
    // Its id is known already: joining the root announces nothing.
    library.addItem(hidden, nullptr);
    EXPECT_EQ(log.count(LibraryItemAdded), 0);
    library.rootFolder()->removeChild(hidden);
    // Leaving the root has already taken the item out of the table, so there is nothing left to
    // remove and the count is 0.
    EXPECT_EQ(library.removeHiddenItem(hidden), 0);
    // The item is now neither in the tree nor in the table, so the test owns it.
    delete hidden;
}

TEST_F(LibraryTest, ChangesBelowMarkTheLibraryModified)
{
    Library library(nullptr);
    auto* colour = new ColorItem(Color(), QStringLiteral("c"));
    library.addItem(colour, nullptr);
    EventLog log;
    library.addEventListener(&log, "test");
    colour->markModified();
    // The test asks for at least one event and leaves open how often one change below is reported.
    EXPECT_GE(log.count(Modified), 1);
    EXPECT_TRUE(library.lastModified().isValid());
}

// The library record differs from an imported file: it keeps the ids of its items, the root's
// included, so references by id stay valid. A record that cannot be read to its end must change
// nothing.
TEST_F(LibraryTest, RecordRoundTripKeepsIdsAndLeavesPresetsOut)
{
    // An empty presets folder makes init build the default presets. Without it there would be no
    // Presets folder whose absence from the record could be tested.
    ASSERT_TRUE(QDir().mkpath(presetsDir()));
    Library library(nullptr);
    library.init();
    auto* folder = new FolderItem(QStringLiteral("Mine"), FolderItem::TypeId);
    library.addItem(folder, nullptr);
    auto* colour = new ColorItem(Color(0, 0, 1, 0, 1), QStringLiteral("blue"));
    library.addItem(colour, folder);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << &library;
    }
    Library other(nullptr);
    // The operator reads into the library the pointer names, so it has to point to an existing
    // one.
    Library* target = &other;
    QDataStream in(bytes);
    in >> target;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(other.rootFolder()->uniqueId(), library.rootFolder()->uniqueId());
    EXPECT_EQ(other.rootFolder()->size(), 1);
    EXPECT_FALSE(childFolder(other.rootFolder(), QStringLiteral("Presets")));
    LibraryItem* back = other.findItemById(colour->uniqueId());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), QStringLiteral("blue"));
    // The root, the folder Mine and the colour; presets would push the number far higher.
    EXPECT_EQ(other.size(), 3);

    // A cut record leaves the library as it was.
    Library third(nullptr);
    const QUuid root = third.rootFolder()->uniqueId();
    Library* thirdPtr = &third;
    // Only the last five bytes are missing, so nearly everything can be read before the failure.
    // The present tree may therefore be replaced only after the record has been read completely.
    QDataStream cut(bytes.left(bytes.size() - 5));
    cut >> thirdPtr;
    EXPECT_NE(cut.status(), QDataStream::Ok);
    EXPECT_EQ(third.rootFolder()->uniqueId(), root);
    EXPECT_EQ(third.size(), 1);
}

// The record's version names its layout; only version 1 has one, and a
// record of any other version leaves the library as it was.
TEST_F(LibraryTest, RecordsOfAnotherVersionAreRefused)
{
    Library library(nullptr);
    library.addItem(new ColorItem(Color(0, 0, 1, 0, 1), QStringLiteral("blue")), nullptr);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << &library;
    }
    // The values are the two neighbours of 1, a negative one and the largest a qint16 can hold.
    for (qint16 version : {qint16(0), qint16(2), qint16(-1), qint16(0x7fff)}) {
        QByteArray changed = bytes;
        QByteArray head;
        QDataStream(&head, QIODevice::WriteOnly) << version;
        // The version is the first field and takes two bytes. The rest of the record stays valid,
        // so the refusal can come only from the version.
        changed.replace(0, 2, head);
        Library other(nullptr);
        const QUuid root = other.rootFolder()->uniqueId();
        Library* target = &other;
        QDataStream in(changed);
        in >> target;
        // The status must be set as well: the caller has no other sign that its library was not
        // filled.
        EXPECT_EQ(in.status(), QDataStream::ReadCorruptData) << version;
        EXPECT_EQ(other.rootFolder()->uniqueId(), root) << version;
        EXPECT_EQ(other.size(), 1) << version;
    }
}

struct Editor : LibraryEditListener {
    bool answer = false;
    QList<LibraryItem*> asked;
    // Notes each request and gives a preset answer, where true means that the listener has taken
    // care of the item.
    bool editLibraryItem(LibraryItem* item) override
    {
        asked.append(item);
        return answer;
    }
};

// An edit request is put to the listeners first, and a handler of the plugin factory gets it only
// if none of them answers true. One true answer does not end the round: the listeners after it are
// asked as well.
TEST_F(LibraryTest, EditRequestsGoToEveryListenerThenToHandlers)
{
    Library library(nullptr);
    auto* item = new MaterialItem(QStringLiteral("m"));
    library.addItem(item, nullptr);
    Editor first, second;
    first.answer = true;
    library.addEditListener(&first);
    // Adding the same listener again has no effect; otherwise it would be asked twice for one
    // request.
    library.addEditListener(&first);
    library.addEditListener(&second);
    // The handler outlives the test in the process-wide registry.
    static int handled = 0;
    // A static keeps its value when the test is run again in the same process, so the counter is
    // set back here.
    handled = 0;
    PluginFactory::current()->registerLibraryEditHandler([](LibraryItem*) {
        ++handled;
        return true;
    });
    item->edit();
    EXPECT_EQ(first.asked.size(), 1);
    EXPECT_EQ(second.asked.size(), 1);
    // The first listener answered true, which keeps the request from the handler even though the
    // second one answered false.
    EXPECT_EQ(handled, 0);
    library.removeEditListener(&first);
    item->edit();
    EXPECT_EQ(second.asked.size(), 2);
    // With the first listener gone, only the second is asked; it answers false, and the request
    // goes on to the handler.
    EXPECT_EQ(handled, 1);
    // The listener is declared after the library and is destroyed before it, so it is taken off
    // the list first.
    library.removeEditListener(&second);
}

// The payload names items by id and says which process wrote it: a 64-bit process id, a 32-bit
// count and 16 bytes for each id. For three items this makes 8 + 4 + 48 = 60 bytes. The reader
// looks the ids up in its own table, so they mean something only in the process that wrote them.
TEST_F(LibraryTest, PayloadCarriesIdsAndRefusesOtherProcesses)
{
    Library library(nullptr);
    auto* a = new ColorItem(Color(), QStringLiteral("a"));
    auto* b = new ColorItem(Color(), QStringLiteral("b"));
    library.addItem(a, nullptr);
    library.addItem(b, nullptr);
    ColorItem stranger(Color(), QStringLiteral("s"));

    // The list is in neither alphabetical order nor the order of adding, so the checks show that
    // the payload keeps the order given.
    const QByteArray payload = Library::writeItemPayload({b, &stranger, a});
    QDataStream in(payload);
    qint64 pid = 0;
    qint32 n = 0;
    in >> pid >> n;
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
    // The count includes the stranger: writing does not ask whether an item belongs to a library.
    EXPECT_EQ(n, 3);
    QUuid first;
    in >> first;
    EXPECT_EQ(first, b->uniqueId());
    EXPECT_TRUE(in.atEnd() == false);

    QList<LibraryItem*> items;
    ASSERT_TRUE(library.readItemPayload(payload, &items));
    // The stranger's id is not in the table and is passed over, which is not an error; the others
    // come back in the order written.
    EXPECT_EQ(items, (QList<LibraryItem*>{b, a}));

    QByteArray foreign;
    {
        QDataStream out(&foreign, QIODevice::WriteOnly);
        // The id is one this library knows, so the refusal can come only from the process id.
        out << qint64(QCoreApplication::applicationPid() + 1) << qint32(1) << a->uniqueId();
    }
    items.clear();
    EXPECT_FALSE(library.readItemPayload(foreign, &items));
    EXPECT_TRUE(items.isEmpty());
    // Twenty bytes hold the header and the first 8 of the 16 bytes of an id, while the count still
    // says three.
    EXPECT_FALSE(library.readItemPayload(payload.left(20), &items));
}

TEST_F(LibraryTest, ImportFilesSkipsWhatNoPluginReads)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    // The name has the ending of an image but the contents are plain text, so the ending alone
    // must not produce an item.
    ASSERT_TRUE(writeAll(picture, "not an image"));
    Library library(nullptr);
    EventLog log;
    library.addEventListener(&log, "test");
    const QList<LibraryItem*> made =
        library.importFiles({picture, dir.filePath(QStringLiteral("missing.svg"))}, nullptr);
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(library.rootFolder()->size(), 0);
    EXPECT_TRUE(log.events.isEmpty());
}

class AlertLog : public Notifier
{
public:
    void alert(const QString& message) override { alerts.append(message); }
    QStringList alerts;
};

// A file no reader takes is named to the person once for the whole import,
// rather than left out in silence.
TEST_F(LibraryTest, ImportFilesSaysWhichFilesItLeftOut)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(writeAll(picture, "not an image"));
    Library library(nullptr);
    AlertLog notifier;
    // Declared after the notifier, so the installation ends before the notifier itself is
    // destroyed.
    ScopedNotifier installed(&notifier);
    // With nothing to import there is nothing to report, so an empty list must not raise an alert.
    EXPECT_TRUE(library.importFiles({}, nullptr).isEmpty());
    EXPECT_TRUE(notifier.alerts.isEmpty());
    EXPECT_TRUE(library.importFiles({picture, dir.filePath(QStringLiteral("missing.svg"))}, nullptr).isEmpty());
    // One alert covers the whole import. It gives the file names without their folders, in the
    // order of the list, and treats the unreadable and the missing file alike.
    EXPECT_EQ(notifier.alerts, QStringList {QStringLiteral("Could not import picture.png, missing.svg")});
}

TEST_F(LibraryTest, ClearLibraryDestroysTreeAndHiddenItems)
{
    Library library(nullptr);
    library.addItem(new ColorItem(Color(), QStringLiteral("a")), nullptr);
    library.addHiddenItem(new ColorItem(Color(), QStringLiteral("h")));
    library.clearLibrary();
    // Clearing removes the root too and does not put an empty one in its place, so code that runs
    // afterwards has to expect a null root folder.
    EXPECT_EQ(library.rootFolder(), nullptr);
    EXPECT_EQ(library.size(), 0);
}

// A node that says when it is deleted.
class WitnessedNode : public Node
{
public:
    // The flag must outlive the node, because the destructor writes to it.
    explicit WitnessedNode(bool* gone) : Node("krel.test.witnessed", 0), m_gone(gone) {}
    ~WitnessedNode() override { *m_gone = true; }

private:
    bool* m_gone;
};

// addNode wraps a node in a new item made by the installed maker and takes over the node, whatever
// the outcome. The item takes its name and its id from the node, so a search for the node's id
// finds the item.
TEST_F(LibraryTest, AddNodeHoldsTheNodeInANodeItemOfTheFolderNamedAfterIt)
{
    ASSERT_NE(Library::installedNodeItemMaker(), nullptr) << "the node kinds install their maker when the library loads";
    Library library(nullptr);
    auto* node = new Node("krel.test.node", 0);
    node->setName(QStringLiteral("Kept"));
    LibraryItem* item = library.addNode(node, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->parent(), library.rootFolder());
    EXPECT_EQ(item->type(), NodeLibraryItem::TypeId);
    EXPECT_EQ(item->name(), QStringLiteral("Kept"));
    EXPECT_EQ(item->uniqueId(), node->uniqueId());
    auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item);
    ASSERT_NE(nodeItem, nullptr);
    // The item holds the very node passed in and not a copy of it.
    EXPECT_EQ(nodeItem->node(), node);
    EXPECT_EQ(library.findItemById(node->uniqueId()), item);

    auto* folder = new FolderItem(QStringLiteral("F"), FolderItem::TypeId);
    library.addItem(folder, nullptr);
    LibraryItem* inFolder = library.addNode(new Node("krel.test.node", 0), folder);
    ASSERT_NE(inFolder, nullptr);
    EXPECT_EQ(inFolder->parent(), folder);
    // A null node gives no item and no failure.
    EXPECT_EQ(library.addNode(nullptr, nullptr), nullptr);

    // With no folder to take it the node goes with its item.
    bool gone = false;
    // This destroys the items and folders made above, so their pointers must not be used from here
    // on. It also leaves no root that a null folder argument could stand for.
    library.clearLibrary();
    EXPECT_EQ(library.addNode(new WitnessedNode(&gone), nullptr), nullptr);
    EXPECT_TRUE(gone);
}

TEST_F(LibraryTest, WithoutANodeItemMakerAddNodeDestroysTheNodeAndAnswersNull)
{
    // The maker is shared by the whole process, so it is kept here and put back below.
    const Library::NodeItemMaker kept = Library::installedNodeItemMaker();
    Library::installNodeItemMaker(nullptr);
    Library library(nullptr);
    bool gone = false;
    LibraryItem* item = nullptr;
    {
        LogCapture log;
        item = library.addNode(new WitnessedNode(&gone), nullptr);
        EXPECT_TRUE(log.containsPart(QStringLiteral("no node items installed")));
    }
    // Restored before the results are checked, and with no assertion in between that could leave
    // the test early and pass the missing maker on to later tests.
    Library::installNodeItemMaker(kept);
    EXPECT_EQ(item, nullptr);
    EXPECT_TRUE(gone) << "the node handed over must not leak";
    // Nothing half made may remain: neither a child in the root nor an entry in the table.
    EXPECT_EQ(library.rootFolder()->size(), 0);
    EXPECT_EQ(library.size(), 1);
}

// itemToRaster has to ignore a colour, a null item, an empty callback and a node item without a
// node. It must also cope with having no renderer, which it reports in the log. In none of these
// cases may the callback run.
TEST_F(LibraryTest, ItemToRasterRendersNothingButNodeItemsAndNothingWithoutARenderer)
{
    ASSERT_NE(LibraryItem::installedRasterRenderer(), nullptr)
        << "the node kinds install their renderer when the library loads";
    bool called = false;
    const auto callback = [&](Raster*) { called = true; };
    ColorItem color(Color(), QStringLiteral("c"));
    LibraryItem::itemToRaster(&color, callback);
    LibraryItem::itemToRaster(nullptr, callback);
    // An empty callback is given together with an item that has nothing to render; the call must
    // not try to invoke it.
    LibraryItem::itemToRaster(&color, {});
    // A node item without a node has nothing to render.
    NodeLibraryItem empty(NodeLibraryItem::TypeId);
    LibraryItem::itemToRaster(&empty, callback);
    // A result might arrive through the event loop, so pending events are processed before the
    // flag is checked; otherwise a late call would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);

    const LibraryItem::RasterRenderer kept = LibraryItem::installedRasterRenderer();
    LibraryItem::installRasterRenderer(nullptr);
    {
        LogCapture log;
        // The node item is used here since colours are not rendered in any case; the message shows
        // that the call got as far as looking for a renderer.
        LibraryItem::itemToRaster(&empty, callback);
        EXPECT_TRUE(log.containsPart(QStringLiteral("no renderer of library items installed")));
    }
    // The renderer is shared by the process like the node item maker, so it is put back before the
    // last check.
    LibraryItem::installRasterRenderer(kept);
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace library_test
} // namespace krel::test
