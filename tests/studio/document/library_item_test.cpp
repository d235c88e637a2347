// Library items: identity, names, icons, events, the item record and copies.

#include "event_log.h"

#include "studio/document/folder_item.h"
#include "studio/document/value_items.h"
#include "studio/parameters/event_code.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QPainter>
#include <QVersionNumber>

namespace krel::test {
namespace library_item_test {

// An item whose generated icon is a pixmap of the requested size, counting
// how often it was generated.
class CountingItem : public LibraryItem
{
public:
    // The type name is the one ColorItem writes into its records, so an item of this class carries
    // a registered type without being a ColorItem.
    explicit CountingItem(const QString& name = QString()) : LibraryItem(name, QByteArrayLiteral("krel.core.library.color")) {}
    QPixmap generateIcon(const QRect& rect) const override
    {
        // The counter is mutable because generateIcon is const; it shows whether icon() used its
        // stored pixmap or asked for a new one.
        ++generated;
        QPixmap pixmap(rect.size());
        pixmap.fill(Qt::red);
        return pixmap;
    }
    // Keeps the text handed to the hook, which is the name asked for and not the one stored: in a
    // folder a clash makes the two differ.
    void nameChanged(const QString& requested) override { requestedNames.append(requested); }
    mutable int generated = 0;
    QStringList requestedNames;
};

// Streams the item through its pointer, which writes the envelope (version, type, id) ahead of the
// item's own fields.
QByteArray record(LibraryItem* item)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << item;
    return bytes;
}

// The caller owns the returned item. The pointer starts as null, so a refused record shows as
// null, and the optional status tells a failed read from a complete one.
LibraryItem* readRecord(const QByteArray& bytes, QDataStream::Status* status = nullptr)
{
    QDataStream in(bytes);
    LibraryItem* item = nullptr;
    in >> item;
    if (status)
        *status = in.status();
    return item;
}

// The envelope and base fields of an item with a fresh id, up to and
// including the hasIcon flag.
QByteArray recordHead(const QByteArray& type, bool hasIcon)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The type stands here twice: once in the envelope, before the id, and once among the base
    // fields, after the index. The order has to match the layout spelled out in
    // ColourRecordBytesAreTheDocumentedLayout, or the tests built on this head would fail for the
    // wrong reason.
    out << QVersionNumber(1, 2, 25) << type << QUuid::createUuid() << QStringLiteral("n") << qint32(0) << type
        << QString() << QUuid() << QString() << false << true << hasIcon;
    return bytes;
}

// A folder body after its base fields: n, the children's records, sorting.
QByteArray folderTail(qint32 count, const QByteArray& children)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << count;
    // Raw writing matters: streaming the byte array with << would put its length in front, and the
    // reader would take that length for the start of the first child's record. Nothing ties count
    // to the bytes, so the caller must pass as many records as it announces.
    out.writeRawData(children.constData(), children.size());
    out << qint32(0) << qint32(1) << true;
    return bytes;
}

TEST(LibraryItem, NewItemHasIdentityAndNoPlace)
{
    CountingItem item(QStringLiteral("a"));
    EXPECT_FALSE(item.uniqueId().isNull());
    EXPECT_EQ(item.index(), 0);
    EXPECT_EQ(item.parent(), nullptr);
    EXPECT_TRUE(item.parentId().isNull());
    EXPECT_FALSE(item.lastModified().isValid());
    EXPECT_TRUE(item.isSaveable());
    EXPECT_FALSE(item.isReadOnly());
    EXPECT_FALSE(item.isFolder());
    EXPECT_EQ(item.typeName(), QStringLiteral("krel.core.library.color"));
    EXPECT_EQ(item.address(), GraphAddress(item.uniqueId(), GraphAddress::LibraryItemType));
    const QUuid before = item.uniqueId();
    // regenUniqueId both stores the new id and returns it, so an id fetched earlier no longer
    // names the item.
    const QUuid fresh = item.regenUniqueId();
    EXPECT_EQ(fresh, item.uniqueId());
    EXPECT_NE(item.uniqueId(), before);
}

