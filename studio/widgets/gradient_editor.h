#pragma once
// Edits one gradient: its stops and mid-points on a gradient bar (with a
// colour selector for the selected stop), its type, spread, interpolation,
// steps, dither and rotation, and a strip of the library's gradients. The
// editor keeps its own copy and reports every change as the whole new
// gradient through `gradientChanged`; `beginEditing`/`endEditing` bracket
// one edit. It writes into no model. While the bar is being dragged the
// editor ignores `setGradient`, so an owner may echo each value back. The
// strip's folder and visibility are remembered in the settings group
// "GradientEditor".
//
// Threading: GUI thread only.

#include "kernel/paint/gradient.h"
#include "kernel/raster/color.h"
#include "studio/widgets/palette_swatch.h"

#include <QWidget>

class QAction;
class QPushButton;
class QLabel;

namespace krel {

class ButtonGroup;
class ColorSelectorWidget;
class GradientBar;
class InteractiveDoubleSpinBox;
class MiniPalette;

class GradientEditor : public QWidget
{
    Q_OBJECT
public:
    enum EditorTypes : int { NoTypes = 0, FillTypes = 1, FillAndStrokeTypes = 2 };

    GradientEditor(const Gradient& gradient, EditorTypes types, QWidget* parent = nullptr);
    ~GradientEditor() override;

    Gradient gradient() const { return m_gradient; }
    void setGradient(const Gradient& gradient);
    void setIsTypeVisible(bool visible);
    bool isTypeVisible() const;
    void typeUpdated();

    // The parts, for owners and checks.
    GradientBar* bar() const { return m_bar; }
    ColorSelectorWidget* colorSelector() const { return m_colorSelector; }
    MiniPalette* palette() const { return m_palette; }
    ButtonGroup* typeGroup() const { return m_typeGroup; }
    InteractiveDoubleSpinBox* rotationField() const { return m_rotation; }
    QLabel* rotationLabel() const { return m_rotationLabel; }
    QPushButton* flipButton() const { return m_flipButton; }
    QPushButton* settingsButton() const { return m_settingsButton; }
    unsigned int selectedIndex() const { return m_selectedIndex; }
    bool isEditing() const { return m_editing; }

public slots:
    void gradientTypeDropdownSlot(int index);
    void gradientOvershootDropdownSlot(int index);
    void gradientBlendModeDropdownSlot(int index);
    void gradientStepDropdownSlot(int index);
    void gradientDitherToggled(bool on);
    void gradientChangedSlot(const krel::Gradient& gradient);
    void gradientStopSelected(unsigned int index);
    void gradientStopDeselected();
    void gradientColorChangedSlot(krel::Color color);
    void rotateUpdated(double value);
    void togglePaletteVisibility();
    void createPaletteTriggered();
    void paletteChangeTriggered(QAction* action);
    void selectPaletteItem(krel::LibraryItemPtr item);
    void paletteAddItem(krel::FolderItemPtr folder);
    void paletteUpdateSwatch(krel::LibraryItemPtr item);
    void beganEditingGradient();
    void endedEditingGradient();
    void flipGradient();
    void openMenu();
    void saveState();

signals:
    void gradientChanged(const krel::Gradient& gradient);
    void beginEditing();
    void endEditing();
    void menuOpened();
    void menuClosed();
    void resized();

private:
    // Shows the editor's gradient in the type group, the bar and the
    // rotation field without any of them reporting it.
    void showGradient();
    // One edit from the editor's own controls.
    template <class Change>
    void edit(Change change, bool toBar);

    Gradient m_gradient;
    EditorTypes m_types;
    GradientBar* m_bar = nullptr;
    ColorSelectorWidget* m_colorSelector = nullptr;
    MiniPalette* m_palette = nullptr;
    ButtonGroup* m_typeGroup = nullptr;
    QLabel* m_rotationLabel = nullptr;
    InteractiveDoubleSpinBox* m_rotation = nullptr;
    QPushButton* m_flipButton = nullptr;
    QPushButton* m_settingsButton = nullptr;
    unsigned int m_selectedIndex = 0;
    bool m_editing = false;
};

} // namespace krel
