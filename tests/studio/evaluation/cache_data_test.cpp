/*
 * Checks how cache slots hold, own and stream their objects, and how a record keeps a working list
 * beside a published one. Objects enter the working list through replaceData, and copyToSelection
 * hands them with their ownership to the published list, which is what the stream carries. Several
 * tests rely on a leak or double-free checker as much as on their expectations, since each heap
 * object must end with exactly one owner. The last cases feed damaged bytes to the reader and
 * round-trip a cached parameter.
 */
#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "studio/evaluation/cache_data.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDataStream>

namespace krel {
namespace cache_data_test {

// Gives the record's bytes as a default QDataStream writes them; the tests read them back through
// default streams too, so both ends agree on the format.
QByteArray bytesOf(const StoredCacheData& record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << record;
    return bytes;
}

// The seven bytes are a qint16, a qint32 kind and a one-byte payload flag: 2 + 4 + 1.
TEST(CacheDataRecord, SlotsWithoutPayloadAreSevenBytes)
{
    int value = 3;
    const QByteArray unowned = test::toBytes(CacheData(&value, DataDecimal, false));
    EXPECT_EQ(unowned.size(), 7);
    // An owned object of a type the records never create carries no payload.
    CacheData ownedDecimal(&value, DataDecimal, true);
    EXPECT_EQ(test::toBytes(ownedDecimal).size(), 7);
    // The slot points at a local int, so it must give up ownership before it goes out of scope.
    ownedDecimal.setOwned(false);

    CacheData raster(new Raster(4, 3, Gray8, Color()), DataRaster, true);
    const QByteArray withPayload = test::toBytes(raster);
    EXPECT_GT(withPayload.size(), 7);
    CacheData back;
    EXPECT_EQ(test::fromBytes(withPayload, back), QDataStream::Ok);
    ASSERT_NE(back.data(), nullptr);
    EXPECT_TRUE(back.isOwned());
    EXPECT_EQ(static_cast<Raster*>(back.data())->width(), 4u);
}

TEST(CacheDataRecord, ReplacingWithTheSamePointerOnlyTakesTheFlag)
{
    auto* raster = new Raster();
    CacheData slot(raster, DataRaster, true);
    // The pointer is the one already held, so the new kind is ignored and the slot stays a
    // DataRaster. Only the flag changes, which leaves the raster for the test to delete.
    slot.replace(DataGraphic, raster, false);
    EXPECT_EQ(slot.data(), raster);
    EXPECT_EQ(slot.dataType(), DataRaster);
    EXPECT_FALSE(slot.isOwned());
    delete raster;
}

TEST(StoredCacheDataRecord, ReplacingBeyondTheEndAddsDistinctEmptyEntries)
{
    StoredCacheData record(nullptr, DataRaster, false);
    ASSERT_EQ(record.dataCount(), 1);
    auto* raster = new Raster();
    // With one entry present, writing index 3 grows the list to four: entries 1 and 2 are fillers
    // of kind 0, not of the record's kind, and entry 3 takes the raster.
    record.replaceData(raster, true, 3); // length + 2
    ASSERT_EQ(record.dataCount(), 4);
    EXPECT_NE(record.data(1), record.data(2));
    for (unsigned int i : {1u, 2u}) {
        EXPECT_EQ(record.data(i)->data(), nullptr);
        EXPECT_EQ(record.data(i)->dataType(), 0);
        EXPECT_FALSE(record.data(i)->isOwned());
    }
    EXPECT_EQ(record.data(3)->data(), raster);
    EXPECT_TRUE(record.data(3)->isOwned());
    EXPECT_EQ(record.data(3)->dataType(), DataRaster);
    // Reading past the end gives null and, unlike replaceData, is not a way to add entries.
    EXPECT_EQ(record.data(9), nullptr);
}

TEST(StoredCacheDataRecord, PublishingMovesOwnershipAndTheNextPublicationReleasesIt)
{
    StoredCacheData record(nullptr, DataGraphic, false);
    auto* first = new Graphic();
    record.replaceData(first, true, 0);
    record.copyToSelection();
    EXPECT_EQ(record.selectionData(0)->data(), first);
    EXPECT_TRUE(record.selectionData(0)->isOwned());
    EXPECT_FALSE(record.data(0)->isOwned());
    // Both lists now point at the same object, but only the published entry owns it, so it is
    // deleted once.
    EXPECT_EQ(record.data(0)->data(), first);

    // The next pass replaces the working entry without deleting the
    // published object; the next publication deletes it (ASan checks).
    auto* second = new Graphic();
    record.replaceData(second, true, 0);
    EXPECT_EQ(record.selectionData(0)->data(), first);
    record.copyToSelection();
    EXPECT_EQ(record.selectionData(0)->data(), second);
}

TEST(StoredCacheDataRecord, PublishingStopsAtTheFirstUnownedEntryAlreadyPublished)
{
    int a = 1, b = 2;
    StoredCacheData record(&a, DataDecimal, false);
    // Entry 1 is new in the working list only; the published list still lacks &b until a walk gets
    // that far.
    record.replaceData(&b, false, 1);
    // Entry 0 is unowned and already published: the walk ends there.
    record.copyToSelection();
    ASSERT_EQ(record.selectionCount(), 2);
    EXPECT_EQ(record.selectionData(0)->data(), &a);
    EXPECT_EQ(record.selectionData(1)->data(), nullptr);

    int c = 3;
    // Entry 0 now differs from what is published, so the next walk passes it and reaches entry 1,
    // where &b is finally published.
    record.replaceData(&c, false, 0);
    record.copyToSelection();
    EXPECT_EQ(record.selectionData(0)->data(), &c);
    EXPECT_EQ(record.selectionData(1)->data(), &b);
}

TEST(StoredCacheDataRecord, ErasingLeavesEmptyObjectsOnlyForRastersAndGraphics)
{
    StoredCacheData rasters(new Raster(2, 2, Gray8, Color()), DataRaster, true);
    rasters.copyToSelection();
    rasters.eraseData();
    for (CacheData* slot : {rasters.data(0), rasters.selectionData(0)}) {
        ASSERT_NE(slot->data(), nullptr);
        EXPECT_TRUE(slot->isOwned());
        EXPECT_EQ(static_cast<Raster*>(slot->data())->width(), 0u);
    }
    // Each list owns its own empty raster; a shared one would be deleted twice.
    EXPECT_NE(rasters.data(0)->data(), rasters.selectionData(0)->data());

    int value = 5;
    StoredCacheData decimals(&value, 5, false);
    decimals.eraseData();
    EXPECT_EQ(decimals.data(0)->data(), nullptr);
    EXPECT_EQ(decimals.selectionData(0)->data(), nullptr);
    // The object is gone but the entry keeps its kind.
    EXPECT_EQ(decimals.data(0)->dataType(), 5);
}

TEST(StoredCacheDataRecord, ErasingWorkingEntriesKeepsWhatIsPublished)
{
    StoredCacheData record(nullptr, DataRaster, false);
    auto* published = new Raster(3, 1, Gray8, Color());
    record.replaceData(published, true, 0);
    record.copyToSelection();
    // After publishing, the working entry only borrows the raster, so erasing it puts a new owned
    // empty raster there and leaves the published one alive.
    record.eraseWorkingData();
    EXPECT_EQ(record.selectionData(0)->data(), published);
    ASSERT_NE(record.data(0)->data(), nullptr);
    EXPECT_NE(record.data(0)->data(), published);
    EXPECT_TRUE(record.data(0)->isOwned());
    // Publishing the emptied entry releases the old object here.
    record.copyToSelection();
    EXPECT_EQ(record.selectionData(0)->data(), record.data(0)->data());
}

TEST(StoredCacheDataRecord, TheStreamCarriesThePublishedList)
{
    StoredCacheData record(nullptr, DataRaster, false);
    record.replaceData(new Raster(5, 2, Gray8, Color()), true, 0);
    record.replaceData(new Raster(6, 2, Gray8, Color()), true, 1);
    record.copyToSelection();
    // The 9 by 9 raster stays in the working list, so the stream must still give width 5 for entry
    // 0.
    record.replaceData(new Raster(9, 9, Gray8, Color()), true, 0); // not published

    StoredCacheData back;
    QDataStream in(bytesOf(record));
    in >> back;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(back.dataType(), DataRaster);
    ASSERT_EQ(back.dataCount(), 2);
    ASSERT_EQ(back.selectionCount(), 2);
    EXPECT_EQ(static_cast<Raster*>(back.selectionData(0)->data())->width(), 5u);
    EXPECT_EQ(static_cast<Raster*>(back.selectionData(1)->data())->width(), 6u);
    EXPECT_TRUE(back.selectionData(0)->isOwned());
    EXPECT_EQ(back.data(0)->data(), back.selectionData(0)->data());
    // The reader fills both lists with the same pointers and gives ownership to the published one,
    // the same state that publishing leaves.
    EXPECT_FALSE(back.data(0)->isOwned());
}

TEST(StoredCacheDataRecord, UnownedEntriesReadBackAsNulls)
{
    int a = 1;
    StoredCacheData record(&a, DataDecimal, false);
    StoredCacheData back;
    QDataStream in(bytesOf(record));
    in >> back;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    ASSERT_EQ(back.dataCount(), 1);
    // An unowned object is written without a payload, so its address never reaches the stream and
    // nothing can be restored.
    EXPECT_EQ(back.data(0)->data(), nullptr);
    EXPECT_EQ(back.selectionData(0)->data(), nullptr);
}

// Read back, a record writes the bytes it was read from: an entry holding
// nothing keeps its kind, also when it stands before an owned entry.
TEST(StoredCacheDataRecord, ARecordReadBackWritesTheSameBytes)
{
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        // The record starts with a qint16, its kind and the entry count; each entry then repeats
        // the qint16, its own kind and a flag, with the object following only when the flag is
        // true.
        out << qint16(1) << qint32(DataRaster) << qint32(3);
        out << qint16(1) << qint32(DataRaster) << false;
        out << qint16(1) << qint32(DataRaster) << true << Raster(3, 2, Gray8, Color());
        out << qint16(1) << qint32(DataGraphic) << false;
    }
    StoredCacheData back;
    QDataStream in(written);
    in >> back;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    ASSERT_EQ(back.selectionCount(), 3);
    EXPECT_EQ(back.selectionData(0)->dataType(), DataRaster);
    EXPECT_EQ(back.selectionData(2)->dataType(), DataGraphic);
    ASSERT_NE(back.selectionData(1)->data(), nullptr);
    EXPECT_TRUE(back.selectionData(1)->isOwned());
    EXPECT_FALSE(back.data(1)->isOwned());
    EXPECT_TRUE(bytesOf(back) == written);
}

struct DamagedRecord
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QByteArray bytes;
};

