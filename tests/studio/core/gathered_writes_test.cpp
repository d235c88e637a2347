// Writes gathered in front of a file: the same bytes as writing straight
// into it, seeks that fill in lengths, every short write seen, and stretches
// copied from files written before only while those are the files written.

#include "studio/core/gathered_writes.h"

#include "studio/core/written_file.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QSaveFile>
#include <QTemporaryDir>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace krel {
namespace gathered_writes_test {

// A record stream as a save writes one: many small values, a large block,
// and a body whose length is filled in after it (seek back, then on).
QDataStream::Status writeRecords(QIODevice& device, int smallValues, int largeBytes)
{
    QDataStream out(&device);
    out << qint32(7) << QStringLiteral("head");
    for (int i = 0; i < smallValues; ++i)
        out << qint32(i) << double(i) * 0.5 << bool(i % 2);
    const qint64 lengthAt = device.pos();
    out << quint32(0);
    const qint64 start = device.pos();
    out.writeRawData(QByteArray(largeBytes, 'L').constData(), largeBytes);
    for (int i = 0; i < smallValues / 10; ++i)
        out << qint16(i);
    const qint64 end = device.pos();
    device.seek(lengthAt);
    out << quint32(end - start);
    device.seek(end);
    out << QByteArray("tail");
    return out.status();
}

QByteArray direct(int smallValues, int largeBytes, const QByteArray& before)
{
    QByteArray bytes = before;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    buffer.seek(before.size());
    writeRecords(buffer, smallValues, largeBytes);
    return bytes;
}

// The same bytes as writing straight into the device, from where the device
// stood, for records smaller and larger than one gathered block.
TEST(GatheredWrites, GiveTheBytesOfWritesStraightIntoTheDevice)
{
    struct Case {
        std::string name;
        int smallValues;
        int largeBytes;
        QByteArray before;
    };
    const std::vector<Case> cases = {
        {"tiny", 1, 0, QByteArray()},
        {"small values over several blocks", 200000, 10, QByteArray()},
        {"a block larger than the buffer", 10, 3 * 1024 * 1024 + 5, QByteArray()},
        {"both, after bytes already in the device", 150000, 1024 * 1024, QByteArray("already")},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.before;
        QBuffer target(&bytes);
        target.open(QIODevice::WriteOnly);
        target.seek(c.before.size());
        {
            GatheredWrites gathered(&target);
            writeRecords(gathered, c.smallValues, c.largeBytes);
            EXPECT_TRUE(gathered.finish()) << c.name;
        }
        EXPECT_EQ(bytes, direct(c.smallValues, c.largeBytes, c.before)) << c.name;
    }
}

// Saved through a save file, as projects and scratch files are: a file
// smaller than the stretch whose disk writes are started early, and one
// larger, whose length is then filled in where the writes were started.
TEST(GatheredWrites, ASaveFileHoldsTheBytesWritten)
{
    const int largeBytes[] = {2 * 1024 * 1024, 20 * 1024 * 1024};
    for (int large : largeBytes) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.bin"));
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        {
            GatheredWrites gathered(&file);
            writeRecords(gathered, 120000, large);
            ASSERT_TRUE(gathered.finish()) << large;
        }
        ASSERT_TRUE(file.commit()) << large;
        QFile back(path);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_TRUE(back.readAll() == direct(120000, large, QByteArray())) << large;
    }
}

// Bodies nested as node records nest them, written straight through: the
// bytes of bodies gathered in byte arrays, with lengths filled in among the
// gathered bytes, in bytes already handed over, and across the two.
void nestedGathered(QDataStream& out, int level, int leafBytes)
{
    out << qint32(level);
    QByteArray body;
    {
        QDataStream b(&body, QIODevice::WriteOnly);
        if (level == 0)
            b.writeRawData(QByteArray(leafBytes, char('a' + leafBytes % 26)).constData(), leafBytes);
        else
            for (int child = 0; child < 3; ++child)
                nestedGathered(b, level - 1, leafBytes + child * 1001);
        b << qint16(level);
    }
    out << body;
}

