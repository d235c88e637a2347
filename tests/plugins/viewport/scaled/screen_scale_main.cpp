// One executable serves the canvas on two screen densities. The scale is
// read when the application object is made, so each density runs in a
// process of its own: CTest starts this executable once per density with
// KREL_TEST_SCREEN_SCALE set, and each run takes the suites written for
// that density.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

#include <cstdio>

int krelRunTests(int& argc, char** argv)
{
    struct Density
    {
        const char* scale;
        const char* suites;
    };
    // Twice the density: the canvas composes at the device's own pixels.
    // One and a half: the canvas keeps its one-pixel picture enlarged.
    static const Density densities[] = {
        {"2", "ScaledCanvas.*:DensePicture.*"},
        {"1.5", "FractionalCanvas.*"},
    };
    const QByteArray asked = qgetenv("KREL_TEST_SCREEN_SCALE");
    const Density* density = &densities[0];
    if (!asked.isEmpty()) {
        density = nullptr;
        for (const Density& d : densities)
            if (asked == d.scale)
                density = &d;
        if (!density) {
            std::fprintf(stderr, "KREL_TEST_SCREEN_SCALE=%s: no tests are written for that density\n",
                         asked.constData());
            return 2;
        }
    }
    // A filter given on the command line narrows within the density's suites.
    const std::string given = ::testing::GTEST_FLAG(filter);
    std::string filter = density->suites;
    if (given != "*")
        filter = given;
    ::testing::GTEST_FLAG(filter) = filter;
    qputenv("QT_SCALE_FACTOR", density->scale);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
