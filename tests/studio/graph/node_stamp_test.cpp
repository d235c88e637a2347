// A node's modification stamp is shown in local time. The converted value
// is kept between changes of the stamp; what is shown and what records
// write must be exactly what a fresh conversion of the instant gives.

#include "studio/graph/node.h"
#include "studio/graph/stamp_batch.h"

#include <QDataStream>
#include <QDateTime>
#include <QVersionNumber>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace krel {
namespace node_stamp_test {

QByteArray bytesOf(const QDateTime& stamp)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << stamp;
    return bytes;
}

// What the stamp was before it was kept: the instant converted anew.
QDateTime fresh(const Node& node)
{
    return node.lastModified().toUTC().toLocalTime();
}

TEST(NodeStamp, ShownStampIsTheInstantInLocalTime)
{
    Node a("krel.test.stamp", 0);
    Node b("krel.test.stamp", 0);
    b.setParent(&a);
    for (int round = 0; round < 3; ++round) {
        b.markModified();
        for (const Node* n : {&a, &b}) {
            const QDateTime shown = n->lastModified();
            EXPECT_EQ(shown.timeSpec(), Qt::LocalTime);
            EXPECT_EQ(shown, fresh(*n));
            EXPECT_EQ(bytesOf(shown), bytesOf(fresh(*n)));
            EXPECT_EQ(n->lastModified(), shown) << "asking twice gives the same stamp";
        }
        EXPECT_EQ(a.lastModified(), b.lastModified()) << "one edit stamps the parents with its instant";
    }
    b.setParent(nullptr);
}

TEST(NodeStamp, ANewStampReplacesTheKeptOne)
{
    Node n("krel.test.stamp", 0);
    n.markModified();
    const QDateTime first = n.lastModified();
    // Wait for the clock to move so the instants differ.
    QDateTime later = QDateTime::currentDateTimeUtc();
    while (later.toMSecsSinceEpoch() <= first.toMSecsSinceEpoch())
        later = QDateTime::currentDateTimeUtc();
    n.markModified();
    EXPECT_GT(n.lastModified(), first);
    EXPECT_EQ(bytesOf(n.lastModified()), bytesOf(fresh(n)));

    // A copy takes the source's stamp and is then marked modified: its stamp
    // is the instant of the copy (the same millisecond as the source's only
    // when the clock has not moved), shown as a fresh conversion gives it.
    Node copy("krel.test.stamp", 0);
    copy.copyFrom(n);
    EXPECT_GE(copy.lastModified(), n.lastModified());
    EXPECT_EQ(bytesOf(copy.lastModified()), bytesOf(fresh(copy)));
}


// ---- stamps read back from records ----

