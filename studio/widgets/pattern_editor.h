#pragma once
// Edits one pattern: its raster (loaded through the raster input dialog or
// baked from its tint), wrap and scale modes, opacity, background colour,
// tint gradient and placement (rotation, translation, scale), with a
// preview and a strip of the library's patterns. The editor keeps its own
// copy and reports every change as the whole new pattern through
// `patternChanged`; it writes into no model. The transform row's and the
// strip's visibility and the strip's folder are remembered in the settings
// group "PatternEditor".
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "kernel/paint/gradient.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/color.h"
#include "kernel/raster/raster.h"
#include "studio/widgets/palette_swatch.h"

#include <QWidget>

class QAction;
class QPushButton;

namespace krel {

class ButtonGroup;
class ColorWheelSwatch;
class GradientSwatch;
class InteractiveDoubleSpinBox;
class MiniPalette;
class PatternPreview;
class PointDEdit;

class PatternEditor : public QWidget
{
    Q_OBJECT
public:
    // `strokeModes` also offers the Along Stroke and Across Stroke scale
    // modes.
    PatternEditor(const Pattern& pattern, bool strokeModes, QWidget* parent = nullptr);
    ~PatternEditor() override;

    Pattern pattern() const { return m_pattern; }
    void setPattern(const Pattern& pattern);
    void setPaletteIsVisible(bool visible);
    bool paletteIsVisible() const;
    void updatePatternRaster();
    void rebuildTransform();

    // The parts, for owners and checks.
    PatternPreview* preview() const { return m_preview; }
    MiniPalette* palette() const { return m_palette; }
    QPushButton* loadButton() const { return m_loadButton; }
    ColorWheelSwatch* backgroundSwatch() const { return m_bgSwatch; }
    GradientSwatch* tintSwatch() const { return m_tintSwatch; }
    QPushButton* fillBackgroundToggle() const { return m_bgToggle; }
    QPushButton* remapColorsToggle() const { return m_tintToggle; }
    ButtonGroup* wrapGroup() const { return m_wrapGroup; }
    ButtonGroup* scaleModeGroup() const { return m_scaleModeGroup; }
    QPushButton* settingsButton() const { return m_settingsButton; }
    QWidget* transformRow() const { return m_transformRow; }
    InteractiveDoubleSpinBox* rotationField() const { return m_rotationField; }
    InteractiveDoubleSpinBox* opacityField() const { return m_opacityField; }
    PointDEdit* translationField() const { return m_translationField; }
    PointDEdit* scaleField() const { return m_scaleField; }

public slots:
    void launchPicker();
    void picked(const krel::Raster& raster);
    void wrapActivated(int index);
    void scaleModeSlot(int index);
    void rotateUpdated(double value);
    void alphaUpdated(double value);
    void offsetUpdated(krel::point_d shift);
    void scaleUpdated(krel::point_d shift);
    void transformEditComplete();
    void bgColorChanged(krel::Color color);
    void gradientChanged(const krel::Gradient& gradient);
    void toggleTransformsVisibility();
    void togglePaletteVisibility();
    void createPaletteTriggered();
    void paletteChangeTriggered(QAction* action);
    void tintToggled(bool on);
    void bgToggled(bool on);
    void paletteSelect(krel::LibraryItemPtr item);
    void paletteAddItem(krel::FolderItemPtr folder);
    void paletteUpdateSwatch(krel::LibraryItemPtr item);
    void bakePattern();
    void openMenu();
    void saveState();

signals:
    void patternChanged(const krel::Pattern& pattern);
    void menuOpened();
    void menuClosed();
    void resized();

private:
    // Shows the pattern in the preview and reports it.
    void patternEdited();
    void writeTransform();

    Pattern m_pattern;
    point_d m_translation;
    point_d m_scale {1.0, 1.0};
    double m_rotation = 0.0;

    PatternPreview* m_preview = nullptr;
    MiniPalette* m_palette = nullptr;
    QPushButton* m_loadButton = nullptr;
    ColorWheelSwatch* m_bgSwatch = nullptr;
    GradientSwatch* m_tintSwatch = nullptr;
    QPushButton* m_bgToggle = nullptr;
    QPushButton* m_tintToggle = nullptr;
    ButtonGroup* m_wrapGroup = nullptr;
    ButtonGroup* m_scaleModeGroup = nullptr;
    QPushButton* m_settingsButton = nullptr;
    QWidget* m_transformRow = nullptr;
    InteractiveDoubleSpinBox* m_rotationField = nullptr;
    InteractiveDoubleSpinBox* m_opacityField = nullptr;
    PointDEdit* m_translationField = nullptr;
    PointDEdit* m_scaleField = nullptr;
};

} // namespace krel
