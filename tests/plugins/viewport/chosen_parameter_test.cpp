// The parameter a person chose in the dope sheet or the curve editor stays
// chosen while its node lives, and a node made later in the place of one
// that went is not taken for it.

#include "plugins/viewport/keyed_parameters.h"

#include "studio/graph/node.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

namespace krel {
namespace chosen_parameter_test {

using viewport::ChosenParameter;
using viewport::KeyedParameter;

TEST(ChosenParameter, IsTheNodeItWasChosenOnNotAnotherAtItsAddress)
{
    Node node(QByteArrayLiteral("krel.test.keyed"), 0);
    node.setUniqueId(QUuid::createUuid());
    const QVector<KeyedParameter> keyed{{&node, 8, QStringLiteral("Angle")}, {&node, 15, QStringLiteral("Opacity")}};
    ChosenParameter* chosen = ChosenParameter::instance();
    QSignalSpy told(chosen, &ChosenParameter::chosen);

    chosen->choose(keyed.at(1));
    EXPECT_EQ(chosen->resolve(keyed).id, 15u);
    chosen->choose(keyed.at(1));
    EXPECT_EQ(told.count(), 1) << "choosing the chosen one again tells nothing";

    // The node that stands at the address now is another one: the first
    // keyed parameter is shown, and choosing the same row tells of it.
    node.setUniqueId(QUuid::createUuid());
    EXPECT_EQ(chosen->resolve(keyed).id, 8u);
    chosen->choose(keyed.at(1));
    EXPECT_EQ(told.count(), 2);
    EXPECT_EQ(chosen->resolve(keyed).id, 15u);

    EXPECT_EQ(chosen->resolve({}).node, nullptr);
    chosen->choose(KeyedParameter());
}

} // namespace chosen_parameter_test
} // namespace krel