// Sets the process's zone through TZ for as long as it lives.
class ZoneScope
{
public:
    explicit ZoneScope(const char* zone)
    {
        if (const char* was = std::getenv("TZ"))
            m_was = std::make_unique<std::string>(was);
        set(zone);
    }
    ~ZoneScope() { set(m_was ? m_was->c_str() : nullptr); }
    static void set(const char* zone)
    {
        if (zone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    std::unique_ptr<std::string> m_was;
};

// A node's header as it writes it, with its stamp replaced by `stamp`.
QByteArray headerWithStamp(const QDateTime& stamp)
{
    Node source("krel.test.stamp", 0);
    source.markModified();
    QByteArray header;
    {
        QDataStream out(&header, QIODevice::WriteOnly);
        source.writeBoilerplateToStream(out, Node::WriteInfo());
    }
    const QByteArray written = bytesOf(source.lastModified());
    const int at = header.indexOf(written);
    EXPECT_GE(at, 0);
    if (at >= 0)
        header.replace(at, written.size(), bytesOf(stamp));
    return header;
}

QDateTime readStampOf(const QByteArray& header)
{
    Node target("krel.test.stamp", 0);
    QDataStream in(header);
    Node::ReadInfo info;
    info.applicationVersion = QVersionNumber(1, 1, 7);
    target.readBoilerplateFromStream(in, info);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    return target.lastModified();
}

void expectSameStamp(const QDateTime& got, const QDateTime& plain, const std::string& what)
{
    EXPECT_EQ(got.isValid(), plain.isValid()) << what;
    EXPECT_EQ(got.timeSpec(), plain.timeSpec()) << what;
    EXPECT_EQ(got.toMSecsSinceEpoch(), plain.toMSecsSinceEpoch()) << what;
    EXPECT_EQ(got.offsetFromUtc(), plain.offsetFromUtc()) << what;
    EXPECT_EQ(got.isDaylightTime(), plain.isDaylightTime()) << what;
    EXPECT_EQ(got.toString(Qt::ISODateWithMs), plain.toString(Qt::ISODateWithMs)) << what;
    EXPECT_EQ(bytesOf(got), bytesOf(plain)) << what;
}

// The other instant showing the same wall time as `stamp` in the zone of
// the moment, when its wall time comes twice.
std::optional<QDateTime> otherInstant(const QDateTime& stamp)
{
    for (qint64 shift : {-3600000LL, -1800000LL, 1800000LL, 3600000LL}) {
        const QDateTime other = QDateTime::fromMSecsSinceEpoch(stamp.toMSecsSinceEpoch() + shift);
        if (other.date() == stamp.date() && other.time() == stamp.time())
            return other;
    }
    return std::nullopt;
}

// Zones as POSIX rules (no zone files needed), and wall times around their
// changes: in a gap, twice over, just either side, and plain days.
const char* const kZones[] = {
    "UTC0",
    "CET-1CEST,M3.5.0,M10.5.0/3",
    "EST5EDT,M3.2.0,M11.1.0",
    "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
    "<+0530>-5:30",
};

struct WallTime {
    QDate date;
    QTime time;
};

const WallTime kWallTimes[] = {
    {QDate(2026, 3, 29), QTime(2, 30, 0)},       // the gap in spring
    {QDate(2026, 3, 29), QTime(1, 59, 59, 999)}, // just before it
    {QDate(2026, 3, 29), QTime(3, 0, 0)},        // just after it
    {QDate(2026, 10, 25), QTime(2, 30, 15)},     // twice in autumn
    {QDate(2026, 3, 8), QTime(2, 15, 0)},        // the gap in another zone
    {QDate(2026, 11, 1), QTime(1, 30, 0)},       // twice there
    {QDate(2026, 10, 4), QTime(2, 10, 0)},       // a half-hour change
    {QDate(2026, 4, 5), QTime(1, 45, 0)},        // twice in it
    {QDate(2026, 7, 1), QTime(12, 0, 0, 250)},
    {QDate(2027, 1, 15), QTime(23, 59, 59)},
    {QDate(1999, 12, 31), QTime(23, 59, 59)},
};

// Read in a batch, a local stamp is what a plain read gives in the zone of
// the moment, the same wall time read again within the batch included,
// and a batch begun after a change of zone converts in the new zone.
TEST(NodeStamp, StampsReadInABatchAreThoseOfAPlainRead)
{
    std::vector<QByteArray> headers;
    for (const WallTime& w : kWallTimes)
        headers.push_back(headerWithStamp(QDateTime(w.date, w.time, Qt::LocalTime)));
    for (const char* zone : kZones) {
        const ZoneScope scope(zone);
        std::vector<QDateTime> plain;
        for (const QByteArray& header : headers)
            plain.push_back(readStampOf(header));
        const StampBatch batch;
        std::vector<QDateTime> first(headers.size());
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < headers.size(); ++i) {
                const std::string what = std::string(zone) + " "
                                         + kWallTimes[i].date.toString(Qt::ISODate).toStdString() + " "
                                         + kWallTimes[i].time.toString(Qt::ISODateWithMs).toStdString()
                                         + " round " + std::to_string(round);
                const QDateTime got = readStampOf(headers[i]);
                if (round == 0)
                    first[i] = got;
                else
                    expectSameStamp(got, first[i], what + ": the same wall time again in the batch");
                // A wall time the clocks pass twice does not say which of
                // the two instants it was: the C library picks one by the
                // conversion before it, so a plain read may give either.
                const std::optional<QDateTime> other = otherInstant(plain[i]);
                if (other && got.toMSecsSinceEpoch() == other->toMSecsSinceEpoch())
                    expectSameStamp(got, *other, what);
                else
                    expectSameStamp(got, plain[i], what);
            }
    }
}

// Stamps of other kinds are read as QDataStream reads them, in a batch or
// not.
TEST(NodeStamp, StampsNotInLocalTimeReadAsPlainReadsGiveThem)
{
    const ZoneScope scope(kZones[1]);
    const QDateTime kinds[] = {
        QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0), Qt::UTC),
        QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0), Qt::OffsetFromUTC, 3600 + 1800),
        QDateTime(),
    };
    for (const QDateTime& stamp : kinds) {
        const QByteArray header = headerWithStamp(stamp);
        const QDateTime plain = readStampOf(header);
        const StampBatch batch;
        expectSameStamp(readStampOf(header), plain, stamp.toString(Qt::ISODate).toStdString());
    }
}

