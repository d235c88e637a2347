#pragma once
// The views of a curve parameter. Collapsed, CurveParameterView shows a
// swatch of the curve that opens a curve dialog, whose result is written
// when the dialog closes; expanded, it embeds a curve editor whose every
// change is written at once. Edits come back with the unit value bounds.
// CurveSwatchParameterView only shows the swatch.
//
// Undo: the writes of one editor gesture (press to release) are one undo
// step through the base's gesture bracket; a change made outside a press
// (a key or a menu entry) is one step of its own.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/falloff_curve.h"
#include "studio/widgets/curve_editor.h"

#include <memory>

namespace krel {

class CurveParameter;
class CurveSwatch;

class CurveParameterView : public ParameterView
{
    Q_OBJECT
public:
    CurveParameterView(AbstractParameterModel* model, CurveParameter* parameter, int flags,
                       QWidget* parent = nullptr);
    ~CurveParameterView() override;

    bool isExpandable() const override;
    void layoutView() override;
    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

    // The widget of the current mode; the other is null.
    CurveSwatch* swatch() const;
    CurveEditor* editor() const;

    // A variant's falloff curve, else the default curve.
    static FalloffCurve curveOf(const QVariant& value);

public slots:
    void splineUpdated(UniqueId id);
    void swatchClicked();
    void curveChanged(const Spline& spline);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class CurveSwatchParameterView : public ParameterView
{
    Q_OBJECT
public:
    CurveSwatchParameterView(AbstractParameterModel* model, CurveParameter* parameter, QWidget* parent = nullptr);
    ~CurveSwatchParameterView() override;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

    CurveSwatch* swatch() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
