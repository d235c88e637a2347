// An edit back to its start value must record nothing, so QVariant
// equality has to compare the values parameters hold, not their bytes.

#include "undo_test_support.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "studio/parameters/falloff_curve.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/multi_option_selection.h"

#include <gtest/gtest.h>

#include <functional>

namespace krel::test {
namespace value_equality_test {

// Checks that separately built variants compare equal when their values match and unequal when a
// detail differs. A case supplies make for the value and other for a near neighbour, and one
// parameterised test runs them all. Some values pass through a stream first, so that equal
// contents do not share storage.
struct EqualityCase {
    const char* name;
    // Each call builds a fresh value with its own storage.
    std::function<QVariant()> make;
    std::function<QVariant()> other;
};

// Reads the written value into a default-made T. An ordinary copy may share storage with its
// source and match by pointer alone, while this one has to match by content.
template <class T>
QVariant throughStream(const T& value)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
    }
    T copy;
    QDataStream in(bytes);
    in >> copy;
    return QVariant::fromValue(copy);
}

Material redMaterial(double green)
{
    Material material;
    material.setFillColor(Color(1.0, green, 0.0, 0.0, 1.0));
    return material;
}

// Holds two elements: index 3 gives 3 and 5, index 4 gives 4 and 6.
GraphicMask pointMask(unsigned int index)
{
    GraphicMask mask(PointComponent);
    mask.appendMask(ComponentMask(std::vector<unsigned int>{index, index + 2}));
    return mask;
}

class ValueEqualityTest : public ::testing::TestWithParam<EqualityCase>
{
protected:
    // Googletest generates the parameters before SetUp runs, so a case must not build its variants
    // early. make and other are called in the test body, after this registration.
    void SetUp() override { registerValueTypes(); }
};

// The second check guards against a comparison that calls any two values of a type equal, which
// would make real edits look like none.
TEST_P(ValueEqualityTest, EqualValuesCompareEqualAsVariants)
{
    const QVariant a = GetParam().make();
    const QVariant b = GetParam().make();
    EXPECT_TRUE(a == b) << GetParam().name;
    EXPECT_FALSE(a == GetParam().other()) << GetParam().name;
}

// Neighbours differ in little: the size is 3 by 4 against 4 by 3, which a comparison of areas
// would miss, and the options 1 and 3 are set against 1 alone.
INSTANTIATE_TEST_SUITE_P(
    ParameterValues, ValueEqualityTest,
    ::testing::Values(
        EqualityCase {"point", [] { return QVariant::fromValue(point_d(1.5, 2)); },
                      [] { return QVariant::fromValue(point_d(1.5, 3)); }},
        EqualityCase {"rect", [] { return QVariant::fromValue(rect_d(0, 0, 4, 5)); },
                      [] { return QVariant::fromValue(rect_d(0, 0, 4, 6)); }},
        EqualityCase {"bounds", [] { return QVariant::fromValue(bounds_d(0, 0, 4, 5)); },
                      [] { return QVariant::fromValue(bounds_d(1, 0, 4, 5)); }},
        EqualityCase {"size", [] { return QVariant::fromValue(size_d(3, 4)); },
                      [] { return QVariant::fromValue(size_d(4, 3)); }},
        EqualityCase {"layer transform", [] { return QVariant::fromValue(LayerTransform {1, 2, 1, 1, 0, 0, 0}); },
                      [] { return QVariant::fromValue(LayerTransform {1, 2, 1, 1, 45, 0, 0}); }},
        EqualityCase {"transform", [] { return QVariant::fromValue(trans_affine(1, 0, 0, 1, 5, 6)); },
                      [] { return QVariant::fromValue(trans_affine(1, 0, 0, 1, 5, 7)); }},
        EqualityCase {"material", [] { return throughStream(redMaterial(0.25)); },
                      [] { return QVariant::fromValue(redMaterial(0.5)); }},
        EqualityCase {"mask", [] { return throughStream(pointMask(3)); },
                      [] { return QVariant::fromValue(pointMask(4)); }},
        EqualityCase {"component mask", [] { return QVariant::fromValue(ComponentMask(std::vector<unsigned int>{1, 5})); },
                      [] { return QVariant::fromValue(ComponentMask(std::vector<unsigned int>{1, 6})); }},
        EqualityCase {"gradient", [] { return throughStream(Gradient()); },
                      [] {
                          Gradient g;
                          // The added colour sets this gradient apart from the default one in
                          // make.
                          g.addColor(Color(0.5, 0.5, 0.5, 0, 1), 0.5, 0.5);
                          return QVariant::fromValue(g);
                      }},
        EqualityCase {"falloff", [] { return QVariant::fromValue(FalloffCurve(point_d(0, 0), point_d(1, 1))); },
                      [] { return QVariant::fromValue(FalloffCurve(point_d(0, 1), point_d(1, 0))); }},
        EqualityCase {"options", [] { return QVariant::fromValue(MultiOptionSelection(QVector<quint32>{1, 3})); },
                      [] { return QVariant::fromValue(MultiOptionSelection(QVector<quint32>{1})); }},
        EqualityCase {"colour", [] { return QVariant::fromValue(Color(0.1, 0.2, 0.3, 0, 1)); },
                      [] { return QVariant::fromValue(Color(0.1, 0.2, 0.4, 0, 1)); }}),
    [](const ::testing::TestParamInfo<EqualityCase>& info) {
        // Googletest test names may not contain spaces, so "layer transform" becomes
        // "layertransform". Names must stay unique after this.
        QString name = QString::fromUtf8(info.param.name);
        name.remove(QLatin1Char(' '));
        return name.toStdString();
    });

} // namespace value_equality_test
} // namespace krel::test