// A cache's record keeps its evaluation time as an instant: read in a
// batch, every kind of stamp gives the instant a plain read of the
// QDateTime gives (either one for a wall time the clocks pass twice), the
// same wall time read again within the batch included; an invalid stamp
// gives the value the reader names for it.
TEST(NodeStamp, InstantsReadInABatchAreThoseOfAPlainRead)
{
    constexpr qint64 Invalid = std::numeric_limits<qint64>::min();
    const auto instantOf = [](const QByteArray& bytes) {
        QDataStream in(bytes);
        return readStampInstant(in, Invalid);
    };
    for (const char* zone : kZones) {
        const ZoneScope scope(zone);
        std::vector<QDateTime> stamps;
        for (const WallTime& w : kWallTimes)
            stamps.push_back(QDateTime(w.date, w.time, Qt::LocalTime));
        stamps.push_back(QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0), Qt::UTC));
        stamps.push_back(QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0), Qt::OffsetFromUTC, 3600 + 1800));
        stamps.push_back(QDateTime());
        std::vector<QByteArray> records;
        std::vector<QDateTime> plain;
        for (const QDateTime& stamp : stamps) {
            records.push_back(bytesOf(stamp));
            QDataStream in(records.back());
            QDateTime read;
            in >> read;
            plain.push_back(read);
            EXPECT_EQ(instantOf(records.back()), read.isValid() ? read.toMSecsSinceEpoch() : Invalid)
                << zone << " outside a batch";
        }
        const StampBatch batch;
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < records.size(); ++i) {
                const std::string what = std::string(zone) + " " + stamps[i].toString(Qt::ISODate).toStdString()
                                         + " round " + std::to_string(round);
                QDataStream in(records[i]);
                const qint64 got = readStampInstant(in, Invalid);
                EXPECT_EQ(in.status(), QDataStream::Ok) << what;
                EXPECT_TRUE(in.atEnd()) << what;
                if (!plain[i].isValid()) {
                    EXPECT_EQ(got, Invalid) << what;
                    continue;
                }
                const std::optional<QDateTime> other = otherInstant(plain[i]);
                if (other && got == other->toMSecsSinceEpoch())
                    continue;
                EXPECT_EQ(got, plain[i].toMSecsSinceEpoch()) << what;
            }
    }
}

// A stamp cut short in a batch fails the stream.
TEST(NodeStamp, AnInstantCutShortFailsTheStream)
{
    const QByteArray whole = bytesOf(QDateTime(QDate(2026, 7, 1), QTime(12, 0, 0), Qt::LocalTime));
    const StampBatch batch;
    for (int cut = 0; cut < whole.size(); ++cut) {
        QDataStream in(whole.left(cut));
        readStampInstant(in, -1);
        EXPECT_NE(in.status(), QDataStream::Ok) << "cut at " << cut;
    }
}

} // namespace node_stamp_test
} // namespace krel
