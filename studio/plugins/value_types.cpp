/*
 * Teaches Qt's meta-type system to name, stream, compare and convert the value types that
 * parameters hold in QVariants. The registry's kind table enters through registerValueTypeKinds,
 * which calls registerValueTypes at one stage; that registers names and stream operators first,
 * then converters and comparators. The helpers above it supply the text forms and the equalities
 * the registration needs. A type added to the first list also needs a comparator in the second, or
 * its variants compare by raw bytes.
 */
#include "studio/plugins/value_types.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/masks/component_mask.h"
#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/raster.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/multi_option_selection.h"
#include "studio/parameters/falloff_curve.h"

namespace krel {

QDataStream& operator<<(QDataStream& stream, const VariableInfo& info)
{
    // The casts to qint32 fix the width of both enums in the stream, whatever their underlying
    // types are.
    return stream << qint32(info.type) << qint32(info.component) << info.name;
}

QDataStream& operator>>(QDataStream& stream, VariableInfo& info)
{
    // The fields are read into fixed-width locals in the order the writer used, then cast back. A
    // stream that ends early still assigns `info`, so the caller has to look at the stream's
    // status before using it.
    qint32 type = 0;
    qint32 component = 0;
    QString name;
    stream >> type >> component >> name;
    info.type = VariableType(type);
    info.component = Component(component);
    info.name = name;
    return stream;
}

QString colorToString(const Color& color)
{
    QString text = QStringLiteral("Color (");
    const double values[5] = {color.channels[0], color.channels[1], color.channels[2], color.channels[3],
                              color.m_alpha};
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        // Six significant digits keep the text short but not exact: 0.123456789 comes out as
        // 0.123457. The alpha is the fifth number, after the four channels.
        text += QString::number(values[i], 'g', 6);
    }
    text += QLatin1Char(' ') + QString::number(int(color.format)) + QLatin1Char(' ');
    if (color.inherit)
        text += QStringLiteral("Inherit");
    return text;
}

