/*
 * Defines the category ids that node records put in their categories list. They are plain
 * constants, each made of a shared prefix and the member's name in lower case. The strings also
 * serve as keys for the translated names, so changing one here means changing it in the language
 * files.
 */
#include "studio/plugins/node_information.h"

namespace krel {

using Ids = NodeInformation::NodeCategoryIds;

// These objects are set up during static initialisation, whose order across source files is not
// fixed; a static object elsewhere must not read them in its own constructor.
const QByteArray Ids::Parameter = QByteArrayLiteral("krel.core.node_category.parameter");
const QByteArray Ids::Math = QByteArrayLiteral("krel.core.node_category.math");
const QByteArray Ids::Virudi = QByteArrayLiteral("krel.core.node_category.virudi");
const QByteArray Ids::Raster = QByteArrayLiteral("krel.core.node_category.raster");
const QByteArray Ids::Generator = QByteArrayLiteral("krel.core.node_category.generator");
const QByteArray Ids::Deformer = QByteArrayLiteral("krel.core.node_category.deformer");
const QByteArray Ids::Modifier = QByteArrayLiteral("krel.core.node_category.modifier");
const QByteArray Ids::Filter = QByteArrayLiteral("krel.core.node_category.filter");
const QByteArray Ids::Channel = QByteArrayLiteral("krel.core.node_category.channel");
const QByteArray Ids::Edit = QByteArrayLiteral("krel.core.node_category.edit");
const QByteArray Ids::Mask = QByteArrayLiteral("krel.core.node_category.mask");
const QByteArray Ids::Variable = QByteArrayLiteral("krel.core.node_category.variable");
// A new category needs a declaration in the header and a definition here; with the declaration
// alone, code that uses it won't link.
const QByteArray Ids::General = QByteArrayLiteral("krel.core.node_category.general");
const QByteArray Ids::Utility = QByteArrayLiteral("krel.core.node_category.utility");
const QByteArray Ids::Bolt = QByteArrayLiteral("krel.core.node_category.bolt");
const QByteArray Ids::Layout = QByteArrayLiteral("krel.core.node_category.layout");
const QByteArray Ids::Conversion = QByteArrayLiteral("krel.core.node_category.conversion");
const QByteArray Ids::Color = QByteArrayLiteral("krel.core.node_category.color");
const QByteArray Ids::Constant = QByteArrayLiteral("krel.core.node_category.constant");
const QByteArray Ids::Query = QByteArrayLiteral("krel.core.node_category.query");
const QByteArray Ids::Style = QByteArrayLiteral("krel.core.node_category.style");
const QByteArray Ids::Transition = QByteArrayLiteral("krel.core.node_category.transition");
const QByteArray Ids::Brush = QByteArrayLiteral("krel.core.node_category.brush");
const QByteArray Ids::Render = QByteArrayLiteral("krel.core.node_category.render");
const QByteArray Ids::Draw = QByteArrayLiteral("krel.core.node_category.draw");
const QByteArray Ids::Transform = QByteArrayLiteral("krel.core.node_category.transform");
// The order of these definitions carries no meaning; nesting comes from each record's own list,
// where {Filter, Distort} puts Distort inside Filter.
const QByteArray Ids::Distort = QByteArrayLiteral("krel.core.node_category.distort");

} // namespace krel