// Setting the name an item already has must change neither the event log nor the time of
// modification. A real change sends ItemNameChanged first and Modified second; the comparison of
// the whole list fixes that order.
TEST(LibraryItem, RenameToCurrentNameSendsNothing)
{
    CountingItem item(QStringLiteral("Same"));
    EventLog log;
    item.addEventListener(&log, "test");
    item.setName(QStringLiteral("Same"));
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_FALSE(item.lastModified().isValid());
    item.setName(QStringLiteral("Other"));
    EXPECT_EQ(log.codes(), (QVector<int>{ItemNameChanged, Modified}));
    EXPECT_TRUE(item.lastModified().isValid());
}

// Names in a folder are compared without regard to case, so "star" clashes with "Star" and is
// stored as "star(1)". The event carries the stored name, while nameChanged receives the request
// "star" as it was made.
TEST(LibraryItem, RenameInsideFolderStoresUniqueVariantAndPassesRequest)
{
    FolderItem folder;
    auto* star = new CountingItem(QStringLiteral("Star"));
    auto* other = new CountingItem(QStringLiteral("Moon"));
    folder.addChild(star);
    folder.addChild(other);
    EventLog log;
    other->addEventListener(&log, "test");
    QString reported;
    // For ItemNameChanged the first argument after the sender points to a QString. The watcher
    // copies the text during the call and does not keep the pointer.
    struct NameWatcher : IEventListener {
        QString* out;
        void receiveEvent(int code, void*, void* a, void*) override
        {
            if (code == ItemNameChanged)
                *out = *static_cast<QString*>(a);
        }
    } watcher;
    watcher.out = &reported;
    other->addEventListener(&watcher, "watch");
    other->setName(QStringLiteral("star"));
    EXPECT_EQ(other->name(), QStringLiteral("star(1)"));
    EXPECT_EQ(reported, QStringLiteral("star(1)"));
    EXPECT_EQ(other->requestedNames, QStringList{QStringLiteral("star")});
    // Re-placed by the folder's sorting: Star before star(1).
    EXPECT_EQ(folder.childAtIndex(0), star);
    EXPECT_EQ(folder.childAtIndex(1), other);
    EXPECT_EQ(other->parent(), &folder);
    // Both listeners are declared after the folder and so are destroyed before the items it holds.
    // Removing them here keeps the item from holding pointers to dead listeners when the folder
    // goes.
    other->removeEventListener(&log);
    other->removeEventListener(&watcher);
}

// The counter follows the stored icon: the first 10 x 10 request generates once, repeats of it and
// 0 x 0 add nothing, and 20 x 20 makes it two. A set icon stops generation until a null pixmap is
// set, and updateIcon makes the stored one stale even for an unchanged size.
TEST(LibraryItem, IconIsGeneratedPerSizeAndSetIconsAreScaled)
{
    CountingItem item;
    EXPECT_EQ(item.icon(QSize(10, 10)).size(), QSize(10, 10));
    EXPECT_EQ(item.generated, 1);
    // Up to date: same size or 0 x 0 give the stored icon.
    EXPECT_EQ(item.icon(QSize(10, 10)).size(), QSize(10, 10));
    EXPECT_EQ(item.icon(QSize(0, 0)).size(), QSize(10, 10));
    EXPECT_EQ(item.generated, 1);
    EXPECT_EQ(item.icon(QSize(20, 20)).size(), QSize(20, 20));
    EXPECT_EQ(item.generated, 2);

    EventLog log;
    item.addEventListener(&log, "test");
    QPixmap set(40, 20);
    set.fill(Qt::blue);
    item.setIcon(set);
    // A set icon is announced with ItemIconChanged alone; no Modified event comes with it.
    EXPECT_EQ(log.codes(), QVector<int>{ItemIconChanged});
    EXPECT_FALSE(item.generatesIcon());
    // Scaling keeps the proportions: 40 x 20 fitted into 10 x 10 is reduced by four and gives 10 x
    // 5. The second request checks that a result smaller than the square asked for stays the same
    // and does not start generation.
    EXPECT_EQ(item.icon(QSize(10, 10)).size(), QSize(10, 5));
    EXPECT_EQ(item.icon(QSize(10, 10)).size(), QSize(10, 5));
    EXPECT_EQ(item.generated, 2);
    item.setIcon(QPixmap());
    EXPECT_TRUE(item.generatesIcon());
    EXPECT_EQ(item.icon(QSize(8, 8)).size(), QSize(8, 8));
    EXPECT_EQ(item.generated, 3);
    item.updateIcon();
    item.icon(QSize(8, 8));
    EXPECT_EQ(item.generated, 4);
}

