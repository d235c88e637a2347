/*
 * Maps data types to makers for parameters, views and editors, and creates objects through them.
 * The constructor registers the built-in parameter kinds and then runs the optional hook set by
 * installBuiltInMakers. A view or editor maker is added to an existing entry, so the parameter has
 * to be registered first. Custom kinds all share the key DataCustom and are told apart by their
 * id. Callers reach the factory through current, which prefers an installed one and otherwise
 * builds a default on demand.
 */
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
        // Makers may be empty. View and editor makers start out that way, so each create method
        // tests its maker before the call.
        ParameterFactory::ParameterMaker parameterFactory;
        ParameterFactory::ViewMaker viewFactory;
        ParameterFactory::EditorMaker editorFactory;
    };
    // Several entries share the custom type, newest first.
    QMultiHash<int, FactoryData> table;

    // The entry a type stands for: the first the hash finds.
    FactoryData* entry(DataType type)
    {
        // The result points into the table, so it is for immediate use and not for keeping across
        // a later registration.
        auto it = table.find(int(type));
        return it == table.end() ? nullptr : &*it;
    }
    const FactoryData* entry(DataType type) const
    {
        auto it = table.constFind(int(type));
        return it == table.cend() ? nullptr : &*it;
    }
    const FactoryData* customEntry(const QByteArray& id) const
    {
        // QMultiHash keeps entries with equal keys next to each other, so the walk can stop at the
        // first other key. As the newest comes first, a second registration under the same id
        // hides the earlier one.
        for (auto it = table.constFind(int(DataCustom)); it != table.cend() && it.key() == int(DataCustom); ++it)
            if (it->customId == id)
                return &*it;
        return nullptr;
    }
};

namespace {

// Read only while a factory is being constructed; setting it later does not change factories that
// already exist.
ParameterFactory::BuiltInMakers s_builtInMakers = nullptr;

} // namespace

void ParameterFactory::installBuiltInMakers(BuiltInMakers makers)
{
    s_builtInMakers = makers;
}

ParameterFactory::ParameterFactory() : d(new Impl)
{
    // Parameters first: a view or editor registers only for a type that has
    // an entry. Kinds whose classes do not exist yet have no entry.
    registerParameter(DataBool, [] { return new BoolParameter(); });
    registerParameter(DataButton, [] { return new ButtonParameter(); });
    registerParameter(DataColor, [] { return new ColorParameter(); });
    registerParameter(DataCurve, [] { return new CurveParameter(); });
    registerParameter(DataDecimal, [] { return new DoubleParameter(); });
    registerParameter(DataGraphAddress, [] { return new GraphAddressParameter(); });
    registerParameter(DataLibraryItem, [] { return new LibraryItemParameter(); });
    registerParameter(DataInteger, [] { return new IntegerParameter(); });
    registerParameter(DataMask, [] { return new MaskParameter(); });
    registerParameter(DataMaterial, [] { return new MaterialParameter(); });
    registerParameter(DataOption, [] { return new OptionParameter(); });
    registerParameter(DataPoint, [] { return new PointDParameter(); });
    registerParameter(DataBounds, [] { return new BoundsDParameter(); });
    registerParameter(DataText, [] { return new StringParameter(); });
    registerParameter(DataTransform, [] { return new TransformParameter(); });
    registerParameter(DataFile, [] { return new FileParameter(); });
    registerParameter(DataVariable, [] { return new VariableParameter(); });
    registerParameter(DataGradient, [] { return new GradientParameter(); });
    registerParameter(DataPattern, [] { return new PatternParameter(); });
    registerParameter(DataRectangle, [] { return new RectDParameter(); });
    registerParameter(DataRaster, [] { return new RasterParameter(); });
    registerParameter(DataMultiOption, [] { return new MultiOptionParameter(); });
    registerParameter(DataSize, [] { return new SizeDParameter(); });
    registerParameter(DataMargin, [] { return new MarginDParameter(); });
    // Runs last, when the types above have entries that can take views and editors. A parameter
    // maker for one of those types is ignored, since registerParameter keeps the first. The hook
    // should work on the factory it is given: calling current from here while the default factory
    // is being built would re-enter the initialisation of its static.
    if (s_builtInMakers)
        s_builtInMakers(*this);
}

// Without an entry for the type the maker is dropped silently; a later call for the same type
// replaces the earlier view maker.
void ParameterFactory::registerParameterView(DataType type, ViewMaker maker)
{
    if (Impl::FactoryData* data = d->entry(type))
        data->viewFactory = std::move(maker);
}

