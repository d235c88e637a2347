#pragma once
// Screenshot checks for widget tests: a widget's grab() against a reference
// PNG checked in under references/ beside this file.
//
// A picture matches when at least 99.5 % of its pixels are within 8 of the
// reference on every channel (alpha included). A failing comparison writes
// the picture it got, `<name>.<suite>.<test>.<process id>.actual.png`, into
// the folder of the test's XML report (else the temporary folder) and names
// it in the failure.
// References change only by a deliberate commit: running with
// KREL_UPDATE_REFERENCES=1 writes the picture got as the new reference.
//
// Pictures with text use DejaVu Sans (Debian's fonts-dejavu-core):
// `ReferenceFont` sets it as the application's font for one test.

#include "support/picture_output.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace krel::test {

inline QString referenceDirectory()
{
    return QDir::cleanPath(QStringLiteral(KREL_TEST_DATA_DIR) + QStringLiteral("/../references"));
}

struct ImageDifference
{
    qint64 pixels = 0;
    qint64 matching = 0;
    int worstChannel = 0;
    double matchingFraction() const { return pixels ? double(matching) / double(pixels) : 0.0; }
};

// Both pictures must have the same size; pixels are compared as straight
// ARGB.
inline ImageDifference compareImages(const QImage& got, const QImage& reference, int tolerance)
{
    ImageDifference diff;
    const QImage a = got.convertToFormat(QImage::Format_ARGB32);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size())
        return diff;
    diff.pixels = qint64(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                    std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
            diff.worstChannel = std::max(diff.worstChannel, d);
            if (d <= tolerance)
                ++diff.matching;
        }
    }
    return diff;
}

inline ::testing::AssertionResult matchesReference(const QImage& got, const QString& name, int tolerance = 8,
                                                   double requiredFraction = 0.995)
{
    const QString referencePath = referenceDirectory() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (qEnvironmentVariableIntValue("KREL_UPDATE_REFERENCES") == 1) {
        QDir().mkpath(referenceDirectory());
        if (!got.save(referencePath))
            return ::testing::AssertionFailure() << "cannot write " << referencePath.toStdString();
        return ::testing::AssertionSuccess() << "reference written";
    }
    const QImage reference(referencePath);
    const auto keepActual = [&] {
        const QString path = actualPicturePath(name);
        got.save(path);
        return path.toStdString();
    };
    if (reference.isNull())
        return ::testing::AssertionFailure()
               << "no reference " << referencePath.toStdString() << "; the picture got is " << keepActual();
    if (reference.size() != got.size())
        return ::testing::AssertionFailure()
               << name.toStdString() << ": size " << got.width() << "x" << got.height() << ", reference "
               << reference.width() << "x" << reference.height() << "; the picture got is " << keepActual();
    const ImageDifference diff = compareImages(got, reference, tolerance);
    if (diff.matchingFraction() < requiredFraction)
        return ::testing::AssertionFailure()
               << name.toStdString() << ": " << diff.matchingFraction() * 100.0 << " % of pixels within "
               << tolerance << " (worst channel difference " << diff.worstChannel
               << "); the picture got is " << keepActual();
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult matchesReference(QWidget* widget, const QString& name, int tolerance = 8,
                                                   double requiredFraction = 0.995)
{
    return matchesReference(widget->grab().toImage(), name, tolerance, requiredFraction);
}

// Sets DejaVu Sans as the application's font while it lives.
class ReferenceFont
{
public:
    ReferenceFont()
        : m_previous(QApplication::font())
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        font.setHintingPreference(QFont::PreferNoHinting);
        QApplication::setFont(font);
    }
    ~ReferenceFont() { QApplication::setFont(m_previous); }
    ReferenceFont(const ReferenceFont&) = delete;
    ReferenceFont& operator=(const ReferenceFont&) = delete;

private:
    QFont m_previous;
};

} // namespace krel::test
