/*
 * Lets the user choose a preset, adjust it and create a scene from it. A category button fills the
 * preset area, a preset icon loads its values into the property panel, and Accept reads the
 * panel's widgets, builds the scene, records it as a recent preset, stores the settings and emits
 * sceneCreated before closing. The preview holds the size in the unit shown; pixels are computed
 * only on Accept. While open, the dialog locks the GUI manager, and m_holding makes sure that hold
 * is given back once.
 */
#include "studio/gui/create_scene_dialog.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/core/settings.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/gui/channel_editor_dialog.h"
#include "studio/gui/gui_manager.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/color_wheel_swatch.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/krel_spin_box.h"
#include "studio/widgets/preview_widget.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

// The limit for each side of a new scene, applied after conversion to pixels.
constexpr double MaxScenePixels = 16384.0;

// The list with which the panel's channel editor starts for each preset, and the fallback when
// that editor is empty. Vector scenes get it as well.
QList<SceneChannel> baseChannelOnly()
{
    return {SceneChannel(QStringLiteral("Base"), RGBA8, SceneChannel::BaseChannel)};
}

QColor accent()
{
    Settings* settings = core::settings();
    return settings ? settings->accentColor() : QColor(0, 120, 215);
}

QBrush checkerboard()
{
    Settings* settings = core::settings();
    return settings ? settings->alphaBackgroundBrush() : QBrush(Qt::lightGray);
}

// The setting may hold a colour or a text that QColor can parse. When it holds neither, the name
// of an invalid colour is returned, "#000000", so the style sheet built from it stays well formed.
QString portColorName(const char* key)
{
    const QVariant value = applicationSetting(QByteArray(key));
    QColor color = value.value<QColor>();
    if (!color.isValid() && value.canConvert<QString>())
        color = QColor(value.toString());
    return color.name();
}

// A missing or unconvertible entry gives the colour the panel's background swatch also starts
// with.
Color rememberedColor(const QSettings& settings)
{
    const QVariant value = settings.value(QStringLiteral("color"));
    if (value.canConvert<Color>())
        return value.value<Color>();
    return Color(1.0, 1.0, 1.0, 0.0, 1.0);
}

// Null without a core, so callers must check before they take or release the holds.
GuiManager* guiManager()
{
    KrelCore* core = KrelCore::instance();
    return core ? core->gui() : nullptr;
}

} // namespace

// The group is shared by Impl's constructor, which reads color, transparent and mode, and by
// PropertyPanel::accept, which writes them.
const char* const CreateSceneDialog::SettingsGroup = "CreateScene";

// ---- dialog ---------------------------------------------------------------

