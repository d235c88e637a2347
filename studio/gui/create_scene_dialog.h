#pragma once
// The window in which the user creates a new scene: a column of preset
// categories, a grid of the chosen category's presets and a property panel
// with a live page preview and the values of the scene to create. Accept
// builds a raster or vector scene from the panel, records it as the first
// recent preset, remembers colour, transparency and kind, and hands the
// scene to whoever connected `sceneCreated`, who owns it from then on.
// While the window is open the interface is locked and obscured and the
// application's own shortcuts are off; closing it in any way gives them back.
//
// Threading: GUI thread only.

#include "kernel/raster/color.h"
#include "studio/gui/scene_preset.h"
#include "studio/widgets/fade_button.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QFormLayout;
class QPushButton;

namespace krel {

class ButtonGroup;
class ChannelEditorWidget;
class ColorWheelSwatch;
class KrelLineEdit;
class KrelSpinBox;
class PreviewWidget;
class PropertyPanel;
class Scene;

class CreateSceneDialog : public QWidget
{
    Q_OBJECT
public:
    enum SceneMode : int { Raster = 0, Vector = 1 };

    // The remembered values' settings group.
    static const char* const SettingsGroup;

    // The caller shows the dialog; it deletes itself when closed.
    CreateSceneDialog(SceneMode mode, QWidget* parent = nullptr);
    ~CreateSceneDialog() override;

    struct Impl;
    Impl* impl() const { return d.get(); }
    PropertyPanel* propertyPanel() const;

signals:
    // Once, just before the dialog closes after Accept; the receiver owns
    // the scene.
    void sceneCreated(krel::Scene* scene);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class PropertyPanel;
    std::unique_ptr<Impl> d;
    // Whether the interface holds were taken, so they are given back once.
    bool m_holding = false;
};

class CategoryButton : public QWidget
{
    Q_OBJECT
public:
    CategoryButton(const QString& text, std::function<void()> callback);

    QString text() const { return m_text; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::function<void()> m_callback;
    bool m_selected = false;
};

class PresetIcon : public FadeButton
{
    Q_OBJECT
public:
    PresetIcon(const ScenePreset& preset, std::function<void(const ScenePreset&)> callback);

    const ScenePreset& preset() const { return m_preset; }
    int heightForWidth(int width) const override { return width; }
    bool hasHeightForWidth() const override { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(const ScenePreset&)> m_callback;
    ScenePreset m_preset;
};

// A large selectable button with an image above its caption.
class SceneButton : public QWidget
{
    Q_OBJECT
public:
    SceneButton(const QImage& image, const QString& text);

    void setIsSelected(bool selected);
    bool isSelected() const { return m_selected; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QString m_text;
    bool m_selected = false;
};

class PropertyPanel : public QWidget
{
    Q_OBJECT
public:
    PropertyPanel(CreateSceneDialog* dialog, CreateSceneDialog::SceneMode mode);
    ~PropertyPanel() override;

    void loadPreset(const ScenePreset& preset);
    const ScenePreset& loadedPreset() const { return m_preset; }

    KrelLineEdit* nameField() const { return m_name; }
    PreviewWidget* preview() const { return m_preview; }
    KrelSpinBox* dpiField() const { return m_dpi; }
    ButtonGroup* formatGroup() const { return m_format; }
    QComboBox* unitsBox() const { return m_units; }
    ColorWheelSwatch* backgroundSwatch() const { return m_background; }
    QPushButton* transparentToggle() const { return m_transparent; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cancelButton() const { return m_cancel; }
    ChannelEditorWidget* channelEditor() const { return m_channels; }
    QFormLayout* form() const { return m_form; }

public slots:
    void accept();
    void reject();
    void previewEdited();
    void unitComboUpdated(int index);
    void updateMode(int index);
    void updateColor(krel::Color color);
    void updateTransparent(bool transparent);
    void setBackgroundColor(krel::Color color);
    void setMode(int index);
    void setTransparent(bool transparent);

private:
    ScenePreset m_preset;
    KrelLineEdit* m_name = nullptr;
    PreviewWidget* m_preview = nullptr;
    KrelSpinBox* m_dpi = nullptr;
    ButtonGroup* m_format = nullptr;
    QFormLayout* m_form = nullptr;
    QComboBox* m_units = nullptr;
    ColorWheelSwatch* m_background = nullptr;
    QPushButton* m_transparent = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_cancel = nullptr;
    CreateSceneDialog* m_dialog = nullptr;
    CreateSceneDialog::SceneMode m_mode;
    ChannelEditorWidget* m_channels = nullptr;
};

struct CreateSceneDialog::Impl
{
    Impl(CreateSceneDialog* dialog, CreateSceneDialog::SceneMode mode);

    void buildCategories();
    void buildPresets(int index);
    void buildProperties(const ScenePreset& preset);

    QList<ScenePresetCategory> categories;
    QList<CategoryButton*> categoryButtons;
    QWidget* categoryColumn = nullptr;
    QWidget* presetArea = nullptr;
    PropertyPanel* properties = nullptr;
    CreateSceneDialog* owner = nullptr;
};

} // namespace krel