TEST(LibraryItem, PaintCentresTheIcon)
{
    CountingItem item;
    // The icon is smaller than the target, so paint has to enlarge it: the shorter side of 30 x 20
    // allows 20 x 20, twice its size.
    QPixmap set(10, 10);
    set.fill(Qt::blue);
    item.setIcon(set);
    QImage target(30, 20, QImage::Format_ARGB32);
    target.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&target);
        item.paint(&painter, QRectF(0, 0, 30, 20));
    }
    // A 20 x 20 icon in a 30 x 20 rectangle starts at x = 5.
    EXPECT_EQ(target.pixelColor(4, 10).alpha(), 0);
    EXPECT_EQ(target.pixelColor(5, 10), QColor(Qt::blue));
    // The icon covers columns 5 to 24, since 5 + 20 - 1 = 24, which leaves five transparent
    // columns on either side.
    EXPECT_EQ(target.pixelColor(24, 10), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(25, 10).alpha(), 0);
}

TEST(LibraryItem, ColourRecordBytesAreTheDocumentedLayout)
{
    // Each channel and the alpha get a different number, so two fields written in the wrong order
    // would show up in the bytes.
    ColorItem item(Color(0.1, 0.2, 0.3, 0.4, 0.5, Color::HSL, true), QStringLiteral("Hue"));
    item.setDescription(QStringLiteral("d"));
    const QByteArray bytes = record(&item);

    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        // A QVersionNumber streams as the number of its segments followed by the segments, so
        // 1.2.25 becomes 3, 1, 2, 25. These are the 16 bytes checked in hex below, where 25 is
        // 0x19.
        out << qint32(3) << qint32(1) << qint32(2) << qint32(25);
        out << QByteArray("krel.core.library.color");
        out << item.uniqueId() << QStringLiteral("Hue") << qint32(0) << QByteArray("krel.core.library.color")
            << QStringLiteral("d") << QUuid() << QStringLiteral("krel.core.library.color") << false << true << false;
        // The colour's own fields follow the base fields: four channels, alpha, the format as a
        // 32-bit number (2 for HSL) and the inherit flag, which is the record's last byte.
        out << 0.1 << 0.2 << 0.3 << 0.4 << 0.5 << qint32(2) << true;
    }
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    EXPECT_EQ(bytes.left(16).toHex(), QByteArray("00000003000000010000000200000019"));

    std::unique_ptr<LibraryItem> back(readRecord(bytes));
    ASSERT_TRUE(back);
    auto* colour = dynamic_cast<ColorItem*>(back.get());
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->uniqueId(), item.uniqueId());
    EXPECT_EQ(colour->name(), QStringLiteral("Hue"));
    EXPECT_EQ(colour->description(), QStringLiteral("d"));
    EXPECT_EQ(colour->color().format, Color::HSL);
    EXPECT_EQ(colour->color().channels, item.color().channels);
    EXPECT_EQ(colour->color().m_alpha, 0.5);
    EXPECT_TRUE(colour->color().inherit);
    // Writing the item just read must give the same bytes, which also covers fields not compared
    // one by one above.
    EXPECT_EQ(record(colour), bytes);
}

TEST(LibraryItem, RecordCarriesASetIconAndReadsItBack)
{
    ColorItem item(Color(), QStringLiteral("i"));
    QPixmap icon(6, 4);
    icon.fill(Qt::green);
    item.setIcon(icon);
    const QByteArray bytes = record(&item);
    std::unique_ptr<LibraryItem> back(readRecord(bytes));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->generatesIcon());
    EXPECT_EQ(back->icon(QSize(6, 4)).size(), QSize(6, 4));
    // The icon is asked for at its own size, 6 x 4, so no scaling can alter the colour of the
    // pixel compared.
    EXPECT_EQ(back->icon(QSize(6, 4)).toImage().pixelColor(1, 1), QColor(Qt::green));
    // Without the icon the record ends with the hasIcon byte 0.
    ColorItem plain;
    const QByteArray plainBytes = record(&plain);
    // The margin of 20 bytes shows that image data was written and not just a different flag.
    EXPECT_GT(bytes.size(), plainBytes.size() + 20);
}

