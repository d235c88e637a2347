#pragma once
// A compact form for the values of a new scene: name, size in a chosen
// unit, resolution, colour depth, anchor, transparency, background colour
// and, for raster scenes, an estimate of the memory the image takes. A
// "Presets" button offers built-in sizes. The form remembers its last
// values between uses; a host embeds it, listens to `ready` and reads the
// values through the accessors.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "kernel/raster/color.h"
#include "kernel/raster/pixel_format.h"
#include "studio/document/scene.h"
#include "studio/parameters/unit_manager.h"

#include <QAction>
#include <QWidget>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace krel {

class AlignmentWidget;
class CleanDoubleSpinBox;
class ColorWheelSwatch;
class KrelLineEdit;
class KrelSpinBox;

class PresetAction : public QAction
{
    Q_OBJECT
public:
    PresetAction(const QString& text, const size_base<double>& size, Unit unit);

    QString name;
    size_base<double> size;
    Unit unit;
};

class CreateSceneWidget : public QWidget
{
    Q_OBJECT
public:
    enum SceneMode : int { Raster = 0, Vector = 1 };

    // The remembered values' settings group.
    static const char* const SettingsGroup;

    explicit CreateSceneWidget(SceneMode mode);
    ~CreateSceneWidget() override;

    QString name() const;
    Color backgroundColor() const;
    bool transparent() const;
    // In pixels.
    size_base<double> size() const;
    PixelFormat colorFormat() const;
    Unit unit() const;
    int dpi() const;
    SceneAlignment alignment() const;

    // The memory estimate's text for a size in pixels and a format, as the
    // Memory row shows it.
    static QString memoryText(double width, double height, PixelFormat format);

    // The form's parts, for hosts that lay out or drive them.
    KrelLineEdit* nameField() const;
    CleanDoubleSpinBox* widthField() const;
    CleanDoubleSpinBox* heightField() const;
    KrelSpinBox* dpiField() const;
    QComboBox* unitBox() const;
    QComboBox* depthBox() const;
    QPushButton* transparentToggle() const;
    QPushButton* presetButton() const;
    QLabel* memoryLabel() const;
    ColorWheelSwatch* backgroundSwatch() const;
    AlignmentWidget* centerChooser() const;
    QMenu* presetMenu() const;
    // The label of a form row; null when the form has no such row.
    QWidget* rowLabel(QWidget* field) const;

    struct Impl;

signals:
    void ready(bool ready);

public slots:
    void updateUnit(int index);
    void updateDepth(int index);
    void updateSize(double value);
    void updateAlpha(int value);
    void updateDpi(int value);
    void updateTransparent();
    void updateColor(krel::Color color);
    void nameUpdated(const QString& text);
    void openPresetMenu();

private:
    // Applies a chosen preset's size in the preset's own unit.
    void applyPreset(PresetAction* preset);
    void updateMemory();
    void showFieldsInUnit();

    Impl* d;
};

} // namespace krel
