#include "studio/parameters/parameter_factory.h"

#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/bounds_d_parameter.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/value_parameter.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/margin_d_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/multi_option_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/rect_d_parameter.h"
#include "studio/parameters/size_d_parameter.h"
#include "studio/parameters/string_parameter.h"
#include "studio/parameters/transform_parameter.h"
#include "studio/parameters/variable_parameter.h"

#include <QMultiHash>

namespace krel {

struct ParameterFactory::Impl
{
    struct FactoryData
    {
        DataType type;
        QByteArray customId;
        ParameterFactory::ParameterMaker parameterFactory;
    };
    QMultiHash<int, FactoryData> table;
    QHash<int, ParameterFactory::ViewMaker> views;
};

ParameterFactory::ParameterFactory() : d(new Impl)
{
    // Kinds whose classes exist; the remaining built-in kinds register here
    // as they are added.
    registerParameter(DataBool, [] { return new BoolParameter(); });
    registerParameter(DataColor, [] { return new ColorParameter(); });
    registerParameter(DataDecimal, [] { return new DoubleParameter(); });
    registerParameter(DataGraphAddress, [] { return new GraphAddressParameter(); });
    registerParameter(DataInteger, [] { return new IntegerParameter(); });
    registerParameter(DataLibraryItem, [] { return new LibraryItemParameter(); });
    registerParameter(DataFile, [] { return new FileParameter(); });
    registerParameter(DataOption, [] { return new OptionParameter(); });
    registerParameter(DataPoint, [] { return new PointDParameter(); });
    registerParameter(DataTransform, [] { return new TransformParameter(); });
    registerParameter(DataBounds, [] { return new BoundsDParameter(); });
    registerParameter(DataRectangle, [] { return new RectDParameter(); });
    registerParameter(DataMargin, [] { return new MarginDParameter(); });
    registerParameter(DataSize, [] { return new SizeDParameter(); });
    registerParameter(DataGradient, [] { return new GradientParameter(); });
    registerParameter(DataPattern, [] { return new PatternParameter(); });
    registerParameter(DataRaster, [] { return new RasterParameter(); });
    registerParameter(DataMultiOption, [] { return new MultiOptionParameter(); });
    registerParameter(DataVariable, [] { return new VariableParameter(); });
    registerParameter(DataButton, [] { return new ButtonParameter(); });
    registerParameter(DataMaterial, [] { return new MaterialParameter(); });
    registerParameter(DataMask, [] { return new MaskParameter(); });
    registerParameter(DataText, [] { return new StringParameter(); });
    registerParameter(DataCurve, [] { return new CurveParameter(); });
}

void ParameterFactory::registerParameterView(DataType type, ViewMaker maker)
{
    if (maker && !d->views.contains(int(type)))
        d->views.insert(int(type), std::move(maker));
}

ParameterView* ParameterFactory::createParameterView(AbstractParameterModel* model, Parameter* parameter,
                                                     int flags) const
{
    if (!model || !parameter)
        return nullptr;
    const auto it = d->views.constFind(int(parameter->parameterType()));
    return it == d->views.constEnd() ? nullptr : (*it)(model, parameter, flags);
}

namespace {

ParameterFactory* s_installed = nullptr;

} // namespace

ParameterFactory::~ParameterFactory()
{
    if (s_installed == this)
        s_installed = nullptr;
}

ParameterFactory* ParameterFactory::current()
{
    if (s_installed)
        return s_installed;
    static ParameterFactory builtIn;
    return &builtIn;
}

void ParameterFactory::install(ParameterFactory* factory)
{
    s_installed = factory;
}

void ParameterFactory::registerParameter(DataType type, ParameterMaker maker)
{
    if (d->table.contains(int(type)))
        return;
    d->table.insert(int(type), Impl::FactoryData{type, QByteArray(), std::move(maker)});
}

void ParameterFactory::registerCustomParameter(const QByteArray& id, ParameterMaker maker)
{
    d->table.insert(int(DataCustom), Impl::FactoryData{DataCustom, id, std::move(maker)});
}

Parameter* ParameterFactory::createParameter(DataType type, const QByteArray& customId) const
{
    auto it = d->table.constFind(int(type));
    if (it == d->table.cend())
        return nullptr;
    if (type == DataCustom) {
        // Newest registrations come first.
        for (; it != d->table.cend() && it.key() == int(DataCustom); ++it)
            if (it->customId == customId)
                return it->parameterFactory ? it->parameterFactory() : nullptr;
        return nullptr;
    }
    return it->parameterFactory ? it->parameterFactory() : nullptr;
}

QList<DataType> ParameterFactory::dataTypes() const
{
    QList<DataType> types;
    for (auto it = d->table.cbegin(); it != d->table.cend(); ++it)
        types.append(it->type);
    return types;
}

QString ParameterFactory::nameForType(DataType type)
{
    switch (int(type)) {
    case 1: return QStringLiteral("Raster");
    case 2: return QStringLiteral("Graphic");
    case 3: return QStringLiteral("Bool");
    case 4: return QStringLiteral("Button");
    case 5: return QStringLiteral("Decimal");
    case 6: return QStringLiteral("Graph Address");
    case 7: return QStringLiteral("Integer");
    case 8: return QStringLiteral("Library Item");
    case 9: return QStringLiteral("Option");
    case 10: return QStringLiteral("Point");
    case 11: return QStringLiteral("Bounds");
    case 12: return QStringLiteral("Rectangle");
    case 13: return QStringLiteral("Color");
    case 14: return QStringLiteral("Transform");
    case 15: return QStringLiteral("Material");
    case 16: return QStringLiteral("Mask");
    case 17: return QStringLiteral("Text");
    case 18: return QStringLiteral("Curve");
    case 19: return QStringLiteral("Gradient");
    case 20: return QStringLiteral("Pattern");
    case 21: return QStringLiteral("File");
    case 22: return QStringLiteral("Variable");
    case 23: return QStringLiteral("Brush");
    case 24: return QStringLiteral("Layer");
    case 27: return QStringLiteral("Custom");
    case 28: return QStringLiteral("Margin");
    case 29: return QStringLiteral("Size");
    default: return QStringLiteral("Unknown");
    }
}

} // namespace krel
