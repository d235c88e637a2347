#include "studio/widgets/create_scene_widget.h"

#include "studio/core/core.h"
#include "studio/widgets/alignment_widget.h"
#include "studio/widgets/color_wheel_swatch.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/krel_spin_box.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <cmath>

namespace krel {

namespace {

struct BuiltInPreset
{
    const char* menu;
    const char* text;
    double width;
    double height;
    Unit unit;
};

const BuiltInPreset builtInPresets[] = {
    {"Web", "Horizontal Banner (800px x 200px)", 800, 200, Pixel},
    {"Web", "Vertical Banner (200px x 800px)", 200, 800, Pixel},
    {"Texture", "(64px x 64px)", 64, 64, Pixel},
    {"Texture", "(128px x 128px)", 128, 128, Pixel},
    {"Texture", "(256px x 256px)", 256, 256, Pixel},
    {"Texture", "(512px x 512px)", 512, 512, Pixel},
    {"Texture", "(1024px x 1024px)", 1024, 1024, Pixel},
    {"Texture", "(2048px x 2048px)", 2048, 2048, Pixel},
    {"Texture", "(4096px x 4096px)", 4096, 4096, Pixel},
    {"Print", "US Paper Portrait (8.5in x 11in)", 8.5, 11, Inch},
    {"Print", "US Paper Landscape (11in x 8.5in)", 11, 8.5, Inch},
};

// Bits per channel times channels of a pixel format; 0 for formats the
// estimate does not know.
quint64 bitsPerPixel(PixelFormat format)
{
    switch (int(format)) {
    case 1: return 8 * 3;
    case 2: return 8 * 4;
    case 4: return 16 * 3;
    case 8: return 16 * 4;
    case 16: return 8 * 1;
    case 32: return 16 * 1;
    default: return 0;
    }
}

} // namespace

const char* const CreateSceneWidget::SettingsGroup = "create-scene";

PresetAction::PresetAction(const QString& text, const size_base<double>& size, Unit unit)
    : QAction(text, nullptr), name(text), size(size), unit(unit)
{
}

struct CreateSceneWidget::Impl : public QMenu
{
    Impl(CreateSceneWidget* owner, CreateSceneWidget::SceneMode mode);
    ~Impl() override;

    QVBoxLayout* outer = nullptr;
    QFormLayout* form = nullptr;
    QPushButton* presets = nullptr;
    KrelLineEdit* name = nullptr;
    CleanDoubleSpinBox* width = nullptr;
    CleanDoubleSpinBox* height = nullptr;
    KrelSpinBox* dpi = nullptr;
    QComboBox* units = nullptr;
    QComboBox* depth = nullptr;
    QPushButton* transparent = nullptr;
    QLabel* memory = nullptr;
    AlignmentWidget* center = nullptr;
    ColorWheelSwatch* background = nullptr;
    Unit unit = Pixel;
    double pixelWidth = 800;
    double pixelHeight = 600;
    CreateSceneWidget* owner = nullptr;
    CreateSceneWidget::SceneMode mode;
    QList<PresetAction*> actions;
};

CreateSceneWidget::Impl::Impl(CreateSceneWidget* widget, CreateSceneWidget::SceneMode sceneMode)
    : owner(widget), mode(sceneMode)
{
    QMenu* submenu = nullptr;
    QString current;
    for (const BuiltInPreset& preset : builtInPresets) {
        if (!submenu || current != QLatin1String(preset.menu)) {
            current = QString::fromLatin1(preset.menu);
            submenu = addMenu(current);
        }
        auto* action = new PresetAction(QString::fromLatin1(preset.text),
                                        size_base<double>(preset.width, preset.height), preset.unit);
        action->setParent(this);
        submenu->addAction(action);
        actions.append(action);
    }

    QSettings settings;
    settings.beginGroup(QString::fromLatin1(CreateSceneWidget::SettingsGroup));
    pixelWidth = settings.value(QStringLiteral("width"), 800.0).toDouble();
    pixelHeight = settings.value(QStringLiteral("height"), 600.0).toDouble();

    name = new KrelLineEdit;
    name->setText(QStringLiteral("untitled"));
    auto makeSize = [](double value) {
        auto* field = new CleanDoubleSpinBox;
        field->setDecimals(6);
        field->setRange(1.0, 1000000.0);
        field->setValue(value);
        field->setMaximumHeight(24);
        return field;
    };
    width = makeSize(pixelWidth);
    height = makeSize(pixelHeight);
    // Read back what the fields hold, so the pixel size never lies outside
    // their range.
    pixelWidth = width->value();
    pixelHeight = height->value();
    dpi = new KrelSpinBox;
    dpi->setMinimum(1);
    dpi->setValue(72);
    dpi->setMaximumHeight(24);
    center = new AlignmentWidget;
    center->setMaximumHeight(56);

    transparent = new QPushButton;
    transparent->setCheckable(true);
    transparent->setIcon(createIcon("krel.core.parameter.bool", QSize(24, 24)));
    transparent->setProperty("styleClass", QStringLiteral("parameterField"));
    transparent->setMinimumWidth(50);
    transparent->setMaximumHeight(24);
    transparent->setChecked(settings.value(QStringLiteral("transparent"), true).toBool());

    const QVariant stored = settings.value(QStringLiteral("bg-color"), QColor(Qt::white));
    QColor qcolor = stored.value<QColor>();
    if (!qcolor.isValid() && stored.canConvert<QString>())
        qcolor = QColor(stored.toString());
    Color color;
    if (qcolor.isValid())
        color.fromQColor(qcolor.toRgb());
    background = new ColorWheelSwatch(color);
    background->setFixedHeight(24);
    background->setMinimumWidth(80);

    depth = new QComboBox;
    depth->setFixedHeight(24);
    depth->addItem(QStringLiteral("RGBA 8"), 2);
    depth->addItem(QStringLiteral("RGBA 16"), 8);
    depth->addItem(QStringLiteral("Gray 8"), 16);
    depth->addItem(QStringLiteral("Gray 16"), 32);
    const int depthIndex = settings.value(QStringLiteral("color-depth"), 0).toInt();
    depth->setCurrentIndex(depthIndex >= 0 && depthIndex < depth->count() ? depthIndex : 0);

    // Parented at once: the vector form shows no Memory row to take it.
    memory = new QLabel(widget);
    units = new QComboBox;
    units->setFixedHeight(24);
    for (Unit u : UnitManager::breakdownUnits(Unit(255)))
        units->addItem(UnitManager::unitName(u), int(u));

    presets = new QPushButton(QStringLiteral("Presets"));
    outer = new QVBoxLayout;
    outer->setSpacing(5);
    outer->addWidget(presets);
    form = new QFormLayout;
    form->setSpacing(2);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft);
    form->addRow(QStringLiteral("Name:"), name);
    form->addRow(QStringLiteral("Width:"), width);
    form->addRow(QStringLiteral("Height:"), height);
    form->addRow(QStringLiteral("Dpi:"), dpi);
    form->addRow(QStringLiteral("Unit:"), units);
    form->addRow(QStringLiteral("Color Depth"), depth);
    form->addRow(QStringLiteral("Center"), center);
    form->addRow(QStringLiteral("Transparent"), transparent);
    form->addRow(QStringLiteral("Background Color"), background);
    if (mode == CreateSceneWidget::Raster)
        form->addRow(QStringLiteral("Memory:"), memory);
    else
        memory->hide();
    outer->addLayout(form);
    auto* filler = new QWidget;
    filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    outer->addWidget(filler);