class DamagedStoredRecords : public ::testing::TestWithParam<DamagedRecord>
{
};

TEST_P(DamagedStoredRecords, FailWithoutLargeAllocations)
{
    StoredCacheData back;
    QDataStream in(GetParam().bytes);
    in >> back;
    EXPECT_NE(in.status(), QDataStream::Ok);
    // The count in the header must not size the list: a claim of 2147483647 entries may leave at
    // most one behind.
    EXPECT_LE(back.dataCount(), 1);
}

// Ten bytes, 2 + 4 + 4, so the CutHeader case, which keeps five, ends inside the kind.
QByteArray header(qint32 type, qint32 count)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint16(1) << type << count;
    return bytes;
}

QByteArray truncatedRaster()
{
    StoredCacheData record(nullptr, DataRaster, false);
    record.replaceData(new Raster(8, 8, RGBA8, Color()), true, 0);
    record.copyToSelection();
    // The header takes 10 bytes and the entry's own fields 7, so 13 bytes are left for the raster
    // and the stream ends inside it.
    return bytesOf(record).left(30);
}

// These values are built while the tests are registered, before a test body runs, so the helpers
// cannot count on set-up done by a test.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStoredRecords,
    ::testing::Values(DamagedRecord{"HugeCount", header(5, 0x7FFFFFFF)},
                      DamagedRecord{"HugeCountOneEntry", header(5, 0x7FFFFFFF) + test::toBytes(CacheData())},
                      DamagedRecord{"NegativeCount", header(5, -1)},
                      DamagedRecord{"CutHeader", header(5, 1).left(5)},
                      DamagedRecord{"TruncatedRaster", truncatedRaster()}),
    [](const ::testing::TestParamInfo<DamagedRecord>& info) { return std::string(info.param.name); });

TEST(CachedParameterRecord, RoundTripResetsTheState)
{
    CachedParameter p{QVariant(2.5), 0x202};
    // The state starts at 7 so that the final 0 can only come from reading: neither the written
    // 0x202 nor the old value survives.
    CachedParameter back{QVariant(), 7};
    EXPECT_EQ(test::fromBytes(test::toBytes(p), back), QDataStream::Ok);
    EXPECT_EQ(back.value.toDouble(), 2.5);
    EXPECT_EQ(back.state, 0);
}

} // namespace cache_data_test
} // namespace krel