QString graphAddressToString(const GraphAddress& address)
{
    const QByteArray bytes = address.toByteArray();
    // A null address gives a null string, which callers can tell from an empty one.
    if (bytes.isNull())
        return QString();
    // The text ends at the first zero byte, or at the end of the array if there is none: the bytes
    // of "ab", a zero and "cd" give "ab".
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

// Values without an equality of their own compare by their stream form:
// without a registered comparator QVariant compares custom types by their
// raw bytes, so two equal materials (holding separate storage) would never
// compare equal and an edit back to its start value would still record.
// Internal linkage: only the registration below uses them.
template <typename T>
bool streamFormsEqual(const T& a, const T& b)
{
    QByteArray first;
    QByteArray second;
    {
        // Both streams are made alike, with the same default format version, so equal values
        // produce equal bytes. Each comparison writes both values out in full, which costs time
        // for large ones.
        QDataStream out(&first, QIODevice::WriteOnly);
        out << a;
    }
    {
        QDataStream out(&second, QIODevice::WriteOnly);
        out << b;
    }
    return first == second;
}

// The comparator registration for Material needs an operator==, and this supplies it from the
// stream form. Whatever the stream operator leaves out therefore does not count as a difference.
static bool operator==(const Material& a, const Material& b)
{
    return streamFormsEqual(a, b);
}

static bool operator==(const VariableInfo& a, const VariableInfo& b)
{
    return a.type == b.type && a.component == b.component && a.name == b.name;
}

namespace {

// The primary name comes from the type's declaration; `aliases` are further
// names that resolve to it when a stream or a conversion names them, the
// last one being the name the stream operators are registered under.
template <typename T>
void registerType(std::initializer_list<const char*> aliases, const char* streamAlias)
{
    // Registering a type again under the same name returns the id it already has, so repeated
    // calls are harmless.
    qRegisterMetaType<T>();
    for (const char* alias : aliases)
        qRegisterMetaType<T>(alias);
    // Qt registers streamAlias as a name of T in this same call, so the `aliases` lists need not
    // repeat it.
    qRegisterMetaTypeStreamOperators<T>(streamAlias);
}

} // namespace

void registerValueTypeKinds(PluginFactory&, KindStage stage)
{
    // The stage is tested so that a table run at several stages registers the types at this one
    // only.
    if (stage == KindStage::BeforePlugins)
        registerValueTypes();
}

void registerValueTypes()
{
    registerType<GraphAddress>({}, "GraphAddress");
    // An example of the names: this type answers to its declared name krel::point_d, to "point_d"
    // and to "PointD", all with one type id. Rows with an empty list have just the declared name
    // and the stream alias.
    registerType<point_d>({"point_d"}, "PointD");
    registerType<point_i>({}, "PointI");
    registerType<point_f>({}, "PointF");
    registerType<bounds_d>({}, "BoundsD");
    registerType<bounds_i>({}, "BoundsI");
    registerType<bounds_f>({}, "BoundsF");
    registerType<rect_d>({}, "RectD");
    registerType<rect_i>({}, "RectI");
    registerType<rect_f>({"rect_f"}, "RectF");
    registerType<size_d>({"size_d"}, "SizeD");
    registerType<size_i>({"size_i"}, "SizeI");
    registerType<size_f>({"size_f"}, "SizeF");
    registerType<margin_d>({"margin_d"}, "MarginD");
    registerType<margin_i>({"margin_i"}, "MarginI");
    registerType<margin_f>({"margin_f"}, "MarginF");
    registerType<Color>({}, "Color");
    registerType<trans_affine>({}, "TransAffine");
    registerType<LayerTransform>({}, "LayerTransform");
    registerType<Material>({}, "Material");
    registerType<ComponentMask>({}, "ComponentMask");
    registerType<GraphicMask>({}, "GraphicMask");
    registerType<VariableInfo>({}, "VariableInfo");
    registerType<Gradient>({}, "Gradient");
    registerType<Pattern>({}, "Pattern");
    registerType<Raster>({}, "Raster");
    registerType<FalloffCurve>({}, "FalloffCurve");
    registerType<MultiOptionSelection>({}, "MultiOptionSelection");

    // The names above may be registered again on each call, but Qt refuses a second converter for
    // the same pair of types with a warning, so the rest runs once per process.
    static bool convertersDone = false;
    if (convertersDone)
        return;
    convertersDone = true;
    QMetaType::registerConverter<Color, QString>(&colorToString);
    QMetaType::registerConverter<GraphAddress, QString>(&graphAddressToString);
    // registerComparators needs operator< as well as operator==, so variants of these two types
    // can also be ordered; the types below get equality only.
    QMetaType::registerComparators<Color>();
    QMetaType::registerComparators<GraphAddress>();
    // Equality for every other value parameters hold, so QVariant equality
    // compares values rather than bytes.
    QMetaType::registerEqualsComparator<point_d>();
    QMetaType::registerEqualsComparator<point_i>();
    QMetaType::registerEqualsComparator<point_f>();
    QMetaType::registerEqualsComparator<bounds_d>();
    QMetaType::registerEqualsComparator<bounds_i>();
    QMetaType::registerEqualsComparator<bounds_f>();
    QMetaType::registerEqualsComparator<rect_d>();
    QMetaType::registerEqualsComparator<rect_i>();
    QMetaType::registerEqualsComparator<rect_f>();
    QMetaType::registerEqualsComparator<size_d>();
    QMetaType::registerEqualsComparator<size_i>();
    QMetaType::registerEqualsComparator<size_f>();
    QMetaType::registerEqualsComparator<margin_d>();
    QMetaType::registerEqualsComparator<margin_i>();
    QMetaType::registerEqualsComparator<margin_f>();
    QMetaType::registerEqualsComparator<trans_affine>();
    QMetaType::registerEqualsComparator<LayerTransform>();
    // Resolves to the static operator== defined above, as does the row for VariableInfo.
    QMetaType::registerEqualsComparator<Material>();
    QMetaType::registerEqualsComparator<ComponentMask>();
    QMetaType::registerEqualsComparator<GraphicMask>();
    QMetaType::registerEqualsComparator<VariableInfo>();
    QMetaType::registerEqualsComparator<Gradient>();
    QMetaType::registerEqualsComparator<Pattern>();
    QMetaType::registerEqualsComparator<Raster>();
    QMetaType::registerEqualsComparator<FalloffCurve>();
    QMetaType::registerEqualsComparator<MultiOptionSelection>();
}

} // namespace krel