CreateSceneDialog::CreateSceneDialog(SceneMode mode, QWidget* parent)
    : QWidget(parent)
{
    // Impl's constructor creates the three columns and loads the categories, so it must run before
    // the build calls and before the layout takes the columns.
    d = std::make_unique<Impl>(this, mode);
    d->buildCategories();
    setWindowFlags(windowFlags() | Qt::Window);
    setWindowModality(Qt::ApplicationModal);

    if (!d->categories.isEmpty()) {
        d->buildPresets(0);
        // With an empty first category no preset is loaded: the panel keeps its starting values
        // and its channel editor stays empty, a case that accept() handles.
        if (!d->categories.first().presets.isEmpty())
            d->buildProperties(d->categories.first().presets.first());
    } else {
        ScenePreset builtIn;
        builtIn.width = 1024;
        builtIn.height = 1024;
        builtIn.dpi = 72;
        // Without a unit, loadPreset reads the 1024 x 1024 in whichever unit the Units box shows.
        builtIn.unit = NoUnit;
        builtIn.alignment = 0;
        builtIn.color = Color(0.0, 0.0, 0.0, 0.0, 0.0);
        builtIn.transparent = false;
        builtIn.channels = baseChannelOnly();
        d->buildProperties(builtIn);
    }

    setWindowTitle(QStringLiteral("Create Scene"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(d->categoryColumn);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(d->presetArea);
    layout->addWidget(scroll);
    layout->addWidget(d->properties);
    resize(1100, 800);

    if (GuiManager* gui = guiManager()) {
        gui->setIsLocked(true);
        gui->setKeyboardOverride(true);
        gui->setIsObscured(true);
        // Remembers that the three holds were really taken. Without a GUI manager it stays false
        // and nothing is released later.
        m_holding = true;
    }
}

CreateSceneDialog::~CreateSceneDialog()
{
    // A dialog deleted without being closed gives the holds back too.
    if (m_holding) {
        if (GuiManager* gui = guiManager()) {
            gui->setIsLocked(false);
            gui->setKeyboardOverride(false);
            gui->setIsObscured(false);
        }
        m_holding = false;
    }
}

PropertyPanel* CreateSceneDialog::propertyPanel() const
{
    return d->properties;
}

// Gives the holds back and clears m_holding, so the destructor that follows from deleteLater does
// not release them a second time, when another window may have taken them.
void CreateSceneDialog::closeEvent(QCloseEvent* event)
{
    if (m_holding) {
        if (GuiManager* gui = guiManager()) {
            gui->setIsLocked(false);
            gui->setKeyboardOverride(false);
            gui->setIsObscured(false);
        }
        m_holding = false;
    }
    QWidget::closeEvent(event);
    deleteLater();
}

CreateSceneDialog::Impl::Impl(CreateSceneDialog* dialog, CreateSceneDialog::SceneMode mode)
    : owner(dialog)
{
    categoryColumn = new QWidget;
    presetArea = new QWidget;
    properties = new PropertyPanel(dialog, mode);

    bool shippedRead = false;
    categories = loadScenePresetCategories(&shippedRead);

    QSettings settings;
    settings.beginGroup(QString::fromLatin1(CreateSceneDialog::SettingsGroup));
    // Only a stored 1 means vector; a missing or unexpected value gives raster.
    const int remembered = settings.value(QStringLiteral("mode"), 0).toInt() == 1 ? 1 : 0;
    if (shippedRead) {
        properties->setBackgroundColor(rememberedColor(settings));
        properties->setTransparent(settings.value(QStringLiteral("transparent"), false).toBool());
    }
    // Without the shipped file the remembered kind still decides the look
    // and the channel editor, so the Format buttons and the preview agree.
    properties->setMode(remembered);
}

void CreateSceneDialog::Impl::buildCategories()
{
    categoryColumn->setMaximumWidth(150);
    auto* layout = new QVBoxLayout(categoryColumn);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(QStringLiteral("Presets:"), categoryColumn));
    for (int i = 0; i < categories.size(); ++i) {
        // The callback keeps the category's position, not the category, so the order of the list
        // must not change while the buttons exist.
        auto* button = new CategoryButton(categories.at(i).name, [this, i] { buildPresets(i); });
        layout->addWidget(button);
        categoryButtons.append(button);
    }
    layout->addStretch();
}

// Marks the button of the category and rebuilds the preset area. An index outside the list selects
// no button and leaves the area empty.
void CreateSceneDialog::Impl::buildPresets(int index)
{
    for (int i = 0; i < categoryButtons.size(); ++i)
        categoryButtons.at(i)->setSelected(i == index);
    // The old icons and their layout must be gone first: Qt does not install a second layout on a
    // widget that still has one.
    QDrawingUtils::clearWidget(presetArea);
    if (index < 0 || index >= categories.size())
        return;
    auto* layout = new QVBoxLayout(presetArea);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    layout->addStretch();
    const QVector<ScenePreset>& presets = categories.at(index).presets;
    for (int i = 0; i < presets.size(); ++i) {
        auto* icon = new PresetIcon(presets.at(i), [this](const ScenePreset& preset) { buildProperties(preset); });
        // Three icons to a row: preset 4 goes to row 1, column 1.
        grid->addWidget(icon, i / 3, i % 3);
    }
}

void CreateSceneDialog::Impl::buildProperties(const ScenePreset& preset)
{
    properties->setMinimumWidth(300);
    properties->loadPreset(preset);
}

// ---- property panel -------------------------------------------------------

PropertyPanel::PropertyPanel(CreateSceneDialog* dialog, CreateSceneDialog::SceneMode mode)
    : m_dialog(dialog), m_mode(mode)
{
    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setContentsMargins(40, 5, 40, 10);
    m_form->setLabelAlignment(Qt::AlignRight);
    m_form->setFormAlignment(Qt::AlignHCenter);

    m_preview = new PreviewWidget;
    connect(m_preview, &PreviewWidget::previewEdited, this, &PropertyPanel::previewEdited);

    m_format = new ButtonGroup;
    // The order matters: index 0 is raster and 1 is vector in updateMode, in accept() and in the
    // stored mode.
    const struct {
        const char* text;
        const char* key;
    } kinds[] = {{"Raster", "krel.core.port.color.raster"}, {"Vector", "krel.core.port.color.vector"}};
    for (const auto& kind : kinds) {
        auto* button = new QPushButton(QString::fromLatin1(kind.text));
        button->setStyleSheet(QStringLiteral("QPushButton{border:0 none 0;} QPushButton:checked{background-color:")
                              + portColorName(kind.key) + QStringLiteral(";}"));
        m_format->addButton(button, QString::fromLatin1(kind.text), QVariant());
    }
    connect(m_format, &ButtonGroup::indexSelected, this, &PropertyPanel::updateMode);
    m_form->addRow(QStringLiteral("Format"), m_format);

    m_name = new KrelLineEdit;
    m_name->setText(QStringLiteral("Untitled"));
    m_form->addRow(QStringLiteral("Name"), m_name);

    m_dpi = new KrelSpinBox;
    m_dpi->setMinimum(1);
    m_dpi->setMaximum(3600);
    m_dpi->setValue(72);
    // The preview converts with the resolution shown, so a unit switch
    // after a dpi edit shows the numbers Accept creates.
    connect(m_dpi, QOverload<int>::of(&QSpinBox::valueChanged), m_preview, &PreviewWidget::setDpi);
    m_form->addRow(QStringLiteral("Dpi"), m_dpi);

    m_units = new QComboBox;
    for (Unit unit : UnitManager::breakdownUnits(Unit(179)))
        m_units->addItem(UnitManager::unitName(unit), int(unit));
    // Connected after the box is filled, because adding the first item already changes the current
    // index and would call the slot during construction. The unit is kept as item data, so the
    // code reads it from there and not from the position or the text.
    connect(m_units, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PropertyPanel::unitComboUpdated);
    m_form->addRow(QStringLiteral("Units"), m_units);

    m_transparent = new QPushButton;
    m_transparent->setCheckable(true);
    m_transparent->setIcon(createIcon("krel.core.parameter.bool", QSize(24, 24)));
    m_transparent->setProperty("styleClass", QStringLiteral("parameterField"));
    m_transparent->setMinimumWidth(50);
    m_transparent->setMaximumHeight(24);
    connect(m_transparent, &QPushButton::toggled, this, &PropertyPanel::updateTransparent);
    m_form->addRow(QStringLiteral("Transparent"), m_transparent);

    m_background = new ColorWheelSwatch(Color(1.0, 1.0, 1.0, 0.0, 1.0));
    connect(m_background, &ColorWheelSwatch::colorChanged, this, &PropertyPanel::updateColor);
    m_form->addRow(QStringLiteral("Background"), m_background);

    // Starts without channels; loadPreset puts the base channel in. Unlike the table model's
    // default, the base format may be edited here, since the scene does not exist yet.
    m_channels = new ChannelEditorWidget(QList<SceneChannel>());
    m_channels->setAllowBaseFormatEdit(true);
    m_channels->setMaximumHeight(100);
    m_form->addRow(QStringLiteral("Channels"), m_channels);

    m_accept = new QPushButton(QStringLiteral("Accept"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_accept->setIcon(QIcon(createPixmapIcon("krel.core.accept", QSize(36, 36))));
    m_cancel->setIcon(QIcon(createPixmapIcon("krel.core.reject", QSize(36, 36))));
    m_accept->setMinimumHeight(36);
    m_cancel->setMinimumHeight(36);
    connect(m_accept, &QPushButton::clicked, this, &PropertyPanel::accept);
    connect(m_cancel, &QPushButton::clicked, this, &PropertyPanel::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_accept);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QVBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_preview);
    top->addLayout(m_form);
    layout->addLayout(top);
    layout->addStretch();
    layout->addLayout(buttons);
}

PropertyPanel::~PropertyPanel() = default;

// Copies a preset into the widgets. The preview needs its resolution and unit before its size,
// because a later unit change would convert the size just loaded.
void PropertyPanel::loadPreset(const ScenePreset& preset)
{
    m_dpi->setValue(preset.dpi);
    m_background->setColor(preset.color);
    m_channels->setChannels(baseChannelOnly());
    m_transparent->setChecked(preset.transparent);

    // A preset without a unit is read in the unit the Units box shows.
    const Unit shown = Unit(m_units->currentData().toInt());
    // Set directly because the spin box signals only a change, and its initial 72 was set before
    // the connection existed. The value is read back from the box, which limits it to 1 to 3600: a
    // preset with 0 dpi is shown with 1.
    m_preview->setDpi(m_dpi->value());
    m_preview->setUnit(preset.unit != NoUnit ? preset.unit : shown);
    m_preview->setSceneSize(size_base<double>(ScenePreset::clampSize(preset.width),
                                              ScenePreset::clampSize(preset.height)));
    SceneAlignment alignment;
    // Alignments run from 0 to 8; any other value, such as 9 or -1, becomes 0.
    alignment.type = preset.alignment >= 0 && preset.alignment <= 8 ? preset.alignment : 0;
    m_preview->setAlignment(alignment);

    const int item = m_units->findData(int(preset.unit));
    // Moving the box calls unitComboUpdated, which gives the preview the unit it already has. A
    // preset without a unit leaves the box alone.
    if (preset.unit != NoUnit && item >= 0)
        m_units->setCurrentIndex(item);
    // Kept for accept(), which passes its recentIndex on when it records the new scene.
    m_preset = preset;
}

// Creates the scene from what the widgets show, not from the loaded preset, so edits made after
// loading count. The order is scene, recent preset, settings, signal, close.
void PropertyPanel::accept()
{
    KrelCore* core = KrelCore::instance();
    // A scene can be created with no project open; a new one is opened first.
    if (core && !Project::current())
        core->openProject(new Project(false));

    const Unit unit = Unit(m_units->currentData().toInt());
    const int dpi = m_dpi->value();
    const size_base<double> shown = m_preview->sceneSize();
    // Each side is limited on its own, so the proportions can change: 20000 x 10000 pixels becomes
    // 16384 x 10000.
    const double width = std::min(UnitManager::convertValue(shown.width, unit, Pixel, dpi), MaxScenePixels);
    const double height = std::min(UnitManager::convertValue(shown.height, unit, Pixel, dpi), MaxScenePixels);

    const int index = m_format->currentIndex();
    m_mode = CreateSceneDialog::SceneMode(index == 0 ? 0 : 1);
    Scene* scene = index != 0 ? static_cast<Scene*>(new GraphicScene) : static_cast<Scene*>(new RasterScene);

    QList<SceneChannel> channels = m_channels->channels();
    // An editor that never received a preset holds no channel; a scene
    // always keeps its base channel.
    if (channels.isEmpty())
        channels = baseChannelOnly();
    // The graph takes its format from the first row, the base channel, which the editor does not
    // let the user remove. The check above guarantees that there is one.
    scene->initGraph(width, height, channels.first().format());
    scene->setDpi(dpi);
    // The library refuses to rename an item to nothing; an erased name
    // keeps the default.
    scene->setName(m_name->textOr(QStringLiteral("Untitled")));
    scene->setUnit(unit);
    scene->setSceneAlignment(m_preview->alignment());
    scene->setIsTransparent(m_transparent->isChecked());
    scene->setBackgroundColor(m_background->color());
    // The channel editor is disabled for vector scenes but may still list channels from before the
    // switch, so its list is used for raster scenes alone.
    scene->replaceChannels(index != 0 ? baseChannelOnly() : channels);

    // The size is stored as shown, in the chosen unit and before the pixel limit, so that loading
    // the preset shows the same numbers again. Most other values are read back from the scene.
    ScenePreset recent;
    recent.width = shown.width;
    recent.height = shown.height;
    recent.dpi = scene->dpi();
    recent.alignment = scene->sceneAlignment();
    recent.color = scene->backgroundColor();
    recent.transparent = scene->isTransparent();
    recent.channels = scene->channels();
    recent.unit = unit;
    recent.mode = index;
    recordRecentPreset(m_dialog ? m_dialog->d->categories : QList<ScenePresetCategory>(), recent,
                       m_preset.recentIndex);

    QSettings settings;
    settings.beginGroup(QString::fromLatin1(CreateSceneDialog::SettingsGroup));
    settings.setValue(QStringLiteral("color"), QVariant::fromValue(scene->backgroundColor()));
    settings.setValue(QStringLiteral("transparent"), scene->isTransparent());
    settings.setValue(QStringLiteral("mode"), index);
    settings.endGroup();
    settings.sync();

    if (m_dialog) {
        // Emitted before close(), so directly connected receivers get the scene while the dialog
        // still holds the GUI lock; closing releases it and schedules the deletion.
        emit m_dialog->sceneCreated(scene);
        m_dialog->close();
    }
}

void PropertyPanel::reject()
{
    if (m_dialog)
        m_dialog->close();
}

void PropertyPanel::previewEdited() {}

void PropertyPanel::unitComboUpdated(int)
{
    m_preview->setUnit(Unit(m_units->currentData().toInt()));
}

// Vector scenes have just the base channel, so the channel editor is usable for raster alone.
void PropertyPanel::updateMode(int index)
{
    m_preview->setIsRaster(index == 0);
    m_preview->update();
    m_channels->setEnabled(index == 0);
}

// Calls updateMode itself, so the preview and the channel editor are right even if the group does
// not signal, for example because the index was already current.
void PropertyPanel::setMode(int index)
{
    m_format->setCurrentIndex(index);
    updateMode(index);
}

void PropertyPanel::updateColor(Color color)
{
    m_preview->setColor(color);
}

void PropertyPanel::setBackgroundColor(Color color)
{
    m_background->setColor(color);
}

// A form layout does not hide a row's label along with its field, so both are switched here. The
// hidden swatch keeps its colour, and accept() still gives that colour to the scene.
void PropertyPanel::updateTransparent(bool transparent)
{
    m_preview->setTransparent(transparent);
    if (QWidget* label = m_form->labelForField(m_background))
        label->setVisible(!transparent);
    m_background->setVisible(!transparent);
}

void PropertyPanel::setTransparent(bool transparent)
{
    // The button's toggled signal carries the change to updateTransparent; setting the state it
    // already has signals nothing.
    m_transparent->setChecked(transparent);
}

// ---- category button ------------------------------------------------------

CategoryButton::CategoryButton(const QString& text, std::function<void()> callback)
    : m_text(text), m_callback(std::move(callback))
{
    setMinimumSize(100, 26);
    setMaximumHeight(26);
}

void CategoryButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// The button does not select itself: the callback runs buildPresets, which sets the state of the
// whole column. A press on the selected button is ignored, so the preset area is not rebuilt for
// nothing.
void CategoryButton::mousePressEvent(QMouseEvent*)
{
    if (!m_selected && m_callback)
        m_callback();
}

void CategoryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected)
        painter.fillRect(rect(), accent());
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(10, 0, width() - 10, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// ---- preset icon ----------------------------------------------------------

PresetIcon::PresetIcon(const ScenePreset& preset, std::function<void(const ScenePreset&)> callback)
    : m_callback(std::move(callback)), m_preset(preset)
{
    setMinimumSize(50, 50);
    setMaximumSize(250, 250);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
}

void PresetIcon::mousePressEvent(QMouseEvent* event)
{
    // The base class handles the press first; the preset is then loaded at once, without waiting
    // for the release.
    FadeButton::mousePressEvent(event);
    if (m_callback)
        m_callback(m_preset);
}

void PresetIcon::paintEvent(QPaintEvent* event)
{
    FadeButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pw = ScenePreset::clampSize(m_preset.width);
    const double ph = ScenePreset::clampSize(m_preset.height);
    // Fits the preset's proportions into the icon, leaving 40 pixels of width and 50 of height
    // free. A 1024 x 512 preset in a 240 x 250 icon gets the smaller scale, 200 / 1024, and so a
    // 200 x 100 thumbnail at (20, 60). At the minimum of 50 x 50 no height is left and the scale
    // is 0.
    const double scale = std::max(0.0, std::min((width() - 40) / pw, (height() - 50) / ph));
    const int tw = int(pw * scale);
    const int th = int(ph * scale);
    const int above = height() - 30;
    const QRect thumb((width() - tw) / 2, (above - th) / 2, tw, th);
    QPen outline(QColor(180, 180, 180));
    outline.setWidth(2);
    painter.setPen(outline);
    const Color& color = m_preset.color;
    // A colour with some alpha is painted as it is, with no checkerboard beneath it. The
    // checkerboard stands for presets marked transparent and for colours with zero alpha.
    if (color.alpha() > 0.0 && !m_preset.transparent)
        painter.setBrush(QColor(color));
    else if (color.alpha() < 1.0 || m_preset.transparent)
        painter.setBrush(checkerboard());
    painter.drawRect(thumb);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, above, width(), 30), Qt::AlignCenter, m_preset.label);
}