void nestedInPlace(QDataStream& out, int level, int leafBytes)
{
    out << qint32(level);
    writeByteArrayRecord(out, [&](QDataStream& b) {
        if (level == 0)
            b.writeRawData(QByteArray(leafBytes, char('a' + leafBytes % 26)).constData(), leafBytes);
        else
            for (int child = 0; child < 3; ++child)
                nestedInPlace(b, level - 1, leafBytes + child * 1001);
        b << qint16(level);
    });
}

TEST(GatheredWrites, NestedBodiesWrittenStraightThroughAreTheGatheredOnes)
{
    // Leaf sizes around the block size put lengths on every side of it.
    const int leafSizes[] = {0, 3, 40000, 349000, 1024 * 1024 - 9, 1024 * 1024 + 3};
    for (int leaf : leafSizes) {
        QByteArray expected("x");
        {
            QDataStream out(&expected, QIODevice::WriteOnly | QIODevice::Append);
            nestedGathered(out, 3, leaf);
            out << qint32(-1);
        }
        QByteArray bytes("x");
        QBuffer target(&bytes);
        target.open(QIODevice::WriteOnly);
        target.seek(1);
        {
            GatheredWrites gathered(&target);
            QDataStream out(&gathered);
            nestedInPlace(out, 3, leaf);
            out << qint32(-1);
            EXPECT_EQ(out.status(), QDataStream::Ok) << leaf;
            EXPECT_TRUE(gathered.finish()) << leaf;
        }
        EXPECT_EQ(bytes.size(), expected.size()) << leaf;
        EXPECT_TRUE(bytes == expected) << leaf;
    }
}

// A device that takes only so many bytes, and then answers a short count.
class ShortDevice : public QBuffer
{
public:
    explicit ShortDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 room = std::max<qint64>(0, m_limit - buffer().size());
        return QBuffer::writeData(data, std::min(size, room));
    }

private:
    qint64 m_limit;
};

// A short write of the device fails the stream, or the finish when it comes
// with the last bytes; nothing after it is taken. A device with room for
// everything takes it all.
TEST(GatheredWrites, AShortWriteOfTheDeviceIsAFailure)
{
    const QByteArray whole = direct(100000, 2 * 1024 * 1024, QByteArray());
    const qint64 limits[] = {0, 10, 1024 * 1024 - 1, 1024 * 1024 + 7, whole.size() - 1, whole.size()};
    for (qint64 limit : limits) {
        ShortDevice target(limit);
        GatheredWrites gathered(&target);
        const QDataStream::Status status = writeRecords(gathered, 100000, 2 * 1024 * 1024);
        const bool finished = gathered.finish();
        if (limit >= whole.size()) {
            EXPECT_EQ(status, QDataStream::Ok);
            EXPECT_TRUE(finished);
            EXPECT_EQ(target.buffer(), whole);
            continue;
        }
        EXPECT_TRUE(status != QDataStream::Ok || !finished) << limit;
        EXPECT_FALSE(gathered.finish()) << "a failure stays, " << limit;
        EXPECT_LE(target.buffer().size(), limit);
    }
}

// ---- Copies from files written before ----

// Bytes that differ from place to place and from file to file.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + (i >> 9) + seed * 7) & 0xff);
    return bytes;
}

// Written and committed as a scratch file is, and noted as written.
std::shared_ptr<WrittenFile> commitFile(const QString& path, const QByteArray& bytes)
{
    auto written = std::make_shared<WrittenFile>();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return written;
    written->noteWritten(file.handle());
    if (file.commit())
        written->noteCommitted(path);
    return written;
}