    if (transparent->isChecked()) {
        if (QWidget* label = form->labelForField(background))
            label->hide();
        background->hide();
    }
    unit = Unit(units->currentData().toInt());
    width->setSuffix(UnitManager::unitSuffix(unit));
    height->setSuffix(UnitManager::unitSuffix(unit));
}

CreateSceneWidget::Impl::~Impl()
{
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(CreateSceneWidget::SettingsGroup));
    settings.setValue(QStringLiteral("width"), width->value());
    settings.setValue(QStringLiteral("height"), height->value());
    settings.setValue(QStringLiteral("bg-color"), QColor(background->color()));
    settings.setValue(QStringLiteral("transparent"), transparent->isChecked());
    settings.setValue(QStringLiteral("color-depth"), depth->currentIndex());
    settings.endGroup();
    settings.sync();
}

CreateSceneWidget::CreateSceneWidget(SceneMode mode) : d(new Impl(this, mode))
{
    setWindowTitle(mode == Vector ? QStringLiteral("Create Graphic Scene") : QStringLiteral("Create Raster Scene"));
    setLayout(d->outer);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(300, 400);
    d->name->setFocus();
    connect(d->units, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CreateSceneWidget::updateUnit);
    connect(d->depth, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CreateSceneWidget::updateDepth);
    connect(d->width, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &CreateSceneWidget::updateSize);
    connect(d->height, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &CreateSceneWidget::updateSize);
    connect(d->dpi, QOverload<int>::of(&QSpinBox::valueChanged), this, &CreateSceneWidget::updateDpi);
    connect(d->transparent, &QPushButton::clicked, this, &CreateSceneWidget::updateTransparent);
    connect(d->presets, &QPushButton::clicked, this, &CreateSceneWidget::openPresetMenu);
    connect(d->name, &QLineEdit::textChanged, this, &CreateSceneWidget::nameUpdated);
    connect(d->background, &ColorWheelSwatch::colorChanged, this, &CreateSceneWidget::updateColor);
    updateMemory();
}

CreateSceneWidget::~CreateSceneWidget()
{
    // The menu (the Impl) stores the remembered values while the fields it
    // reads still exist.
    delete d;
}