// ---- scene button ---------------------------------------------------------

SceneButton::SceneButton(const QImage& image, const QString& text) : m_image(image), m_text(text)
{
    setMinimumSize(100, 100);
}

void SceneButton::setIsSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// A press selects but never deselects, and it emits clicked even when the button is already
// selected. Clearing the other buttons of a set is left to the owner.
void SceneButton::mousePressEvent(QMouseEvent*)
{
    setIsSelected(true);
    emit clicked();
}

void SceneButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect().adjusted(4, 4, -4, -4)), 6, 6);
    painter.setClipPath(clip);
    QFont font = painter.font();
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(m_selected ? Qt::red : Qt::white);
    // Without an image the text takes the whole button; otherwise the bottom 40 pixels are kept
    // for it.
    if (m_image.isNull()) {
        painter.drawText(rect(), Qt::AlignCenter, m_text);
        return;
    }
    // The image keeps its proportions and is centred above the text: in a 100 x 100 button a 200 x
    // 200 image becomes 60 x 60 at (20, 0). The lower limit of 1 keeps the target height positive
    // in a very low button, as scaling to an empty size would give a null image.
    const QImage scaled = m_image.scaled(width(), std::max(1, height() - 40), Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation);
    painter.drawImage(QPoint((width() - scaled.width()) / 2, (height() - 40 - scaled.height()) / 2), scaled);
    painter.drawText(QRect(0, height() - 40, width(), 40), Qt::AlignCenter, m_text);
}

} // namespace krel