QByteArray contents(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// One step of a write: bytes written, or (`source` 0 or 1) a stretch of
// one of two files copied.
struct Step
{
    int source;
    qint64 offset;
    qint64 length;
    QByteArray bytes;
};

Step put(const QByteArray& bytes)
{
    return {-1, 0, 0, bytes};
}

Step copy(int source, qint64 offset, qint64 length)
{
    return {source, offset, length, QByteArray()};
}

// Copies give the bytes of the stretches copied, wherever they stand among
// the bytes written: stretches that follow each other in both files (made
// as one),
// stretches apart, from two files, larger than the stretch whose disk
// writes are started early, and inside a body whose length is filled in
// after them.
TEST(GatheredWrites, CopiesGiveTheBytesOfTheStretchesCopied)
{
    QTemporaryDir dir;
    const QByteArray first = pattern(9 * 1024 * 1024 + 5, 1);
    const QByteArray second = pattern(70000, 2);
    const std::shared_ptr<WrittenFile> sources[] = {commitFile(dir.filePath(QStringLiteral("first")), first),
                                                   commitFile(dir.filePath(QStringLiteral("second")), second)};
    ASSERT_TRUE(sources[0]->isCommitted());
    ASSERT_TRUE(sources[1]->isCommitted());
    const QByteArray* bytesOf[] = {&first, &second};

    struct Case {
        std::string name;
        std::vector<Step> steps;
        bool inBody;
    };
    const qint64 whole = first.size();
    const std::vector<Case> cases = {
        {"a whole file", {copy(0, 0, whole)}, false},
        {"stretches that follow each other",
         {put("head"), copy(0, 0, 1000), copy(0, 1000, 5000000), copy(0, 5001000, whole - 5001000), put("tail")},
         false},
        {"stretches apart, from two files",
         {copy(0, 100, 200), put(QByteArray(3000, 's')), copy(1, 0, 10), copy(0, 50, 10), copy(1, 5, 69990),
          copy(1, 10, 10), put("end")},
         false},
        {"inside a body", {put("a"), copy(1, 7, 40000), put(QByteArray(2 * 1024 * 1024, 'b')), copy(0, 3, 8500000)},
         true},
    };
    for (const Case& c : cases) {
        const std::string& name = c.name;
        QByteArray expected;
        for (const Step& step : c.steps)
            expected += step.source < 0 ? step.bytes : bytesOf[step.source]->mid(int(step.offset), int(step.length));
        if (c.inBody) {
            QByteArray framed;
            QDataStream out(&framed, QIODevice::WriteOnly);
            out << qint32(9) << expected << qint32(-9);
            expected = framed;
        }
        const QString path = dir.filePath(QStringLiteral("copied"));
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        {
            GatheredWrites gathered(&file);
            QDataStream out(&gathered);
            const auto write = [&](QDataStream& into) {
                for (const Step& step : c.steps) {
                    if (step.source < 0)
                        into.writeRawData(step.bytes.constData(), step.bytes.size());
                    else
                        EXPECT_TRUE(gathered.copyFrom(sources[step.source], step.offset, step.length)) << name;
                }
            };
            if (c.inBody) {
                out << qint32(9);
                writeByteArrayRecord(out, write);
                out << qint32(-9);
            } else {
                write(out);
            }
            EXPECT_EQ(out.status(), QDataStream::Ok) << name;
            EXPECT_TRUE(gathered.finish()) << name;
            EXPECT_FALSE(gathered.copyFailed()) << name;
        }
        ASSERT_TRUE(file.commit()) << name;
        const QByteArray written = contents(path);
        EXPECT_EQ(written.size(), expected.size()) << name;
        EXPECT_TRUE(written == expected) << name;
    }
    EXPECT_TRUE(sources[0]->isCommitted());
    EXPECT_TRUE(sources[1]->isCommitted());
}

// A file that is no longer the one written (or was never committed) is not
// copied from: the copy is refused with nothing written, the file is
// forgotten, and the write goes on. So is a stretch the file cannot hold,
// and a copy into a device that is no file.
TEST(GatheredWrites, ACopyFromAFileThatIsNotTheOneWrittenIsRefused)
{
    const QByteArray original = pattern(100000, 3);
    const auto rewrite = [](const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
        QFile out(path);
        ASSERT_TRUE(out.open(mode));
        ASSERT_EQ(out.write(bytes), bytes.size());
    };
    struct Case {
        std::string name;
        std::function<void(const QString& path)> change;
        bool forgotten;
    };
    const std::vector<Case> cases = {
        {"left as it was, a stretch past its end", [](const QString&) {}, false},
        {"removed", [](const QString& path) { QFile::remove(path); }, true},
        {"cut short", [&](const QString& path) { QFile(path).resize(original.size() / 2); }, true},
        {"rewritten in place",
         [&](const QString& path) { rewrite(path, pattern(original.size(), 4), QIODevice::ReadWrite); }, true},
        {"replaced by a file of the same size",
         [&](const QString& path) {
             rewrite(path + QStringLiteral(".other"), pattern(original.size(), 5), QIODevice::WriteOnly);
             ASSERT_EQ(std::rename(QFile::encodeName(path + QStringLiteral(".other")).constData(),
                                   QFile::encodeName(path).constData()),
                       0);
         },
         true},
        {"grown", [&](const QString& path) { rewrite(path, "more", QIODevice::Append); }, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString sourcePath = dir.filePath(QStringLiteral("source"));
        const std::shared_ptr<WrittenFile> source = commitFile(sourcePath, original);
        ASSERT_TRUE(source->isCommitted()) << c.name;
        c.change(sourcePath);
        const QString path = dir.filePath(QStringLiteral("copied"));
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        {
            GatheredWrites gathered(&file);
            QDataStream out(&gathered);
            out.writeRawData("head", 4);
            if (c.forgotten)
                EXPECT_FALSE(gathered.copyFrom(source, 0, 10)) << c.name;
            else
                EXPECT_FALSE(gathered.copyFrom(source, original.size() - 10, 11)) << c.name;
            EXPECT_EQ(gathered.pos(), 4) << c.name;
            EXPECT_EQ(source->isCommitted(), !c.forgotten) << c.name;
            out.writeRawData("tail", 4);
            EXPECT_TRUE(gathered.finish()) << c.name;
            EXPECT_FALSE(gathered.copyFailed()) << c.name;
        }
        ASSERT_TRUE(file.commit()) << c.name;
        EXPECT_EQ(contents(path), QByteArray("headtail")) << c.name;
    }

    QTemporaryDir dir;
    auto uncommitted = std::make_shared<WrittenFile>();
    {
        QSaveFile file(dir.filePath(QStringLiteral("uncommitted")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(original), original.size());
        ASSERT_TRUE(file.flush());
        uncommitted->noteWritten(file.handle());
        ASSERT_TRUE(file.commit());
    }
    const std::shared_ptr<WrittenFile> committed = commitFile(dir.filePath(QStringLiteral("committed")), original);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    GatheredWrites intoMemory(&buffer);
    EXPECT_FALSE(intoMemory.copyFrom(committed, 0, 10)) << "a device that is no file";
    EXPECT_TRUE(committed->isCommitted());
    QSaveFile file(dir.filePath(QStringLiteral("copied")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    GatheredWrites gathered(&file);
    EXPECT_FALSE(gathered.copyFrom(uncommitted, 0, 10)) << "a file never committed";
    EXPECT_TRUE(gathered.finish());
}

// The source cut short after the copy was accepted and before it was made:
// the write fails at the finish, says a copy failed, and the source is
// forgotten; so it does when the copy is made by the next write.
TEST(GatheredWrites, ACopyThatFailsUnderTheWriteFailsTheFinish)
{
    const QByteArray original = pattern(3 * 1024 * 1024, 6);
    for (bool writeAfter : {false, true}) {
        QTemporaryDir dir;
        const QString sourcePath = dir.filePath(QStringLiteral("source"));
        const std::shared_ptr<WrittenFile> source = commitFile(sourcePath, original);
        QSaveFile file(dir.filePath(QStringLiteral("copied")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        GatheredWrites gathered(&file);
        QDataStream out(&gathered);
        ASSERT_TRUE(gathered.copyFrom(source, 1000, 2 * 1024 * 1024)) << writeAfter;
        QFile(sourcePath).resize(1024 * 1024 + 5);
        if (writeAfter) {
            out << qint32(1);
            EXPECT_NE(out.status(), QDataStream::Ok);
        }
        EXPECT_FALSE(gathered.finish()) << writeAfter;
        EXPECT_TRUE(gathered.copyFailed()) << writeAfter;
        EXPECT_FALSE(source->isCommitted()) << writeAfter;
    }
}

// The descriptors of the folder's files this process still holds, by what
// they name (a file replaced since shows as "<path> (deleted)").
QStringList openFilesIn(const QString& folder)
{
    QStringList open;
    const QString prefix = QDir(folder).canonicalPath() + QLatin1Char('/');
    const QFileInfoList handles = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo& handle : handles) {
        const QString target = handle.symLinkTarget();
        if (target.startsWith(prefix))
            open.append(target);
    }
    return open;
}

// The files copied from are let go of once the write is over, whether it
// replaced the file it copied from (whose last descriptor then frees it),
// wrote another, or was given up: a descriptor kept would hold a replaced
// scene's blocks on the disk for as long as the process runs.
TEST(GatheredWrites, TheFilesCopiedFromAreLetGoOfAfterTheWrite)
{
    if (!QDir(QStringLiteral("/proc/self/fd")).exists())
        GTEST_SKIP() << "no descriptor table to read";
    const QByteArray original = pattern(3 * 1024 * 1024 + 11, 7);
    enum class End { ReplacesTheSource, WritesAnotherFile, GivenUp };
    for (End end : {End::ReplacesTheSource, End::WritesAnotherFile, End::GivenUp}) {
        const int name = int(end);
        QTemporaryDir dir;
        const QString sourcePath = dir.filePath(QStringLiteral("scene"));
        const std::shared_ptr<WrittenFile> source = commitFile(sourcePath, original);
        ASSERT_TRUE(source->isCommitted()) << name;
        const QString path = end == End::ReplacesTheSource ? sourcePath : dir.filePath(QStringLiteral("other"));
        {
            QSaveFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
            GatheredWrites gathered(&file);
            QDataStream out(&gathered);
            out << qint32(5);
            ASSERT_TRUE(gathered.copyFrom(source, 0, 2 * 1024 * 1024)) << name;
            out << qint32(6);
            ASSERT_TRUE(gathered.copyFrom(source, 2 * 1024 * 1024 + 3, 1000)) << name;
            EXPECT_TRUE(gathered.finish()) << name;
            EXPECT_TRUE(openFilesIn(dir.path()).contains(QFileInfo(sourcePath).canonicalFilePath()))
                << name << ": the source is read while the write lasts";
            if (end == End::GivenUp)
                file.cancelWriting();
            else
                ASSERT_TRUE(file.commit()) << name;
        }
        GatheredWrites::waitForClosedSources();
        EXPECT_EQ(openFilesIn(dir.path()).join(QLatin1Char('\n')).toStdString(), "") << name;
        QByteArray expected;
        {
            QDataStream out(&expected, QIODevice::WriteOnly);
            out << qint32(5);
            out.writeRawData(original.constData(), 2 * 1024 * 1024);
            out << qint32(6);
            out.writeRawData(original.constData() + 2 * 1024 * 1024 + 3, 1000);
        }
        if (end != End::GivenUp)
            EXPECT_TRUE(contents(path) == expected) << name;
        else
            EXPECT_TRUE(contents(sourcePath) == original) << name;
    }
}

} // namespace gathered_writes_test
} // namespace krel