QString CreateSceneWidget::name() const { return d->name->text(); }
Color CreateSceneWidget::backgroundColor() const { return d->background->color(); }
bool CreateSceneWidget::transparent() const { return d->transparent->isChecked(); }
size_base<double> CreateSceneWidget::size() const { return size_base<double>(d->pixelWidth, d->pixelHeight); }
PixelFormat CreateSceneWidget::colorFormat() const { return PixelFormat(d->depth->currentData().toInt()); }
Unit CreateSceneWidget::unit() const { return Unit(d->units->currentData().toInt()); }
int CreateSceneWidget::dpi() const { return d->dpi->value(); }
SceneAlignment CreateSceneWidget::alignment() const { return d->center->alignment(); }

KrelLineEdit* CreateSceneWidget::nameField() const { return d->name; }
CleanDoubleSpinBox* CreateSceneWidget::widthField() const { return d->width; }
CleanDoubleSpinBox* CreateSceneWidget::heightField() const { return d->height; }
KrelSpinBox* CreateSceneWidget::dpiField() const { return d->dpi; }
QComboBox* CreateSceneWidget::unitBox() const { return d->units; }
QComboBox* CreateSceneWidget::depthBox() const { return d->depth; }
QPushButton* CreateSceneWidget::transparentToggle() const { return d->transparent; }
QPushButton* CreateSceneWidget::presetButton() const { return d->presets; }
QLabel* CreateSceneWidget::memoryLabel() const { return d->memory; }
ColorWheelSwatch* CreateSceneWidget::backgroundSwatch() const { return d->background; }
AlignmentWidget* CreateSceneWidget::centerChooser() const { return d->center; }
QMenu* CreateSceneWidget::presetMenu() const { return d; }

QWidget* CreateSceneWidget::rowLabel(QWidget* field) const
{
    return d->form->labelForField(field);
}

QString CreateSceneWidget::memoryText(double width, double height, PixelFormat format)
{
    const double w = std::isfinite(width) && width > 0 ? std::ceil(width) : 0.0;
    const double h = std::isfinite(height) && height > 0 ? std::ceil(height) : 0.0;
    const quint64 bits = quint64(w) * quint64(h) * bitsPerPixel(format);
    if (bits < 8000000ull)
        return QString::number(bits / 8000ull) + QStringLiteral("Kb");
    return QString::number(bits / 8000000ull) + QStringLiteral("Mb");
}

void CreateSceneWidget::updateMemory()
{
    d->memory->setText(memoryText(d->pixelWidth, d->pixelHeight, colorFormat()));
}

void CreateSceneWidget::updateSize(double)
{
    d->pixelWidth = UnitManager::convertValue(d->width->value(), d->unit, Pixel, d->dpi->value());
    d->pixelHeight = UnitManager::convertValue(d->height->value(), d->unit, Pixel, d->dpi->value());
    updateMemory();
}

void CreateSceneWidget::showFieldsInUnit()
{
    d->unit = Unit(d->units->currentData().toInt());
    const double dpi = d->dpi->value();
    const QString suffix = UnitManager::unitSuffix(d->unit);
    // The pixel size stays as it is: the shown numbers follow it, rounded
    // only for display.
    const QSignalBlocker blockWidth(d->width);
    const QSignalBlocker blockHeight(d->height);
    d->width->setSuffix(suffix);
    d->height->setSuffix(suffix);
    d->width->setValue(UnitManager::convertValue(d->pixelWidth, Pixel, d->unit, dpi));
    d->height->setValue(UnitManager::convertValue(d->pixelHeight, Pixel, d->unit, dpi));
}

void CreateSceneWidget::updateUnit(int)
{
    showFieldsInUnit();
}

void CreateSceneWidget::updateDpi(int)
{
    showFieldsInUnit();
}

void CreateSceneWidget::updateDepth(int index)
{
    const int format = d->depth->itemData(index).toInt();
    d->transparent->setEnabled(format != 16 && format != 32);
    updateMemory();
}

void CreateSceneWidget::updateAlpha(int)
{
    updateMemory();
}

void CreateSceneWidget::updateTransparent()
{
    const bool on = d->transparent->isChecked();
    if (QWidget* label = d->form->labelForField(d->background))
        label->setVisible(!on);
    d->background->setVisible(!on);
}

void CreateSceneWidget::updateColor(Color)
{
    d->transparent->setChecked(false);
}

void CreateSceneWidget::nameUpdated(const QString& text)
{
    emit ready(!text.isEmpty());
}

void CreateSceneWidget::openPresetMenu()
{
    d->setMinimumWidth(d->presets->width());
    const QPoint at = d->presets->mapToGlobal(QPoint(0, d->presets->sizeHint().height()));
    if (auto* chosen = qobject_cast<PresetAction*>(d->exec(at)))
        applyPreset(chosen);
}

void CreateSceneWidget::applyPreset(PresetAction* preset)
{
    // The numbers mean the preset's unit: the Unit box switches to it first.
    const int item = d->units->findData(int(preset->unit));
    if (item >= 0)
        d->units->setCurrentIndex(item);
    d->width->setValue(preset->size.width);
    d->height->setValue(preset->size.height);
}

} // namespace krel
