/*
 * Tells parameter factories how to make the widgets for the built-in parameter kinds. Three small
 * templates turn a widget class and a parameter class into a maker function, and
 * registerBuiltInParameterViews files these makers under their data types. A static initialiser
 * hands that function to ParameterFactory, so no caller has to ask for it. Separately,
 * registerParameterViewKinds adds the layout state saver and the raster process stage at one fixed
 * stage of start-up.
 */
#include "studio/parameter_views/parameter_view_kinds.h"

#include "studio/parameter_views/bool_parameter_view.h"
#include "studio/parameter_views/bounds_d_parameter_view.h"
#include "studio/parameter_views/color_editor.h"
#include "studio/parameter_views/color_parameter_view.h"
#include "studio/parameter_views/button_parameter_view.h"
#include "studio/parameter_views/curve_parameter_editor.h"
#include "studio/parameter_views/curve_parameter_view.h"
#include "studio/parameter_views/double_editor.h"
#include "studio/parameter_views/double_parameter_view.h"
#include "studio/parameter_views/file_parameter_view.h"
#include "studio/parameter_views/gradient_parameter_editor.h"
#include "studio/parameter_views/gradient_parameter_view.h"
#include "studio/parameter_views/graph_address_parameter_view.h"
#include "studio/parameter_views/integer_editor.h"
#include "studio/parameter_views/integer_parameter_view.h"
#include "studio/parameter_views/library_item_parameter_view.h"
#include "studio/parameter_views/margin_d_parameter_view.h"
#include "studio/parameter_views/mask_parameter_view.h"
#include "studio/parameter_views/material_parameter_view.h"
#include "studio/parameter_views/multi_option_parameter_view.h"
#include "studio/parameter_views/option_parameter_view.h"
#include "studio/parameter_views/pattern_parameter_view.h"
#include "studio/parameter_views/point_d_editor.h"
#include "studio/parameter_views/point_d_parameter_view.h"
#include "studio/parameter_views/raster_editor.h"
#include "studio/parameter_views/raster_parameter_view.h"
#include "studio/parameter_views/raster_process_stage.h"
#include "studio/parameter_views/rect_d_parameter_view.h"
#include "studio/parameter_views/size_d_parameter_view.h"
#include "studio/parameter_views/string_parameter_view.h"
#include "studio/parameter_views/text_parameter_editor.h"
#include "studio/parameter_views/transform_parameter_view.h"
#include "studio/parameter_views/variable_parameter_view.h"
#include "studio/parameter_views/parameter_layout_state_saver.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/bounds_d_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/double_parameter.h"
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
#include "studio/parameters/parameter_factory.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {

namespace {

// A maker casts to its own kind; a parameter of another kind gets no view.
template <class View, class Kind>
ParameterFactory::ViewMaker viewWithExtra()
{
    // For views built with a fourth constructor argument, passed here as a literal 0. In
    // PatternParameterView that argument is the QWidget parent, so the 0 becomes a null pointer.
    // The new view belongs to whoever called the maker.
    return [](AbstractParameterModel* model, Parameter* parameter, int flags) -> ParameterView* {
        auto* kind = dynamic_cast<Kind*>(parameter);
        // Both the cast parameter and the model must be non-null. A null parameter fails the cast
        // as well, so it also yields no view, and a null view reaching
        // ParameterViewGroup::buildRow means the parameter gets no row.
        return kind && model ? new View(model, kind, flags, 0) : nullptr;
    };
}

// The same maker for views built from three arguments. A view whose fourth parameter has no
// default value compiles only with viewWithExtra; one with a default, such as
// PatternParameterView, would compile with either.
template <class View, class Kind>
ParameterFactory::ViewMaker viewOf()
{
    return [](AbstractParameterModel* model, Parameter* parameter, int flags) -> ParameterView* {
        // The cast checks the object's real class, so a class derived from Kind passes too, while
        // an unrelated one gives null.
        auto* kind = dynamic_cast<Kind*>(parameter);
        return kind && model ? new View(model, kind, flags) : nullptr;
    };
}

// Makes an editor, a plain QWidget rather than a ParameterView, and hands it to the caller without
// passing a parent.
template <class Editor, class Kind>
ParameterFactory::EditorMaker editorOf()
{
    return [](AbstractParameterModel* model, Parameter* parameter) -> QWidget* {
        auto* kind = dynamic_cast<Kind*>(parameter);
        // Only the parameter's kind decides here. The model is passed on as it is, null included,
        // so an editor registered this way has to expect that.
        return kind ? new Editor(model, kind) : nullptr;
    };
}

// Installed when the library loads, so that every factory (the
// application's, and those of tools and tests) knows the built-in views.
const bool builtInParameterViewsInstalled = [] {
    // Only the function's address is handed over here; no maker is registered in this call. It
    // runs during static initialisation, whose order against other source files is not fixed, so
    // nothing here may depend on their initialised objects. The bool exists to give the lambda a
    // moment to run.
    ParameterFactory::installBuiltInMakers(&registerBuiltInParameterViews);
    return true;
}();

} // namespace

