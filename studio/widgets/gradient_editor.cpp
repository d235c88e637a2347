/*
 * Holds the gradient being edited and keeps the strip, the type and rotation controls and the
 * colour selector in step with it. Apart from the flip, gradient changes from the controls and the
 * menu go through `edit`, which brackets them with `beginEditing` and `endEditing`, hands the
 * result to the bar and reports it. Changes made on the bar arrive as signals, and just their
 * stops are taken over. While a mouse edit on the bar is under way, `setGradient` does nothing.
 * The palette strip supplies stored gradients, and its folder and visibility are kept in the
 * settings.
 */
#include "studio/widgets/gradient_editor.h"

#include "studio/core/core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/color_selector_widget.h"
#include "studio/widgets/gradient_bar.h"
#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/mini_palette.h"
#include "studio/widgets/option_menu.h"

#include <QAction>
#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QUuid>
#include <QVBoxLayout>

#include <array>

namespace krel {

namespace {

const QString kGradientEditorGroup = QStringLiteral("GradientEditor");

// The step counts the editor offers, in menu order.
const std::array<int, 10> kGradientSteps = {1024, 512, 64, 48, 24, 16, 12, 8, 6, 4};

// Any value outside the list shows as the first entry.
int gradientStepIndex(int steps)
{
    // The search stops before entry 0, because that is also the answer when nothing matches: 24
    // gives 4, while both 1024 and an unlisted 100 give 0.
    for (int i = int(kGradientSteps.size()) - 1; i > 0; --i) {
        if (kGradientSteps[size_t(i)] == steps)
            return i;
    }
    return 0;
}

} // namespace

GradientEditor::GradientEditor(const Gradient& gradient, EditorTypes types, QWidget* parent)
    : QWidget(parent), m_gradient(gradient), m_types(types)
{
    PaletteSwatch::registerMetaTypes();
    qRegisterMetaType<krel::Gradient>("Gradient");
    QSettings settings;
    settings.beginGroup(kGradientEditorGroup);

    auto* mainLayout = new QVBoxLayout();
    mainLayout->setContentsMargins(0, 0, 0, 0);

    auto* topRow = new QHBoxLayout();
    topRow->setSpacing(12);
    topRow->setContentsMargins(0, 0, 0, 0);

    m_typeGroup = new ButtonGroup(this);
    m_typeGroup->setIsTextVisible(false);
    if (types != NoTypes) {
        struct TypeButton
        {
            const char* icon;
            const char* text;
        };
        // The order matters: a button's index is stored as the gradient's `type` and `type` is
        // used to select the button, so the entries must follow the numbering in `Gradient`. The
        // two stroke types stand last so that a shorter count can leave them out.
        const TypeButton buttons[] = {
            {"krel.core.gradient.type.linear", "Linear"},
            {"krel.core.gradient.type.radial", "Radial"},
            {"krel.core.gradient.type.conic", "Conic"},
            {"krel.core.gradient.type.diamond", "Diamond"},
            {"krel.core.gradient.type.square_root", "Square Root"},
            {"krel.core.gradient.type.along", "Along Stroke"},
            {"krel.core.gradient.type.across", "Across Stroke"},
        };
        const int count = types == FillAndStrokeTypes ? 7 : 5;
        for (int i = 0; i < count; ++i)
            m_typeGroup->addIcon(createIcon(QByteArray(buttons[i].icon), QSize(-1, -1)),
                                 QString::fromLatin1(buttons[i].text), QVariant());
    }
    // With `NoTypes` the group has no buttons and is hidden, but it still exists because
    // `showGradient` uses it without a null check.
    if (m_typeGroup->buttonCount() > 0) {
        // The index is set before the signal is connected, so that showing the initial type does
        // not count as an edit.
        m_typeGroup->setCurrentIndex(m_gradient.type);
        connect(m_typeGroup, &ButtonGroup::indexSelected, this, &GradientEditor::gradientTypeDropdownSlot);
        topRow->addWidget(m_typeGroup);
    } else {
        m_typeGroup->hide();
    }

    m_rotationLabel = new QLabel(this);
    m_rotationLabel->setToolTip(QStringLiteral("Rotate"));
    m_rotationLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_rotationLabel->setPixmap(createPixmapIcon(QByteArrayLiteral("krel.core.rotate"), QSize(15, 20)));
    m_rotation = new InteractiveDoubleSpinBox(this);
    m_rotation->setSuffix(QStringLiteral("\u00b0"));
    // Set before the connection below, for otherwise the initial angle would run `rotateUpdated`
    // while the bar does not exist yet.
    m_rotation->setValue(m_gradient.rotation);
    m_rotation->setMaximumWidth(50);
    m_rotation->setMaximumHeight(30);
    connect(m_rotation, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &GradientEditor::rotateUpdated);
    if (types != NoTypes) {
        topRow->addSpacing(8);
        topRow->addWidget(m_rotationLabel);
        topRow->addWidget(m_rotation);
        topRow->addSpacing(5);
    } else {
        // The field is hidden rather than left out, since `showGradient` and `typeUpdated` write
        // to it whatever the types.
        m_rotationLabel->hide();
        m_rotation->hide();
    }

    m_flipButton = new QPushButton(createIcon(QByteArrayLiteral("krel.core.gradient.flip"), QSize(-1, -1)), QString(), this);
    m_flipButton->setToolTip(QStringLiteral("Flip Gradient"));
    connect(m_flipButton, &QPushButton::clicked, this, &GradientEditor::flipGradient);
    topRow->addWidget(m_flipButton);
    topRow->addStretch();

    m_settingsButton = new QPushButton(QIcon(QStringLiteral(":/resources/icons/gear.png")), QString(), this);
    m_settingsButton->setFlat(true);
    m_settingsButton->setProperty("styleClass", QStringLiteral("noFrame"));
    connect(m_settingsButton, &QPushButton::clicked, this, &GradientEditor::openMenu);
    topRow->addWidget(m_settingsButton);
    mainLayout->addLayout(topRow);

    // The bar works on its own copy; from here on the two are kept equal by `setGradient` in one
    // direction and `gradientChanged` in the other.
    m_bar = new GradientBar(m_gradient, this);
    connect(m_bar, &GradientBar::gradientChanged, this, &GradientEditor::gradientChangedSlot);
    connect(m_bar, &GradientBar::stopSelected, this, &GradientEditor::gradientStopSelected);
    connect(m_bar, &GradientBar::stopDeselected, this, &GradientEditor::gradientStopDeselected);
    connect(m_bar, &GradientBar::beginEditing, this, &GradientEditor::beganEditingGradient);
    connect(m_bar, &GradientBar::endEditing, this, &GradientEditor::endedEditingGradient);
    mainLayout->addWidget(m_bar);

    auto* selectorRow = new QHBoxLayout();
    selectorRow->setContentsMargins(30, 0, 30, 0);
    // Red is just a starting value: the selector stays hidden until a stop is selected, and then
    // takes that stop's colour.
    Color red;
    red.fromQColor(QColor(Qt::red));
    m_colorSelector = new ColorSelectorWidget(red, ColorSelectorWidget::AllParts, this);
    m_colorSelector->hide();
    selectorRow->addWidget(m_colorSelector);
    connect(m_colorSelector, &ColorSelectorWidget::selectionChanged, this, &GradientEditor::gradientColorChangedSlot);
    connect(m_colorSelector, &ColorSelectorWidget::menuOpened, this, &GradientEditor::menuOpened);
    connect(m_colorSelector, &ColorSelectorWidget::menuClosed, this, &GradientEditor::menuClosed);
    connect(m_colorSelector, &ColorSelectorWidget::resized, this, &GradientEditor::resized);
    mainLayout->addLayout(selectorRow);

    m_palette = new MiniPalette(nullptr, GradientItem::TypeId, this);
    // Without an open project the strip has no folder and shows nothing.
    if (Project* project = Project::current(); project && project->library()) {
        Library* library = project->library();
        // The folder is looked for in three steps: the one saved in the settings, then the one
        // holding the first gradient in the library, then the root folder. Each step runs only if
        // the one before gave null, so a saved id that no longer leads to a folder does no harm.
        FolderItem* folder = nullptr;
        const QVariant saved = settings.value(QStringLiteral("gradientFolderId"));
        if (saved.isValid())
            folder = MiniPalette::folderById(library, saved.toUuid());
        if (!folder) {
            LibraryItem* first = library->findFirstItemByType(GradientItem::TypeId);
            folder = first ? first->parent() : nullptr;
        }
        if (!folder)
            folder = library->rootFolder();
        m_palette->setFolder(folder);
    }
    m_palette->setVisible(settings.value(QStringLiteral("palette"), true).toBool());
    settings.endGroup();
    connect(m_palette, &MiniPalette::selectItem, this, &GradientEditor::selectPaletteItem);
    connect(m_palette, &MiniPalette::addItem, this, &GradientEditor::paletteAddItem);
    connect(m_palette, &MiniPalette::updateSwatch, this, &GradientEditor::paletteUpdateSwatch);
    // Connected after the initial `setFolder`, so that choosing the starting folder does not write
    // the settings back while they are being read.
    connect(m_palette, &MiniPalette::folderChanged, this, &GradientEditor::saveState);
    connect(m_palette, &MiniPalette::menuOpened, this, &GradientEditor::menuOpened);
    connect(m_palette, &MiniPalette::menuClosed, this, &GradientEditor::menuClosed);
    connect(m_palette, &MiniPalette::resized, this, &GradientEditor::resized);
    mainLayout->addWidget(m_palette);

    setLayout(mainLayout);
    // Needs `m_rotation` and sets its enabled state for the gradient the editor starts with.
    typeUpdated();
}

GradientEditor::~GradientEditor() = default;

// Brings the controls up to date with `m_gradient` without reporting anything. Their signals are
// blocked because a changed type or angle would otherwise come back through the slots as a new
// edit. The earlier blocking states are put back instead of plain false, so a block set by a
// caller survives.
void GradientEditor::showGradient()
{
    const bool typeBlocked = m_typeGroup->blockSignals(true);
    const bool barBlocked = m_bar->blockSignals(true);
    const bool rotationBlocked = m_rotation->blockSignals(true);
    m_typeGroup->setCurrentIndex(m_gradient.type);
    m_bar->setGradient(m_gradient);
    m_rotation->setValue(m_gradient.rotation);
    m_rotation->blockSignals(rotationBlocked);
    m_bar->blockSignals(barBlocked);
    m_typeGroup->blockSignals(typeBlocked);
    update();
}

void GradientEditor::setGradient(const Gradient& gradient)
{
    // During a drag the bar tracks the handle by its place in the list. A listener that answers
    // `gradientChanged` by setting the gradient again would make the bar lay its handles out anew
    // in stop order, and the drag could go on with another stop.
    if (m_editing)
        return;
    m_gradient = gradient;
    showGradient();
}

void GradientEditor::setIsTypeVisible(bool visible)
{
    m_typeGroup->setVisible(visible);
}

bool GradientEditor::isTypeVisible() const
{
    // `isHidden` tells whether the group itself was hidden, so the answer is right even before the
    // editor's window is shown, when `isVisible` would be false.
    return !m_typeGroup->isHidden();
}

void GradientEditor::typeUpdated()
{
    // The angle is kept for the two stroke types; it just can't be edited until another type is
    // chosen.
    m_rotation->setEnabled(m_gradient.type != Gradient::AlongStroke && m_gradient.type != Gradient::AcrossStroke);
}

template <class Change>
void GradientEditor::edit(Change change, bool toBar)
{
    // Listeners hear of the edit before `change` touches the gradient and of its end after the new
    // gradient has been reported, so one call makes one complete edit. `m_editing` stays false
    // here, so a listener may call `setGradient` in between.
    emit beginEditing();
    change(m_gradient);
    if (toBar)
        m_bar->setGradient(m_gradient);
    emit gradientChanged(m_gradient);
    emit endEditing();
}

// Every slot hands the gradient to the bar, so that a change the bar draws
// (the mid-point knobs of Bezier interpolation, say) shows at once.

void GradientEditor::gradientTypeDropdownSlot(int index)
{
    edit([index](Gradient& g) { g.type = index; }, true);
    typeUpdated();
}

void GradientEditor::gradientOvershootDropdownSlot(int index)
{
    edit([index](Gradient& g) { g.overshoot = index; }, true);
}

void GradientEditor::gradientBlendModeDropdownSlot(int index)
{
    edit([index](Gradient& g) { g.interpolation = index; }, true);
}

void GradientEditor::gradientStepDropdownSlot(int index)
{
    // The index goes straight into the array, so values outside it are turned away; index 3, for
    // example, sets 48 steps.
    if (index < 0 || index >= int(kGradientSteps.size()))
        return;
    edit([index](Gradient& g) { g.steps = kGradientSteps[size_t(index)]; }, true);
}

void GradientEditor::gradientDitherToggled(bool on)
{
    edit([on](Gradient& g) { g.dither = on; }, true);
}

void GradientEditor::rotateUpdated(double value)
{
    edit([value](Gradient& g) { g.rotation = value; }, true);
}

void GradientEditor::gradientColorChangedSlot(Color color)
{
    // The remembered index can outlast its stop: once the last of three stops is gone, index 2 no
    // longer fits the two that remain, and the colour is ignored.
    if (m_selectedIndex >= m_gradient.stops.size())
        return;
    const unsigned index = m_selectedIndex;
    edit([index, color](Gradient& g) { g.stops[index].color = color; }, true);
}

void GradientEditor::gradientChangedSlot(const Gradient& gradient)
{
    // Type, rotation and the other settings stay the editor's own. The gradient is not handed back
    // to the bar, which already shows it and may be in the middle of a drag.
    m_gradient.stops = gradient.stops;
    emit gradientChanged(m_gradient);
}

void GradientEditor::gradientStopSelected(unsigned int index)
{
    m_selectedIndex = index;
    m_colorSelector->show();
    // The bar reports a changed gradient before it reports the index, so a stop just added by a
    // click is already in `m_gradient` here.
    if (index < m_gradient.stops.size()) {
        // Blocked because showing a stop's colour is not an edit; the selector's signal would lead
        // to `gradientColorChangedSlot` and a needless round of signals.
        const bool blocked = m_colorSelector->blockSignals(true);
        m_colorSelector->setColor(m_gradient.stops[index].color);
        m_colorSelector->blockSignals(blocked);
    }
    emit resized();
}

void GradientEditor::gradientStopDeselected()
{
    m_colorSelector->hide();
    emit resized();
}

void GradientEditor::beganEditingGradient()
{
    // The flag is set after the signal, so a listener to `beginEditing` can still replace the
    // gradient; from the next line on it can't.
    emit beginEditing();
    m_editing = true;
}

void GradientEditor::endedEditingGradient()
{
    // Cleared before the signal, so that a listener to `endEditing` can call `setGradient` and
    // have it take effect.
    m_editing = false;
    emit endEditing();
}

void GradientEditor::flipGradient()
{
    m_gradient.flip();
    // The controls are updated with their signals blocked, so the flip is reported once, by the
    // line below.
    showGradient();
    emit gradientChanged(m_gradient);
    update();
}

// ---- the menu ------------------------------------------------------------------------

void GradientEditor::openMenu()
{
    QMenu menu;
    // An option's place in this submenu is stored as `overshoot`, so the options must be added in
    // the order of the numbers in `Gradient`. The interpolation submenu works the same way.
    auto* overshoot = new OptionMenu(QStringLiteral("Overshoot"), &menu);
    overshoot->addOption(createIcon(QByteArrayLiteral("krel.core.gradient.overshoot.clamp"), QSize(-1, -1)),
                         QStringLiteral("Clamp"));
    overshoot->addOption(createIcon(QByteArrayLiteral("krel.core.gradient.overshoot.reflect"), QSize(-1, -1)),
                         QStringLiteral("Reflect"));
    overshoot->addOption(createIcon(QByteArrayLiteral("krel.core.gradient.overshoot.repeat"), QSize(-1, -1)),
                         QStringLiteral("Repeat"));
    // Each submenu gets its current index before it is connected, so opening the menu changes
    // nothing.
    overshoot->setIndex(m_gradient.overshoot);
    connect(overshoot, &OptionMenu::optionSelected, this, &GradientEditor::gradientOvershootDropdownSlot);
    menu.addMenu(overshoot);

    auto* interpolation = new OptionMenu(QStringLiteral("Interpolation"), &menu);
    interpolation->addOption(createIcon(QByteArrayLiteral("krel.core.gradient.curve.linear"), QSize(-1, -1)),
                             QStringLiteral("Linear"));
    interpolation->addOption(createIcon(QByteArrayLiteral("krel.core.gradient.curve.bezier"), QSize(-1, -1)),
                             QStringLiteral("Bezier"));
    interpolation->setIndex(m_gradient.interpolation);
    connect(interpolation, &OptionMenu::optionSelected, this, &GradientEditor::gradientBlendModeDropdownSlot);
    menu.addMenu(interpolation);

    auto* steps = new OptionMenu(QStringLiteral("Steps"), &menu);
    for (int count : kGradientSteps)
        steps->addOption(QString::number(count));
    // A step count outside the list is shown as 1024, but the gradient keeps its own count until
    // an entry is picked.
    steps->setIndex(gradientStepIndex(m_gradient.steps));
    connect(steps, &OptionMenu::optionSelected, this, &GradientEditor::gradientStepDropdownSlot);
    menu.addMenu(steps);

    QAction* dither = menu.addAction(QStringLiteral("Dither"));
    dither->setCheckable(true);
    dither->setChecked(m_gradient.dither);
    connect(dither, &QAction::toggled, this, &GradientEditor::gradientDitherToggled);

    QAction* flip = menu.addAction(createIcon(QByteArrayLiteral("krel.core.gradient.flip"), QSize(-1, -1)),
                                   QStringLiteral("Flip"));
    flip->setShortcut(QKeySequence());
    connect(flip, &QAction::triggered, this, &GradientEditor::flipGradient);

    menu.addSeparator();
    QAction* show = menu.addAction(QStringLiteral("Show Palette"));
    show->setCheckable(true);
    show->setChecked(!m_palette->isHidden());
    // Qt sends `triggered` when the user picks the entry and not for `setChecked`, so the slot can
    // simply flip the palette's state.
    connect(show, &QAction::triggered, this, &GradientEditor::togglePaletteVisibility);

    // The folders come from the open project's library; without one the
    // menu has no "Palettes" entries.
    Project* project = Project::current();
    if (project && project->library()) {
        QMenu* palettes = menu.addMenu(QStringLiteral("Palettes"));
        m_palette->addFolderEntries(palettes);
        palettes->addSeparator();
        QAction* create = palettes->addAction(QStringLiteral("Create New Folder"));
        connect(create, &QAction::triggered, this, &GradientEditor::createPaletteTriggered);
        // This signal also fires for "Create New Folder"; that action carries no data, so
        // `paletteChangeTriggered` passes over it and only `createPaletteTriggered` acts.
        connect(palettes, &QMenu::triggered, this, &GradientEditor::paletteChangeTriggered);
    }

    emit menuOpened();
    // `exec` runs its own event loop, in which the editor can be destroyed. The guarded pointer is
    // then null, and `menuClosed` is not sent from a dead object.
    QPointer<GradientEditor> self(this);
    menu.exec(m_settingsButton->mapToGlobal(QPoint(m_settingsButton->width(), 0)));
    if (self)
        emit menuClosed();
}

// ---- the palette ---------------------------------------------------------------------

void GradientEditor::togglePaletteVisibility()
{
    // Passing the hidden state as the new visible state toggles the palette. The save has to
    // follow, as it reads the state from the widget.
    m_palette->setVisible(m_palette->isHidden());
    saveState();
    emit resized();
}

void GradientEditor::paletteChangeTriggered(QAction* action)
{
    // The palette announces the change, which saves the state.
    if (action && action->data().isValid() && !action->data().isNull())
        m_palette->chooseFolder(action->data().toUuid());
}

void GradientEditor::createPaletteTriggered()
{
    m_palette->createFolder();
}

void GradientEditor::selectPaletteItem(LibraryItemPtr item)
{
    // The type check makes the `static_cast` below valid, so it must stay in front of it.
    if (!item || item->type() != GradientItem::TypeId)
        return;
    Gradient picked = static_cast<GradientItem*>(item)->gradient();
    // The item supplies stops, rotation and the other settings, while the type stays: picking a
    // linear gradient while editing a radial one gives a radial one with the new stops.
    picked.type = m_gradient.type;
    setGradient(picked);
    // `setGradient` changes the controls silently, so the new gradient is reported here.
    emit gradientChanged(m_gradient);
}

void GradientEditor::paletteAddItem(FolderItemPtr folder)
{
    if (folder)
        folder->addChild(new GradientItem(m_gradient, QString()));
}

void GradientEditor::paletteUpdateSwatch(LibraryItemPtr item)
{
    if (item && item->type() == GradientItem::TypeId)
        static_cast<GradientItem*>(item)->setGradient(m_gradient);
}

// Group and keys must match those the constructor reads. If the palette has no folder, the id
// stored earlier is left in place, so running without a project does not lose the user's choice.
void GradientEditor::saveState()
{
    QSettings settings;
    settings.beginGroup(kGradientEditorGroup);
    settings.setValue(QStringLiteral("palette"), !m_palette->isHidden());
    if (FolderItem* folder = m_palette->folder())
        settings.setValue(QStringLiteral("gradientFolderId"), folder->uniqueId());
    settings.endGroup();
    settings.sync();
}

} // namespace krel