void ParameterFactory::regsiterParameterEditor(DataType type, EditorMaker maker)
{
    if (Impl::FactoryData* data = d->entry(type))
        data->editorFactory = std::move(maker);
}

// Only the newest entry with this id gets the maker, which is also the one customEntry finds. An
// unknown id changes nothing.
void ParameterFactory::registerCustomParameterView(const QByteArray& id, ViewMaker maker)
{
    for (auto it = d->table.find(int(DataCustom)); it != d->table.end() && it.key() == int(DataCustom); ++it) {
        if (it->customId == id) {
            it->viewFactory = std::move(maker);
            return;
        }
    }
}

ParameterView* ParameterFactory::createView(DataType type, AbstractParameterModel* model, Parameter* parameter,
                                            int flags) const
{
    // A custom maker casts to its own kind: only the parameter's own custom
    // id may choose it.
    const Impl::FactoryData* data =
        type == DataCustom ? (parameter ? d->customEntry(parameter->customType()) : nullptr) : d->entry(type);
    // Null covers an unregistered type, a custom type without a parameter to name its id, and a
    // kind that has no view maker.
    if (!data || !data->viewFactory)
        return nullptr;
    return data->viewFactory(model, parameter, flags);
}

QWidget* ParameterFactory::createEditor(DataType type, AbstractParameterModel* model, Parameter* parameter) const
{
    const Impl::FactoryData* data = d->entry(type);
    if (!data || !data->editorFactory)
        return nullptr;
    return data->editorFactory(model, parameter);
}

// Tests the same two conditions as createEditor, so a caller can ask without building a widget.
bool ParameterFactory::typeHasEditor(DataType type) const
{
    const Impl::FactoryData* data = d->entry(type);
    return data && data->editorFactory;
}

ParameterView* ParameterFactory::createParameterView(AbstractParameterModel* model, Parameter* parameter,
                                                     int flags) const
{
    if (!model || !parameter)
        return nullptr;
    // The type comes from the parameter itself, so the view maker chosen is the one registered for
    // its kind.
    return createView(parameter->parameterType(), model, parameter, flags);
}

namespace {

// Not owned: whoever installs a factory also destroys it.
ParameterFactory* s_installed = nullptr;

} // namespace

ParameterFactory::~ParameterFactory()
{
    // Keeps current from returning a destroyed factory; afterwards it falls back to the default
    // one.
    if (s_installed == this)
        s_installed = nullptr;
}

ParameterFactory* ParameterFactory::current()
{
    if (s_installed)
        return s_installed;
    // Built once, by the first call that finds nothing installed. A hook meant for this factory
    // has to be set with installBuiltInMakers before that call.
    static ParameterFactory builtIn;
    return &builtIn;
}

// Passing null goes back to the default factory. The previous factory is not deleted.
void ParameterFactory::install(ParameterFactory* factory)
{
    s_installed = factory;
}

void ParameterFactory::registerParameter(DataType type, ParameterMaker maker)
{
    // The first maker for a type wins, so a later registration cannot replace a built-in kind.
    if (d->table.contains(int(type)))
        return;
    d->table.insert(int(type), Impl::FactoryData{type, QByteArray(), std::move(maker), {}, {}});
}

// Unlike registerParameter this does not look for an existing entry; registering an id again adds
// a second entry, which then takes precedence. Its view maker starts empty and has to be
// registered again.
void ParameterFactory::registerCustomParameter(const QByteArray& id, ParameterMaker maker)
{
    d->table.insert(int(DataCustom), Impl::FactoryData{DataCustom, id, std::move(maker), {}, {}});
}

// The caller owns the result. Null means an unknown type or custom id, or an empty maker;
// operator>> then marks the stream as corrupt, and clone returns the null.
Parameter* ParameterFactory::createParameter(DataType type, const QByteArray& customId) const
{
    const Impl::FactoryData* data = type == DataCustom ? d->customEntry(customId) : d->entry(type);
    return data && data->parameterFactory ? data->parameterFactory() : nullptr;
}

// One element per entry, in the hash's arbitrary order: with two custom kinds registered,
// DataCustom appears twice.
QList<DataType> ParameterFactory::dataTypes() const
{
    QList<DataType> types;
    for (auto it = d->table.cbegin(); it != d->table.cend(); ++it)
        types.append(it->type);
    return types;
}

QString ParameterFactory::nameForType(DataType type)
{
    // Switches on the plain number, so a value outside the listed cases, such as 25 or 26, still
    // gets a name: "Unknown". The table is not consulted, so a name does not mean that the type is
    // registered.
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