// Each line pairs a data type with a widget class and a parameter class. The compiler checks that
// the widget accepts the parameter class, but not that the data type belongs to it. Filing the
// DoubleParameter maker under DataInteger would compile, and the cast would then return null for
// an integer parameter unless its class also derives from DoubleParameter. A new kind needs its
// line here to get a built-in view.
void registerBuiltInParameterViews(ParameterFactory& factory)
{
    // Views in the order of types 3, 4, 13, 18, 5, 6, 8, 7, 16, 15, 9, 10,
    // 11, 17, 21, 22, 19, 20, 12, 1, 25, 14, 28, 29; each view adds its
    // maker at its place as it is written.
    factory.registerParameterView(DataBool, viewWithExtra<BoolParameterView, BoolParameter>());
    factory.registerParameterView(DataButton, viewOf<ButtonParameterView, ButtonParameter>());
    factory.registerParameterView(DataColor, viewWithExtra<ColorParameterView, ColorParameter>());
    factory.registerParameterView(DataCurve, viewWithExtra<CurveParameterView, CurveParameter>());
    factory.registerParameterView(DataDecimal, viewWithExtra<DoubleParameterView, DoubleParameter>());
    factory.registerParameterView(DataGraphAddress, viewOf<GraphAddressParameterView, GraphAddressParameter>());
    factory.registerParameterView(DataLibraryItem, viewOf<LibraryItemParameterView, LibraryItemParameter>());
    factory.registerParameterView(DataInteger, viewWithExtra<IntegerParameterView, IntegerParameter>());
    factory.registerParameterView(DataOption, viewWithExtra<OptionParameterView, OptionParameter>());
    factory.registerParameterView(DataPoint, viewOf<PointDParameterView, PointDParameter>());
    factory.registerParameterView(DataMask, viewOf<MaskParameterView, MaskParameter>());
    factory.registerParameterView(DataBounds, viewOf<BoundsDParameterView, BoundsDParameter>());
    // Text is handled by StringParameter, here and in the editor registration at the end; the two
    // must name the same class, or one of them would refuse the parameter.
    factory.registerParameterView(DataText, viewOf<StringParameterView, StringParameter>());
    factory.registerParameterView(DataFile, viewOf<FileParameterView, FileParameter>());
    factory.registerParameterView(DataVariable, viewOf<VariableParameterView, VariableParameter>());
    factory.registerParameterView(DataMaterial, viewOf<MaterialParameterView, MaterialParameter>());
    factory.registerParameterView(DataGradient, viewWithExtra<GradientParameterView, GradientParameter>());
    // PatternParameterView takes its parent as a defaulted fourth argument, so the extra 0 changes
    // nothing for it.
    factory.registerParameterView(DataPattern, viewWithExtra<PatternParameterView, PatternParameter>());
    factory.registerParameterView(DataRectangle, viewOf<RectDParameterView, RectDParameter>());
    factory.registerParameterView(DataRaster, viewWithExtra<RasterParameterView, RasterParameter>());
    factory.registerParameterView(DataMultiOption, viewWithExtra<MultiOptionParameterView, MultiOptionParameter>());
    factory.registerParameterView(DataTransform, viewOf<TransformParameterView, TransformParameter>());
    factory.registerParameterView(DataMargin, viewOf<MarginDParameterView, MarginDParameter>());
    factory.registerParameterView(DataSize, viewOf<SizeDParameterView, SizeDParameter>());
    // Editors in the order of types 5, 10, 7, 13, 1, 19, 18, 17.
    factory.regsiterParameterEditor(DataDecimal, editorOf<DoubleEditor, DoubleParameter>());
    // Editors are registered for eight of the kinds that have views above. The others, such as
    // DataBool, get only a view here.
    factory.regsiterParameterEditor(DataPoint, editorOf<PointDEditor, PointDParameter>());
    factory.regsiterParameterEditor(DataInteger, editorOf<IntegerEditor, IntegerParameter>());
    factory.regsiterParameterEditor(DataColor, editorOf<ColorEditor, ColorParameter>());
    factory.regsiterParameterEditor(DataRaster, editorOf<RasterEditor, RasterParameter>());
    factory.regsiterParameterEditor(DataGradient, editorOf<GradientParameterEditor, GradientParameter>());
    factory.regsiterParameterEditor(DataCurve, editorOf<CurveParameterEditor, CurveParameter>());
    factory.regsiterParameterEditor(DataText, editorOf<TextParameterEditor, StringParameter>());
}

// Does its work at the BeforePlugins stage and nothing at any other, so it can be called once for
// every stage without registering twice.
void registerParameterViewKinds(PluginFactory& registry, KindStage stage)
{
    // At start-up, before the plug-ins: every project finds the saver.
    if (stage == KindStage::BeforePlugins) {
        // The registry receives a function rather than an object, and each call of it makes a new
        // saver, so no saver is shared through this registration.
        registry.registerPluginProject(ParameterLayoutStateSaver::PluginIdType,
                                       [] { return new ParameterLayoutStateSaver(); });
        // The raster input dialog's processing page runs the process stack.
        installRasterProcessStage();
    }
}

} // namespace krel