TEST(LibraryItem, UnknownTypeTruncationAndHostileIconsGiveNoItem)
{
    ColorItem item(Color(), QStringLiteral("x"));
    QByteArray bytes = record(&item);

    // The record stops after the id, as the type has to be refused before any of the item's fields
    // matter.
    QByteArray unknown;
    {
        QDataStream out(&unknown, QIODevice::WriteOnly);
        out << QVersionNumber(1, 2, 25) << QByteArray("krel.nobody.registered") << QUuid::createUuid();
    }
    QDataStream::Status status = QDataStream::Ok;
    EXPECT_EQ(readRecord(unknown, &status), nullptr);
    EXPECT_NE(status, QDataStream::Ok);

    // The cuts fall at different stages: 0 leaves nothing, 10 ends inside the 16-byte version, 40
    // ends inside the type name, which fills bytes 20 to 42, and the last drops only the final
    // inherit flag. Even that one missing byte must give no item.
    for (int cut : {0, 10, 40, int(bytes.size()) - 1}) {
        EXPECT_EQ(readRecord(bytes.left(cut), &status), nullptr) << cut;
        EXPECT_NE(status, QDataStream::Ok) << cut;
    }

    // An icon that claims to be a PNG of 100000 x 100000 pixels is refused
    // before anything is decoded.
    QByteArray hostile = recordHead(ColorItem::TypeId, true);
    {
        // Append places the writes after the head; without it they would start at the head's first
        // byte and overwrite it.
        QDataStream out(&hostile, QIODevice::WriteOnly | QIODevice::Append);
        // Qt streams a pixmap as a marker, 1 for one that is not null, followed by plain PNG data.
        // The signature and the IHDR chunk are therefore written raw, without length prefixes of
        // QDataStream.
        out << qint32(1);
        out.writeRawData("\x89PNG\r\n\x1a\n", 8);
        out << quint32(13);
        out.writeRawData("IHDR", 4);
        // At four bytes a pixel this size would need 40 GB, so the refusal has to rest on the
        // header's width and height.
        out << quint32(100000) << quint32(100000) << quint32(0) << quint32(0);
    }
    EXPECT_EQ(readRecord(hostile, &status), nullptr);
    EXPECT_NE(status, QDataStream::Ok);
}

TEST(LibraryItem, DeeplyNestedFoldersAreRefused)
{
    // The record is built from the inside out: it starts as an empty folder, and each pass wraps
    // the bytes so far as the only child of a new one. After 200 passes, 201 folders lie inside
    // each other.
    QByteArray nested = recordHead(FolderItem::TypeId, false) + folderTail(0, QByteArray());
    for (int depth = 0; depth < 200; ++depth)
        nested = recordHead(FolderItem::TypeId, false) + folderTail(1, nested);
    QDataStream::Status status = QDataStream::Ok;
    EXPECT_EQ(readRecord(nested, &status), nullptr);
    // The bytes are complete and their counts match, so the status must be ReadCorruptData, set
    // for the depth, and not the one for reading past the end.
    EXPECT_EQ(status, QDataStream::ReadCorruptData);

    // Ten levels are a library like any other.
    QByteArray shallow = recordHead(FolderItem::TypeId, false) + folderTail(0, QByteArray());
    for (int depth = 0; depth < 10; ++depth)
        shallow = recordHead(FolderItem::TypeId, false) + folderTail(1, shallow);
    std::unique_ptr<LibraryItem> read(readRecord(shallow, &status));
    EXPECT_TRUE(read);
    EXPECT_EQ(status, QDataStream::Ok);
}

// A clone joins the folder of its original and gets " - Copy" added to its name. Items below it
// keep their names, since only the top one shares a folder with its original, but they too receive
// fresh ids, so that no id stands for two items.
TEST(LibraryItem, CloneCopiesDeepWithFreshIdsAndJoinsTheFolder)
{
    FolderItem root;
    auto* folder = new FolderItem(QStringLiteral("Box"), FolderItem::TypeId);
    root.addChild(folder);
    auto* inner = new ColorItem(Color(0.5, 0.5, 0.5, 0, 1), QStringLiteral("c"));
    folder->addChild(inner);

    LibraryItem* copy = folder->clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), QStringLiteral("Box - Copy"));
    EXPECT_EQ(copy->parent(), &root);
    EXPECT_NE(copy->uniqueId(), folder->uniqueId());
    auto* copiedFolder = static_cast<FolderItem*>(copy);
    ASSERT_EQ(copiedFolder->size(), 1);
    EXPECT_NE(copiedFolder->childAtIndex(0)->uniqueId(), inner->uniqueId());
    EXPECT_EQ(copiedFolder->childAtIndex(0)->name(), QStringLiteral("c"));

    // A name the folder already has is made unique there.
    LibraryItem* again = folder->clone();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name(), QStringLiteral("Box - Copy(1)"));

    // Nothing can own a copy of the root.
    EXPECT_EQ(root.clone(), nullptr);
}

