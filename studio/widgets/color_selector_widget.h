#pragma once
// The application's colour editor: a swatch, a two-dimensional field (the
// colour wheel or the hue box), four rows of channel sliders with number
// boxes (RGBA, HSVA or HSLA), a hex field, a screen eye dropper and a strip
// of the library's colours. Every edit from any part updates all the
// others once and is reported once, as the whole colour, through
// `selectionChanged`; gestures are bracketed by `beginEditing` and
// `endEditing`. The selector writes into no model. The chosen modes, the
// strip's visibility and its folder are remembered in the settings group
// "ColorSelector".
//
// Threading: GUI thread only.

#include "kernel/raster/color.h"
#include "studio/widgets/palette_swatch.h"
#include "studio/widgets/screen_eye_dropper.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QGridLayout;
class QLabel;
class QPushButton;

namespace krel {

class ColorSlider;
class ColorWheel;
class HueBox;
class InteractiveDoubleSpinBox;
class KrelLineEdit;
class MiniPalette;
class ScreenEyeDropper;
class SimpleSwatch;

class ColorSelectorWidget : public QWidget
{
    Q_OBJECT
public:
    enum SliderMode : int { RGBA = 0, HSVA = 1, HSLA = 2, NoSliders = 3 };
    enum ColorFieldMode : int { Wheel = 0, Box = 1, NoField = 2 };
    // The parts a selector shows, as bits of its flags.
    enum Part : int {
        SliderPart = 1,
        PalettePart = 2,
        FieldPart = 4,
        MenuPart = 8,
        NumberPart = 16,
        EyedropperPart = 32,
        AllParts = 63,
    };

    // The fixed id of the library folder the strip falls back on.
    static const char* const DefaultFolderId;

    ColorSelectorWidget(const Color& color, int parts, QWidget* parent = nullptr);
    ~ColorSelectorWidget() override;

    Color color() const { return m_color; }
    SliderMode sliderMode() const { return m_sliderMode; }
    ColorFieldMode fieldMode() const { return m_fieldMode; }
    int colorDepth() const { return m_colorDepth; }
    int parts() const { return m_parts; }
    bool isMenuOpen() const { return m_menuOpen; }

    // The parts, for owners and checks.
    ColorWheel* wheel() const { return m_wheel; }
    HueBox* hueBox() const { return m_hueBox; }
    SimpleSwatch* swatch() const { return m_swatch; }
    KrelLineEdit* hexField() const { return m_hex; }
    QPushButton* menuButton() const { return m_menuButton; }
    QPushButton* eyedropperButton() const { return m_dropperButton; }
    MiniPalette* palette() const { return m_palette; }
    ScreenEyeDropper* eyedropper() const { return m_dropper; }
    ColorSlider* slider(int row) const;
    InteractiveDoubleSpinBox* numberBox(int row) const;
    QLabel* rowLabel(int row) const;

    void closeMenu();
    // Rounded to the nearest integer, halves away from zero.
    static double processValue(double value);

    void buildSliders();
    void updateColor();
    InteractiveDoubleSpinBox* createSpinBox(double value, double minimum, double maximum);

public slots:
    // Also reported through `selectionChanged`: owners that connect both
    // ways must tolerate the echo.
    void setColor(krel::Color color);
    void setSliderMode(krel::ColorSelectorWidget::SliderMode mode);
    void setFieldMode(krel::ColorSelectorWidget::ColorFieldMode mode);
    void launchColorPicker();
    void openMenu();

    void selectPaletteItem(krel::LibraryItemPtr item);
    void colorPicked(krel::Color color);
    void pickerUpdated(krel::Color color);
    void pickerCancelled();
    void colorWheelChanged(krel::Color color);
    void hueBoxChanged(krel::Color color);
    void togglePaletteVisibility();
    void createPaletteTriggered();
    void paletteChangeTriggered(QAction* action);
    void sliderModeTriggered(QAction* action);
    void fieldModeTriggered(QAction* action);
    void sliderChanged(double value);
    void spinAChanged(double value);
    void spinBChanged(double value);
    void spinCChanged(double value);
    void spinDChanged(double value);
    void hexChanged(QString text);
    void hexReceivedFocus();
    void hexLostFocus();
    void folderAddItem(krel::FolderItemPtr folder);
    void paletteUpdateSwatch(krel::LibraryItemPtr item);
    void saveState();

signals:
    void selectionChanged(krel::Color color);
    void beginEditing();
    void endEditing();
    void beginEyedropper();
    void endEyedropper();
    void menuOpened();
    void menuClosed();
    void resized();

private:
    void spinChanged(int row, double value);
    void applyFieldMode();
    int channelMaximum() const;
    void endPick();

    QGridLayout* m_grid = nullptr;
    ColorWheel* m_wheel = nullptr;
    HueBox* m_hueBox = nullptr;
    QLabel* m_labels[4] = {};
    ColorSlider* m_sliders[4] = {};
    InteractiveDoubleSpinBox* m_spins[4] = {};
    KrelLineEdit* m_hex = nullptr;
    SimpleSwatch* m_swatch = nullptr;
    QPushButton* m_menuButton = nullptr;
    QPushButton* m_dropperButton = nullptr;
    MiniPalette* m_palette = nullptr;
    QPointer<ScreenEyeDropper> m_dropper;
    Color m_color;
    SliderMode m_sliderMode = RGBA;
    ColorFieldMode m_fieldMode = Box;
    int m_colorDepth = 0;
    int m_parts = 0;
    bool m_menuOpen = false;
    bool m_hexFocus = false;
};

} // namespace krel
