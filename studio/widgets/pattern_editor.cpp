/*
 * Holds a working copy of a pattern and keeps the controls, the preview and the listeners of
 * `patternChanged` in step with it. An edit slot changes m_pattern and ends in patternEdited,
 * which refreshes the preview and sends the whole pattern. Placement takes one step more: m_scale,
 * m_translation and m_rotation are changed first, and writeTransform copies them into the pattern.
 * In the other direction setPattern loads a pattern into the controls while the edit controls it
 * lists are muted. Popups and dialogs are bracketed by menuOpened and menuClosed, and saveState
 * stores the layout choices.
 */
#include "studio/widgets/pattern_editor.h"

#include "studio/core/core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/color_wheel_swatch.h"
#include "studio/widgets/gradient_swatch.h"
#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/mini_palette.h"
#include "studio/widgets/option_menu.h"
#include "studio/widgets/pattern_preview.h"
#include "studio/widgets/point_edit.h"
#include "studio/widgets/raster_input_dialog.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QUuid>
#include <QVBoxLayout>

#include <iterator>

namespace krel {

namespace {

// The constructor reads this group and saveState writes it. The keys `palette`, `transform` and
// `patternFolderId` must be spelt alike in both, or a saved choice is not found again.
const QString kPatternEditorGroup = QStringLiteral("PatternEditor");
constexpr double kPatternPi = 3.141592653589793;

QLabel* patternIconLabel(const char* icon, const QString& tip, QSize size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setToolTip(tip);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setPixmap(createPixmapIcon(QByteArray(icon), size));
    return label;
}

QPushButton* patternToggle(const char* icon, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setCheckable(true);
    button->setIcon(createIcon(QByteArray(icon), QSize(24, 24)));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    button->setStyleSheet(QStringLiteral("border: 0px;"));
    return button;
}

} // namespace

// The member copy is made first because the preview and both swatches are built from it. The
// numeric fields, toggles and mode groups get their values from setPattern in the last line, which
// needs all the widgets it touches to exist.
PatternEditor::PatternEditor(const Pattern& pattern, bool strokeModes, QWidget* parent)
    : QWidget(parent), m_pattern(pattern)
{
    PaletteSwatch::registerMetaTypes();
    QSettings settings;
    settings.beginGroup(kPatternEditorGroup);

    auto* mainLayout = new QVBoxLayout();
    mainLayout->setContentsMargins(0, 0, 0, 0);

    // The top row: load, wrap, scale mode, settings.
    auto* topRow = new QHBoxLayout();
    topRow->setContentsMargins(0, 0, 0, 0);
    m_loadButton = new QPushButton(createIcon(QByteArrayLiteral("krel.core.import"), QSize(-1, -1)),
                                   QStringLiteral("Load"), this);
    m_loadButton->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    m_loadButton->setProperty("styleClass", QStringLiteral("parameterField"));
    connect(m_loadButton, &QPushButton::clicked, this, &PatternEditor::launchPicker);
    topRow->addWidget(m_loadButton);

    m_wrapGroup = new ButtonGroup(this);
    m_wrapGroup->setIsTextVisible(false);
    m_wrapGroup->setMinimumHeight(30);
    m_wrapGroup->setIconSize(QSize(24, 24));
    // wrapActivated casts the button index straight to Pattern::WrapMode, so the icons must be
    // added in the order of that enum.
    m_wrapGroup->addIcon(createIcon(QByteArrayLiteral("krel.core.gradient.overshoot.clamp"), QSize(24, 24)),
                         QStringLiteral("Repeat"), QVariant());
    m_wrapGroup->addIcon(createIcon(QByteArrayLiteral("krel.core.gradient.overshoot.reflect"), QSize(24, 24)),
                         QStringLiteral("Reflect"), QVariant());
    connect(m_wrapGroup, &ButtonGroup::indexSelected, this, &PatternEditor::wrapActivated);
    topRow->addWidget(m_wrapGroup);

    m_scaleModeGroup = new ButtonGroup(this);
    m_scaleModeGroup->setIsTextVisible(false);
    m_scaleModeGroup->setMinimumHeight(30);
    m_scaleModeGroup->setIconSize(QSize(24, 24));
    m_scaleModeGroup->addIcon(createIcon(QByteArrayLiteral("krel.core.pattern.mode.object"), QSize(24, 24)),
                              QStringLiteral("Object"), QVariant());
    m_scaleModeGroup->addIcon(createIcon(QByteArrayLiteral("krel.core.pattern.mode.texture"), QSize(24, 24)),
                              QStringLiteral("Texture"), QVariant());
    // The stroke entries come last, so leaving them out does not shift the indexes of Object and
    // Texture. scaleModeSlot casts the index to Pattern::ScaleMode and relies on this order.
    if (strokeModes) {
        m_scaleModeGroup->addIcon(createIcon(QByteArrayLiteral("krel.core.gradient.type.along"), QSize(24, 24)),
                                  QStringLiteral("Along Stroke"), QVariant());
        m_scaleModeGroup->addIcon(createIcon(QByteArrayLiteral("krel.core.gradient.type.across"), QSize(24, 24)),
                                  QStringLiteral("Across Stroke"), QVariant());
    }
    connect(m_scaleModeGroup, &ButtonGroup::indexSelected, this, &PatternEditor::scaleModeSlot);
    topRow->addWidget(m_scaleModeGroup);

    m_settingsButton = new QPushButton(QIcon(QStringLiteral(":/resources/icons/gear.png")), QString(), this);
    m_settingsButton->setFlat(true);
    m_settingsButton->setProperty("styleClass", QStringLiteral("noFrame"));
    connect(m_settingsButton, &QPushButton::clicked, this, &PatternEditor::openMenu);
    topRow->addWidget(m_settingsButton);
    mainLayout->addLayout(topRow);

    // The middle row: the preview and the options.
    auto* middleRow = new QHBoxLayout();
    middleRow->setContentsMargins(0, 0, 0, 0);
    m_preview = new PatternPreview(this);
    m_preview->setPattern(m_pattern);
    m_preview->setMinimumSize(100, 100);
    m_preview->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    middleRow->addWidget(m_preview);

    auto* options = new QWidget(this);
    options->setMaximumWidth(120);
    auto* form = new QFormLayout(options);
    form->setContentsMargins(0, 0, 0, 0);
    m_opacityField = new InteractiveDoubleSpinBox(options);
    // The field works in percent while the pattern's alpha runs in fractions; alphaUpdated and
    // setPattern convert. The range is set before valueChanged is connected, so setting it cannot
    // reach alphaUpdated.
    m_opacityField->setRange(0.0, 100.0);
    m_opacityField->setAlignment(Qt::AlignCenter);
    m_opacityField->setSuffix(QStringLiteral("%"));
    m_opacityField->setMaximumHeight(30);
    connect(m_opacityField, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &PatternEditor::alphaUpdated);
    form->addRow(patternIconLabel("krel.core.alpha", QStringLiteral("Alpha"), QSize(20, 20), options), m_opacityField);

    m_bgToggle = patternToggle("krel.core.pattern.fill_background", QStringLiteral("Fill Background"), options);
    connect(m_bgToggle, &QPushButton::toggled, this, &PatternEditor::bgToggled);
    m_bgSwatch = new ColorWheelSwatch(m_pattern.backgroundColor(), options);
    connect(m_bgSwatch, &ColorWheelSwatch::colorChanged, this, &PatternEditor::bgColorChanged);
    // The swatch's own editor is announced with the same pair of signals as the menu and the
    // raster dialog, so an owner needs to watch just menuOpened and menuClosed.
    connect(m_bgSwatch, &ColorWheelSwatch::beganEditing, this, &PatternEditor::menuOpened);
    connect(m_bgSwatch, &ColorWheelSwatch::finishedEditing, this, &PatternEditor::menuClosed);
    form->addRow(m_bgToggle, m_bgSwatch);

    m_tintToggle = patternToggle("krel.core.pattern.tint.remap", QStringLiteral("Remap Colors"), options);
    connect(m_tintToggle, &QPushButton::toggled, this, &PatternEditor::tintToggled);
    m_tintSwatch = new GradientSwatch(m_pattern.tintGradient(), options);
    connect(m_tintSwatch, &GradientSwatch::gradientChanged, this, &PatternEditor::gradientChanged);
    connect(m_tintSwatch, &GradientSwatch::beganEditing, this, &PatternEditor::menuOpened);
    connect(m_tintSwatch, &GradientSwatch::finishedEditing, this, &PatternEditor::menuClosed);
    form->addRow(m_tintToggle, m_tintSwatch);
    middleRow->addWidget(options);
    mainLayout->addLayout(middleRow);

    // The transform row.
    m_transformRow = new QWidget(this);
    // The row is a widget and not a bare layout, so a single setVisible call hides it whole and
    // isHidden tells its state for the menu and for saveState.
    auto* transformLayout = new QHBoxLayout(m_transformRow);
    transformLayout->setContentsMargins(0, 0, 0, 0);
    transformLayout->addWidget(patternIconLabel("krel.core.rotate", QStringLiteral("Rotate"), QSize(15, 20), m_transformRow));
    m_rotationField = new InteractiveDoubleSpinBox(m_transformRow);
    m_rotationField->setSuffix(QStringLiteral("\u00b0"));
    m_rotationField->setMaximumWidth(34);
    connect(m_rotationField, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &PatternEditor::rotateUpdated);
    transformLayout->addWidget(m_rotationField);

    transformLayout->addWidget(
        patternIconLabel("krel.core.translate", QStringLiteral("Translate"), QSize(20, 20), m_transformRow));
    m_translationField = new PointDEdit(m_transformRow);
    m_translationField->setProperty("styleClass", QStringLiteral("parameterField"));
    m_translationField->setLabelText(QStringLiteral("X"), QStringLiteral("Y"));
    // During a drag the field moves its own number and offsetUpdated adds the same shift to
    // m_translation. The two stay equal without the field being written back from here.
    m_translationField->setShiftModifiesValue(true);
    m_translationField->setMaximumWidth(120);
    connect(m_translationField, &PointDEdit::valueShifted, this, &PatternEditor::offsetUpdated);
    connect(m_translationField, &PointDEdit::editingFinished, this, &PatternEditor::transformEditComplete);
    transformLayout->addWidget(m_translationField);

    transformLayout->addWidget(patternIconLabel("krel.core.scale", QStringLiteral("Scale"), QSize(20, 20), m_transformRow));
    m_scaleField = new PointDEdit(m_transformRow);
    m_scaleField->setProperty("styleClass", QStringLiteral("parameterField"));
    m_scaleField->setLabelText(QStringLiteral("X"), QStringLiteral("Y"));
    m_scaleField->setShiftModifiesValue(true);
    m_scaleField->setSuffix(QStringLiteral("%"));
    m_scaleField->setCanLink(true);
    // Must come after setCanLink, which clears the link as it shows the button. In the other order
    // the field would start unlinked.
    m_scaleField->setIsLinked(true);
    m_scaleField->setMaximumWidth(150);
    connect(m_scaleField, &PointDEdit::valueShifted, this, &PatternEditor::scaleUpdated);
    connect(m_scaleField, &PointDEdit::editingFinished, this, &PatternEditor::transformEditComplete);
    transformLayout->addWidget(m_scaleField);
    // With nothing saved yet the transform row starts hidden, while the palette strip further down
    // starts visible.
    m_transformRow->setVisible(settings.value(QStringLiteral("transform"), false).toBool());
    mainLayout->addWidget(m_transformRow);

    // The strip of the library's patterns; without an open project it has
    // no folder and shows nothing.
    m_palette = new MiniPalette(nullptr, PatternItem::TypeId, this);
    if (Project* project = Project::current(); project && project->library()) {
        Library* library = project->library();
        FolderItem* folder = nullptr;
        // The folder is looked for in three steps: the one saved last time, then the parent of the
        // first pattern found in the library, then the root folder.
        const QVariant saved = settings.value(QStringLiteral("patternFolderId"));
        if (saved.isValid())
            folder = MiniPalette::folderById(library, saved.toUuid());
        // Reached with null both when no id was saved and when the lookup of the saved id gave no
        // folder in this library.
        if (!folder) {
            LibraryItem* first = library->findFirstItemByType(PatternItem::TypeId);
            folder = first ? first->parent() : nullptr;
        }
        if (!folder)
            folder = library->rootFolder();
        m_palette->setFolder(folder);
    }
    m_palette->setVisible(settings.value(QStringLiteral("palette"), true).toBool());
    settings.endGroup();
    // The palette is connected only after its folder and visibility were restored. Connected
    // earlier, a folderChanged sent while restoring would run saveState in the middle of
    // construction.
    connect(m_palette, &MiniPalette::selectItem, this, &PatternEditor::paletteSelect);
    connect(m_palette, &MiniPalette::addItem, this, &PatternEditor::paletteAddItem);
    connect(m_palette, &MiniPalette::updateSwatch, this, &PatternEditor::paletteUpdateSwatch);
    connect(m_palette, &MiniPalette::resized, this, &PatternEditor::resized);
    connect(m_palette, &MiniPalette::menuOpened, this, &PatternEditor::menuOpened);
    connect(m_palette, &MiniPalette::menuClosed, this, &PatternEditor::menuClosed);
    connect(m_palette, &MiniPalette::folderChanged, this, &PatternEditor::saveState);
    mainLayout->addWidget(m_palette);
    mainLayout->addStretch();

    setLayout(mainLayout);
    // Last, because it writes to nearly all the controls made above. It also fills m_scale,
    // m_translation and m_rotation, which until then hold only their defaults.
    setPattern(pattern);
}

PatternEditor::~PatternEditor() = default;

// Replaces the working copy and brings the controls and the preview in line with it. A caller that
// wants the new pattern reported emits `patternChanged` itself, as paletteSelect does.
void PatternEditor::setPattern(const Pattern& pattern)
{
    m_pattern = pattern;
    // Without the muting, setting one control would run its edit slot while the others still show
    // the old pattern, and listeners would get reports for a change no user made.
    QObject* quiet[] = {m_rotationField, m_opacityField, m_translationField, m_scaleField, m_bgSwatch,
                        m_tintSwatch,    m_bgToggle,     m_tintToggle,       m_scaleModeGroup};
    // blockSignals returns the previous state. It is kept for each control so that one already
    // muted by a caller stays muted afterwards.
    bool blocked[std::size(quiet)];
    for (size_t i = 0; i < std::size(quiet); ++i)
        blocked[i] = quiet[i]->blockSignals(true);

    // Taken from the pattern directly and not from the fields, so that rounding in a field's
    // display does not creep into the values that later drags build on.
    m_scale = m_pattern.scale();
    m_translation = m_pattern.translation();
    m_rotation = m_pattern.rotation();
    m_scaleModeGroup->setCurrentIndex(int(m_pattern.scaleMode()));
    m_wrapGroup->setCurrentIndex(int(m_pattern.wrapMode()));
    // The pattern stores radians and the field shows degrees: a rotation of pi / 2 is shown as 90.
    m_rotationField->setValue(m_rotation * 180.0 / kPatternPi);
    m_translationField->setValue(m_translation);
    // Scale is a factor in the pattern and a percentage in the field, so (0.5, 2.0) is shown as 50
    // and 200.
    m_scaleField->setValue(point_d(m_scale.x * 100.0, m_scale.y * 100.0));
    m_opacityField->setValue(m_pattern.alpha() * 100.0);
    m_bgToggle->setChecked(m_pattern.useBackgroundColor());
    m_bgSwatch->setColor(m_pattern.backgroundColor());
    m_tintSwatch->setGradient(m_pattern.tintGradient());
    m_tintToggle->setChecked(m_pattern.useTint());
    m_preview->setPattern(m_pattern);

    for (size_t i = 0; i < std::size(quiet); ++i)
        quiet[i]->blockSignals(blocked[i]);
}

// Changes the strip for this editor without calling saveState, unlike togglePaletteVisibility, so
// an owner such as PatternDialog can hide it without this call touching the settings.
void PatternEditor::setPaletteIsVisible(bool visible)
{
    m_palette->setVisible(visible);
}

// Asks isHidden and not isVisible, since isVisible is also false while the window around the
// editor has not been shown yet.
bool PatternEditor::paletteIsVisible() const
{
    return !m_palette->isHidden();
}

// Refreshes the preview only; nothing is reported to listeners.
void PatternEditor::updatePatternRaster()
{
    m_preview->setPattern(m_pattern);
}

// The three values are set together and the pattern's transform is rebuilt after them, so it is
// never rebuilt from a mix of old and new parts. Slots that change a placement member call this
// before patternEdited, or the report would carry the old placement.
void PatternEditor::writeTransform()
{
    m_pattern.setScale(m_scale);
    m_pattern.setTranslation(m_translation);
    m_pattern.setRotation(m_rotation);
    m_pattern.rebuildTransform();
}

// The public way to write the placement members into the pattern again. It neither updates the
// preview nor reports.
void PatternEditor::rebuildTransform()
{
    writeTransform();
}

void PatternEditor::patternEdited()
{
    updatePatternRaster();
    // The signal passes a reference. A listener may call setPattern from its slot and so overwrite
    // m_pattern; the local copy keeps the reported pattern unchanged for the listeners after it.
    const Pattern copy = m_pattern;
    emit patternChanged(copy);
}

// ---- edits ---------------------------------------------------------------------------

void PatternEditor::wrapActivated(int index)
{
    // The index comes from a button group or an option menu as a plain int, so it is checked
    // against the ends of the enum before the cast. Anything outside, such as -1, changes and
    // reports nothing.
    if (index < Pattern::Repeat || index > Pattern::Reflect)
        return;
    m_pattern.setWrapMode(Pattern::WrapMode(index));
    patternEdited();
}

void PatternEditor::scaleModeSlot(int index)
{
    // The upper limit is AcrossStroke even in an editor made without the stroke modes; the range
    // checked is that of the enum, not that of the buttons on offer.
    if (index < Pattern::Object || index > Pattern::AcrossStroke)
        return;
    m_pattern.setScaleMode(Pattern::ScaleMode(index));
    patternEdited();
}

void PatternEditor::alphaUpdated(double value)
{
    // Percent to fraction: 25 in the field gives an alpha of 0.25.
    m_pattern.setAlpha(value / 100.0);
    patternEdited();
}

void PatternEditor::bgToggled(bool on)
{
    m_pattern.setUseBackgroundColor(on);
    patternEdited();
}

void PatternEditor::tintToggled(bool on)
{
    m_pattern.setUseTint(on);
    patternEdited();
}

// When the background was off, listeners get two patterns: first the old colour with the
// background switched on, then the new colour.
void PatternEditor::bgColorChanged(Color color)
{
    // Picking a background colour means wanting it shown; the toggle's own
    // slot reports that first.
    if (!m_bgToggle->isChecked())
        m_bgToggle->setChecked(true);
    m_pattern.setBackgroundColor(color);
    patternEdited();
}

void PatternEditor::gradientChanged(const Gradient& gradient)
{
    // Works as in bgColorChanged: switching the toggle on runs tintToggled, so a first report with
    // the old gradient goes out before the one with the new gradient.
    if (!m_tintToggle->isChecked())
        m_tintToggle->setChecked(true);
    m_pattern.setTintGradient(gradient);
    patternEdited();
}

void PatternEditor::rotateUpdated(double value)
{
    // Degrees to radians: 180 in the field gives pi.
    m_rotation = value * kPatternPi / 180.0;
    writeTransform();
    patternEdited();
}

void PatternEditor::offsetUpdated(point_d shift)
{
    // `shift` is the step since the last movement and not a position, so it is added to what has
    // been gathered so far.
    m_translation = point_d(m_translation.x + shift.x, m_translation.y + shift.y);
    writeTransform();
    patternEdited();
}

void PatternEditor::scaleUpdated(point_d shift)
{
    // The step is in percentage points, as the field shows percent. A step of 5 on a scale of 1.0
    // gives 1.05, while the field goes from 100 to 105.
    m_scale = point_d(m_scale.x + shift.x / 100.0, m_scale.y + shift.y / 100.0);
    writeTransform();
    patternEdited();
}

// Runs after a value was typed or changed with the wheel, when there is no step to add. All three
// placement members are therefore read afresh from the fields and converted back: a scale of 150
// becomes 1.5. Drags do not come through here but through offsetUpdated and scaleUpdated.
void PatternEditor::transformEditComplete()
{
    m_translation = m_translationField->value();
    const point_d percent = m_scaleField->value();
    m_scale = point_d(percent.x / 100.0, percent.y / 100.0);
    m_rotation = m_rotationField->value() * kPatternPi / 180.0;
    writeTransform();
    patternEdited();
}

void PatternEditor::bakePattern()
{
    // Must come before the controls are reset, so that tintedRaster is computed while the opacity,
    // background and tint settings are still in the pattern.
    m_pattern.setRaster(m_pattern.tintedRaster());
    // Each control that changes reports through its own slot, now with the
    // baked raster; the last report carries the finished pattern.
    m_opacityField->setValue(100.0);
    m_bgToggle->setChecked(false);
    m_tintToggle->setChecked(false);
    // Needed even though the controls report too: Qt sends valueChanged and toggled only on a real
    // change. With opacity at 100 and both toggles off, this is the only report. With opacity at
    // 50 and only the tint on, it is the third.
    patternEdited();
}

void PatternEditor::picked(const Raster& raster)
{
    Raster copy = raster;
    // The incoming raster is const, so the copy is premultiplied and the caller's raster keeps its
    // values.
    copy.premultiply();
    m_pattern.setRaster(copy);
    // Closes the bracket that launchPicker opened, before the new pattern is reported.
    emit menuClosed();
    patternEdited();
}

// show() returns at once, so the outcome arrives later through signals. The menuOpened sent here
// is matched by a menuClosed from picked when a raster was made, or from the `rejected` connection
// when the dialog was cancelled.
void PatternEditor::launchPicker()
{
    emit menuOpened();
    auto* dialog = new RasterInputDialog(window());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    connect(dialog, &RasterInputDialog::rasterCreated, this, &PatternEditor::picked);
    connect(dialog, &QDialog::rejected, this, &PatternEditor::menuClosed);
}

// ---- the menu ------------------------------------------------------------------------

void PatternEditor::openMenu()
{
    // Built anew for each click, so the marked options and ticks show the current state. The
    // submenus are children of this local menu and go away with it.
    QMenu menu;
    auto* wrap = new OptionMenu(QStringLiteral("Wrap Mode"), &menu);
    wrap->addOption(createIcon(QByteArrayLiteral("krel.core.gradient.overshoot.clamp"), QSize(-1, -1)),
                    QStringLiteral("Repeat"));
    wrap->addOption(createIcon(QByteArrayLiteral("krel.core.gradient.overshoot.reflect"), QSize(-1, -1)),
                    QStringLiteral("Reflect"));
    wrap->setIndex(int(m_pattern.wrapMode()));
    connect(wrap, &OptionMenu::optionSelected, this, &PatternEditor::wrapActivated);
    menu.addMenu(wrap);

    auto* scaleMode = new OptionMenu(QStringLiteral("Scale Mode"), &menu);
    scaleMode->addOption(createIcon(QByteArrayLiteral("krel.core.pattern.mode.object"), QSize(-1, -1)),
                         QStringLiteral("Object"));
    scaleMode->addOption(createIcon(QByteArrayLiteral("krel.core.pattern.mode.texture"), QSize(-1, -1)),
                         QStringLiteral("Texture"));
    scaleMode->setIndex(int(m_pattern.scaleMode()));
    connect(scaleMode, &OptionMenu::optionSelected, this, &PatternEditor::scaleModeSlot);
    menu.addMenu(scaleMode);

    QAction* showTransform = menu.addAction(QStringLiteral("Show Transform"));
    showTransform->setCheckable(true);
    showTransform->setChecked(!m_transformRow->isHidden());
    // Listens to `triggered` and not `toggled`: setChecked does not send `triggered`, so setting
    // the tick while building the menu cannot flip the row.
    connect(showTransform, &QAction::triggered, this, &PatternEditor::toggleTransformsVisibility);

    QAction* bake = menu.addAction(QStringLiteral("Bake Pattern"));
    connect(bake, &QAction::triggered, this, &PatternEditor::bakePattern);

    menu.addSeparator();
    QAction* show = menu.addAction(QStringLiteral("Show Palette"));
    show->setCheckable(true);
    show->setChecked(!m_palette->isHidden());
    connect(show, &QAction::triggered, this, &PatternEditor::togglePaletteVisibility);

    Project* project = Project::current();
    if (project && project->library()) {
        QMenu* palettes = menu.addMenu(QStringLiteral("Palettes"));
        m_palette->addFolderEntries(palettes);
        palettes->addSeparator();
        QAction* create = palettes->addAction(QStringLiteral("Create New Folder"));
        connect(create, &QAction::triggered, this, &PatternEditor::createPaletteTriggered);
        // This signal fires for the entries of the whole submenu, Create New Folder included. That
        // action carries no data, and paletteChangeTriggered skips it for that reason.
        connect(palettes, &QMenu::triggered, this, &PatternEditor::paletteChangeTriggered);
    }

    emit menuOpened();
    // exec runs its own event loop, in which the editor may be deleted. The guarded pointer turns
    // null in that case, and no signal is emitted from a dead object.
    QPointer<PatternEditor> self(this);
    // Opens at the top right corner of the settings button.
    menu.exec(m_settingsButton->mapToGlobal(QPoint(m_settingsButton->width(), 0)));
    if (self)
        emit menuClosed();
}

// ---- palette and visibility ----------------------------------------------------------

void PatternEditor::toggleTransformsVisibility()
{
    // The hidden flag is passed as the new visibility, which flips it: a hidden row gives true and
    // is shown. saveState must follow, as it reads the flag back from the widget.
    m_transformRow->setVisible(m_transformRow->isHidden());
    saveState();
}

void PatternEditor::togglePaletteVisibility()
{
    m_palette->setVisible(m_palette->isHidden());
    saveState();
}

void PatternEditor::paletteChangeTriggered(QAction* action)
{
    // The palette announces the change, which saves the state.
    if (action && action->data().isValid() && !action->data().isNull())
        m_palette->chooseFolder(action->data().toUuid());
}

void PatternEditor::createPaletteTriggered()
{
    m_palette->createFolder();
}

void PatternEditor::paletteSelect(LibraryItemPtr item)
{
    // The type check is what makes the static_cast below valid; a null item or one of another type
    // leaves the editor as it is.
    if (!item || item->type() != PatternItem::TypeId)
        return;
    setPattern(static_cast<PatternItem*>(item)->pattern());
    const Pattern copy = m_pattern;
    emit patternChanged(copy);
}

// Adds a new item made from the pattern being edited to the given folder; without a folder nothing
// is created.
void PatternEditor::paletteAddItem(FolderItemPtr folder)
{
    if (folder)
        folder->addChild(new PatternItem(m_pattern, QString()));
}

// The reverse of paletteSelect: the pattern being edited overwrites the one in the library item,
// and the editor itself does not change.
void PatternEditor::paletteUpdateSwatch(LibraryItemPtr item)
{
    if (item && item->type() == PatternItem::TypeId)
        static_cast<PatternItem*>(item)->setPattern(m_pattern);
}

// Stores the current visibility of both rows and the folder, then announces a possible change of
// size. Call it after the widgets were changed, since it reads their state.
void PatternEditor::saveState()
{
    QSettings settings;
    settings.beginGroup(kPatternEditorGroup);
    settings.setValue(QStringLiteral("palette"), !m_palette->isHidden());
    settings.setValue(QStringLiteral("transform"), !m_transformRow->isHidden());
    // Without a folder, as when no project was open, the id saved earlier stays in the settings
    // for the next time.
    if (FolderItem* folder = m_palette->folder())
        settings.setValue(QStringLiteral("patternFolderId"), folder->uniqueId());
    settings.endGroup();
    settings.sync();
    // The callers have usually just shown or hidden something, so owners that fit their window to
    // the editor, like PatternDialog, do it now.
    emit resized();
}

} // namespace krel