TEST(LibraryItem, AddToListKeepsSelectionsFlat)
{
    FolderItem folder;
    auto* a = new CountingItem(QStringLiteral("a"));
    auto* b = new CountingItem(QStringLiteral("b"));
    folder.addChild(a);
    folder.addChild(b);
    CountingItem loose(QStringLiteral("z"));

    QList<LibraryItem*> list;
    // A null list and a null item are both ignored; neither may crash or leave an entry.
    LibraryItem::addToList(nullptr, a);
    LibraryItem::addToList(&list, nullptr);
    LibraryItem::addToList(&list, &loose);
    LibraryItem::addToList(&list, b);
    LibraryItem::addToList(&list, a);
    // Entries stay in the order they were added, here b before a, and not in the folder's order.
    EXPECT_EQ(list, (QList<LibraryItem*>{&loose, b, a}));
    // The folder replaces only the first entry it holds.
    LibraryItem::addToList(&list, &folder);
    EXPECT_EQ(list, (QList<LibraryItem*>{&loose, &folder, a}));
    // An item whose folder is listed changes nothing.
    QList<LibraryItem*> withFolder{&folder};
    LibraryItem::addToList(&withFolder, a);
    EXPECT_EQ(withFolder, QList<LibraryItem*>{&folder});
}

TEST(LibraryItem, DeleteItemAsksTheFolderUnlessReadOnly)
{
    FolderItem folder;
    auto* keep = new CountingItem(QStringLiteral("keep"));
    auto* gone = new CountingItem(QStringLiteral("gone"));
    folder.addChild(keep);
    folder.addChild(gone);
    // A read-only item refuses deleteItem, so the folder still holds both children after the call.
    keep->setIsReadOnly(true);
    keep->deleteItem();
    EXPECT_EQ(folder.size(), 2);
    EventLog log;
    gone->addEventListener(&log, "test");
    // The call destroys the item, so gone must not be used afterwards; the checks read only the
    // folder and the log. ItemWillBeDeleted has to be the first event, while listeners can still
    // reach the item.
    gone->deleteItem();
    EXPECT_EQ(folder.size(), 1);
    EXPECT_EQ(log.codes().first(), ItemWillBeDeleted);
    CountingItem loose;
    // The item lives on the stack and has no folder. deleteItem must leave it alone, or it would
    // be destroyed a second time at the end of the test.
    loose.deleteItem();
}

TEST(LibraryItem, DebugFormNamesNameAndType)
{
    // The capture has to exist before the message is written; qDebug hands its text over at the
    // end of the statement, when its temporary stream object dies.
    LogCapture messages;
    CountingItem item(QStringLiteral("Dot"));
    qDebug() << &item;
    ASSERT_FALSE(messages.messages().isEmpty());
    EXPECT_EQ(messages.messages().last(),
              QStringLiteral("LibraryItem name: \"Dot\"   type: \"krel.core.library.color\""));
}

TEST(LibraryItem, MemoryUsageCountsIconAndTexts)
{
    CountingItem item(QStringLiteral("ab"));
    const qint64 base = item.memoryUsage();
    // Texts count two bytes a character: "ab" has 2 and the type name 23, so the base is 144 + 2 *
    // 25 = 194.
    EXPECT_EQ(base, 144 + 2 * (2 + item.typeName().size()));
    QPixmap icon(4, 4);
    icon.fill(Qt::red);
    item.setIcon(icon);
    // A set icon adds the bytes its pixels take as an image, on top of the sum for the texts.
    EXPECT_EQ(item.memoryUsage(), base + icon.toImage().sizeInBytes());
}

} // namespace library_item_test
} // namespace krel::test
