// Bit-exact fingerprints of boolean results, for work on the engine's speed:
// a change meant to make the same results faster must leave every
// fingerprint as it was. Set KREL_BOOLEAN_FINGERPRINTS to a file name and
// run this test before and after the change, then compare the two files;
// KREL_BOOLEAN_FINGERPRINT_PAIRS sets how many corpus pairs are taken
// (3,000 unless told). Without the variable the tests make sure the
// fingerprint sees what a result is made of and that the results still
// match the fingerprints recorded in data/.

#include "boolean_corpus.h"
#include "boolean_fixtures.h"

#include "bench/boolean/boolean_shapes.h"
#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/geometry/fb_bezier_intersection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace boolean_fingerprint_test {

using namespace krel;
using namespace krel::test;

using Mode = GraphicBooleaner::BooleanMode;

// FNV-1a over the exact bits of everything a result is made of.
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    void number(double v) { bytes(&v, sizeof v); }
    void number(std::uint64_t v) { bytes(&v, sizeof v); }
    void point(point_d p)
    {
        number(p.x);
        number(p.y);
    }
    void box(const bounds_d& b)
    {
        number(b.x1);
        number(b.y1);
        number(b.x2);
        number(b.y2);
    }
};

std::uint64_t fingerprint(const Graphic& g, const GraphicBooleaner& op)
{
    Hasher h;
    h.number(std::uint64_t(g.points.size()));
    for (const point_d& p : g.points)
        h.point(p);
    h.box(g.bounds);
    h.number(std::uint64_t(g.segments.size()));
    for (const Segment& s : g.segments) {
        h.number(s.length);
        h.box(s.bounds);
        h.number(std::uint64_t(s.spans.size()));
        for (const Span& sp : s.spans) {
            h.number(std::uint64_t(sp.startPoint) << 32 | sp.endPoint);
            h.number(std::uint64_t(sp.type));
            h.point(sp.startPosition);
            h.point(sp.endPosition);
            h.point(point_d(sp.controlOut.x, sp.controlOut.y));
            h.point(point_d(sp.controlIn.x, sp.controlIn.y));
            h.number(sp.length);
            h.box(sp.bounds);
        }
    }
    for (const std::vector<Path>* list : {&g.paths, &g.compoundPaths}) {
        h.number(std::uint64_t(list->size()));
        for (const Path& p : *list) {
            h.number(std::uint64_t(p.orientation));
            for (const PathSegment& e : p.segments)
                h.number(std::uint64_t(e.segment) << 2 | std::uint64_t(e.reversed) << 1 | std::uint64_t(e.newContour));
        }
    }
    h.number(std::uint64_t(op.intersections.size()));
    for (const auto& x : op.intersections) {
        h.number(x->parameter1);
        h.number(x->parameter2);
    }
    return h.h;
}

std::uint64_t runMode(const Graphic& a, const Graphic& b, Mode mode)
{
    Graphic result = a;
    GraphicBooleaner op(&result, const_cast<Graphic*>(&b), mode);
    return fingerprint(result, op);
}

Graphic shapeGraphic(const bench_shapes::Outline& o) { return bench_shapes::toGraphic(o); }

TEST(BooleanFingerprint, SeesEveryPartOfAResult)
{
    const Graphic a = rectangle(0, 0, 100, 100);
    const Graphic b = rectangle(50, 50, 150, 150);
    const std::uint64_t unite = runMode(a, b, GraphicBooleaner::Union);
    EXPECT_EQ(unite, runMode(a, b, GraphicBooleaner::Union));
    EXPECT_NE(unite, runMode(a, b, GraphicBooleaner::IntersectionRemove));
    // A shift in the last bit of one coordinate is seen.
    Graphic moved = b;
    moved.points[0].x = std::nextafter(moved.points[0].x, 1e9);
    moved.recalculate();
    EXPECT_NE(unite, runMode(a, moved, GraphicBooleaner::Union));
}

std::string hex(std::uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
}

// One line per corpus pair (the eight modes), then the benchmark shapes,
// then each step of the running union of circles.
std::vector<std::string> fingerprintLines(int pairs)
{
    std::vector<std::string> lines;
    auto modes = [](const Graphic& a, const Graphic& b) {
        std::string line;
        for (int mode = 0; mode < 8; ++mode)
            line += ' ' + hex(runMode(a, b, Mode(mode)));
        return line;
    };
    for (int i = 0; i < pairs; ++i) {
        CorpusMaker maker {std::uint64_t(i)};
        const CorpusPair pair = maker.make();
        lines.push_back("pair " + std::to_string(i) + modes(corpusGraphic(pair.a), corpusGraphic(pair.b)));
    }
    struct Named {
        const char* name;
        bench_shapes::Outline a;
        bench_shapes::Outline b;
    };
    const Named shapes[] = {
        {"wavy1000", bench_shapes::wavy(0, 0, 1000, 0.0), bench_shapes::wavy(3, 2, 1000, M_PI / 2)},
        {"wavy200", bench_shapes::wavy(0, 0, 200, 0.0), bench_shapes::wavy(3, 2, 200, M_PI / 2)},
        {"star200", bench_shapes::star(0, 0, 200), bench_shapes::star(150, 60, 200)},
    };
    for (const Named& s : shapes)
        lines.push_back(s.name + modes(shapeGraphic(s.a), shapeGraphic(s.b)));
    Graphic running;
    for (const bench_shapes::Outline& o : bench_shapes::circleGrid()) {
        Graphic s = shapeGraphic(o);
        GraphicBooleaner op(&running, &s, GraphicBooleaner::Union);
        lines.push_back("circles " + hex(fingerprint(running, op)));
    }
    return lines;
}

TEST(BooleanFingerprint, WritesTheCorpusFingerprints)
{
    const char* file = std::getenv("KREL_BOOLEAN_FINGERPRINTS");
    if (!file || !*file)
        GTEST_SKIP() << "KREL_BOOLEAN_FINGERPRINTS names no file";
    int pairs = 3000;
    if (const char* v = std::getenv("KREL_BOOLEAN_FINGERPRINT_PAIRS"))
        pairs = std::max(1, std::atoi(v));
    std::ofstream out(file);
    ASSERT_TRUE(out.good()) << file;
    for (const std::string& line : fingerprintLines(pairs))
        out << line << '\n';
    EXPECT_TRUE(out.good());
}

// The results as they were before the operations were made faster, bit for
// bit: the shortcuts taken since (measures kept from the cuts, the fat-line
// clip settled without its hull, inside tests made only when an answer
// needs them) must give exactly what the plain computations gave. The file
// holds the first lines the test above writes; a change meant to alter
// results writes them anew.
TEST(BooleanFingerprint, ResultsMatchTheRecordedFingerprints)
{
    std::ifstream in(KREL_TEST_DATA_DIR "/result_fingerprints.txt");
    ASSERT_TRUE(in.good());
    std::vector<std::string> recorded;
    int pairs = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("pair ", 0) == 0)
            ++pairs;
        recorded.push_back(line);
    }
    const std::vector<std::string> lines = fingerprintLines(pairs);
    ASSERT_EQ(lines.size(), recorded.size());
    int differing = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] != recorded[i] && ++differing <= 10)
            ADD_FAILURE() << "now:  " << lines[i] << "\nwas:  " << recorded[i];
    EXPECT_EQ(differing, 0);
}

} // namespace boolean_fingerprint_test
