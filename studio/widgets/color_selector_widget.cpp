/*
 * Holds one colour and shows it at once in a hue box or wheel, four slider rows with number boxes,
 * a hex field and a swatch. An edit in one of them lands in a slot that rewrites `m_color` and
 * calls `updateColor`, which refreshes the rest and emits `selectionChanged`. Edits made in one
 * step are bracketed by `beginEditing` and `endEditing` here, while drags relay the brackets of
 * the widget dragged. The menu and the screen pick share `m_menuOpen` and `m_dropper`, so that a
 * pick started from the menu counts as the same open menu. Modes and palette folder are read from
 * the settings at construction and written back by `saveState`.
 */
#include "studio/widgets/color_selector_widget.h"

#include "studio/core/core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/project.h"
#include "studio/document/scene.h"
#include "studio/document/value_items.h"
#include "studio/graph/graph.h"
#include "studio/widgets/color_slider.h"
#include "studio/widgets/color_wheel.h"
#include "studio/widgets/hue_box.h"
#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/mini_palette.h"
#include "studio/widgets/screen_eye_dropper.h"
#include "studio/widgets/simple_swatch.h"

#include <QAction>
#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>

namespace krel {

// Looked up when no palette folder is saved or the saved one is not in the library.
const char* const ColorSelectorWidget::DefaultFolderId = "be68957a-8b26-45e8-b690-2fb6edde39b0";

namespace {

// The constructor reads this group and `saveState` writes it, so their keys have to stay the same.
const QString kSelectorGroup = QStringLiteral("ColorSelector");

// Pulls a value into 0 to 1: -0.2 becomes 0 and 1.3 becomes 1.
double clampUnit(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

} // namespace

// Every widget is created whatever `parts` says, and those not asked for are hidden. The other
// methods can therefore use the hue box, wheel, hex field and palette without a null check; only
// the grid and the rows can be null.
ColorSelectorWidget::ColorSelectorWidget(const Color& color, int parts, QWidget* parent)
    : QWidget(parent), m_color(color.convertedTo(Color::HSV)), m_parts(parts)
{
    PaletteSwatch::registerMetaTypes();
    if (GraphSessionManager* sessions = core::sessions()) {
        const GraphSession* session = sessions->activeSession();
        Graph* graph = session ? session->graph() : nullptr;
        // The attribute is tested first because the cast to `Scene` is unchecked.
        if (graph && (graph->attributes() & Node::SceneAttribute))
            m_colorDepth = static_cast<Scene*>(graph)->colorDepth() == 1 ? 1 : 0;
    }

    QSettings settings;
    settings.beginGroup(kSelectorGroup);
    // Values the selector does not know fall back to the defaults.
    const int slider = settings.value(QStringLiteral("slider"), 0).toInt();
    const int field = settings.value(QStringLiteral("field"), 1).toInt();
    // The stored number is checked before the cast, as `buildSliders` later uses the mode as a
    // table index. A stored -1, for example, gives RGBA.
    m_sliderMode = slider >= RGBA && slider <= NoSliders ? SliderMode(slider) : RGBA;
    m_fieldMode = field >= Wheel && field <= NoField ? ColorFieldMode(field) : Box;

    m_hueBox = new HueBox(this);
    m_hueBox->setMinimumHeight(80);
    connect(m_hueBox, &HueBox::colorChange, this, &ColorSelectorWidget::hueBoxChanged);
    // The hue box brackets its own drags, so `hueBoxChanged` emits no begin or end itself. The
    // wheel below works the same way.
    connect(m_hueBox, &HueBox::beginEditing, this, &ColorSelectorWidget::beginEditing);
    connect(m_hueBox, &HueBox::endEditing, this, &ColorSelectorWidget::endEditing);

    m_wheel = new ColorWheel(this);
    connect(m_wheel, &ColorWheel::colorChange, this, &ColorSelectorWidget::colorWheelChanged);
    connect(m_wheel, &ColorWheel::beginEditing, this, &ColorSelectorWidget::beginEditing);
    connect(m_wheel, &ColorWheel::endEditing, this, &ColorSelectorWidget::endEditing);

    auto* mainLayout = new QVBoxLayout();
    mainLayout->setContentsMargins(0, 0, 0, 0);
    auto* fieldRow = new QHBoxLayout();
    fieldRow->setContentsMargins(0, 0, 0, 0);
    auto* swatchRow = new QHBoxLayout();
    swatchRow->setContentsMargins(0, 0, 0, 0);

    // Stands in only until the end of the constructor, where the swatch gets the real colour.
    Color black(0.0, 0.0, 0.0, 0.0, 1.0);
    m_swatch = new SimpleSwatch(black, this);
    m_swatch->setMinimumHeight(50);
    swatchRow->addWidget(m_swatch);

    auto* buttonColumn = new QVBoxLayout();
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    m_menuButton = new QPushButton(QIcon(QStringLiteral(":/resources/icons/gear.png")), QString(), this);
    m_menuButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    m_menuButton->setFlat(true);
    m_menuButton->setProperty("styleClass", QStringLiteral("noFrame"));
    m_dropperButton = new QPushButton(createIcon(QByteArrayLiteral("krel.core.eyedropper"), QSize(-1, -1)), QString(), this);
    m_dropperButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    m_dropperButton->setToolTip(QStringLiteral("Pick screen color"));
    m_dropperButton->setFlat(true);
    m_dropperButton->setProperty("styleClass", QStringLiteral("noFrame"));
    connect(m_dropperButton, &QPushButton::clicked, this, &ColorSelectorWidget::launchColorPicker);
    if (m_parts & MenuPart)
        buttonColumn->addWidget(m_menuButton);
    else
        m_menuButton->hide();
    if (m_parts & EyedropperPart)
        buttonColumn->addWidget(m_dropperButton);
    else
        m_dropperButton->hide();
    swatchRow->addLayout(buttonColumn);
    mainLayout->addLayout(swatchRow);

    // Without this part both fields belong to no layout, and `applyFieldMode` keeps them hidden.
    if (m_parts & FieldPart) {
        fieldRow->addWidget(m_hueBox);
        fieldRow->addWidget(m_wheel);
    }
    applyFieldMode();

    auto* sliderColumn = new QVBoxLayout();
    sliderColumn->setContentsMargins(0, 0, 0, 0);
    m_grid = new QGridLayout();
    sliderColumn->addLayout(m_grid);

    m_hex = new KrelLineEdit(this);
    m_hex->setFocusPolicy(Qt::ClickFocus);
    m_hex->setText(QString::fromStdString(m_color.toHexString("#RGB")));
    connect(m_hex, &KrelLineEdit::receivedFocus, this, &ColorSelectorWidget::hexReceivedFocus);
    connect(m_hex, &KrelLineEdit::lostFocus, this, &ColorSelectorWidget::hexLostFocus);
    // `textEdited` comes only from typing, not from `setText`, so filling the field in from code
    // does not count as an edit.
    connect(m_hex, &QLineEdit::textEdited, this, &ColorSelectorWidget::hexChanged);

    if (!(m_parts & SliderPart)) {
        // The column goes into no layout: neither it nor what it holds is
        // shown.
        delete sliderColumn;
        sliderColumn = nullptr;
        // The grid was nested in the deleted column and went with it. The null also tells
        // `buildSliders` to keep its rows and the hex field hidden.
        m_grid = nullptr;
        m_hex->hide();
    }

    // Needs the hue box, the hex field and the final value of `m_grid`, so it cannot move further
    // up.
    buildSliders();

    if (sliderColumn)
        fieldRow->addLayout(sliderColumn);
    mainLayout->addLayout(fieldRow);
    if (sliderColumn)
        sliderColumn->addWidget(m_hex);

    m_palette = new MiniPalette(nullptr, ColorItem::TypeId, this);
    if (Project* project = Project::current(); project && project->library()) {
        Library* library = project->library();
        // Four steps, each tried only when the one before found nothing: the saved folder, the
        // default folder, the folder of the first colour in the library, and the library's root.
        FolderItem* folder = nullptr;
        const QVariant saved = settings.value(QStringLiteral("colorFolderId"));
        if (saved.isValid())
            folder = MiniPalette::folderById(library, saved.toUuid());
        if (!folder)
            folder = MiniPalette::folderById(library, QUuid(QString::fromLatin1(DefaultFolderId)));
        if (!folder) {
            LibraryItem* first = library->findFirstItemByType(ColorItem::TypeId);
            folder = first ? first->parent() : nullptr;
        }
        if (!folder)
            folder = library->rootFolder();
        m_palette->setFolder(folder);
    }
    if (m_parts & PalettePart) {
        mainLayout->addWidget(m_palette);
        m_palette->setVisible(settings.value(QStringLiteral("palette"), true).toBool());
    } else {
        m_palette->hide();
    }
    settings.endGroup();

    // The palette is connected only after its first folder and visibility are set. Connected
    // earlier, a `folderChanged` sent by `setFolder` would run `saveState` in the middle of
    // construction.
    connect(m_palette, &MiniPalette::selectItem, this, &ColorSelectorWidget::selectPaletteItem);
    connect(m_palette, &MiniPalette::addItem, this, &ColorSelectorWidget::folderAddItem);
    connect(m_palette, &MiniPalette::updateSwatch, this, &ColorSelectorWidget::paletteUpdateSwatch);
    connect(m_palette, &MiniPalette::menuOpened, this, &ColorSelectorWidget::menuOpened);
    connect(m_palette, &MiniPalette::menuClosed, this, &ColorSelectorWidget::menuClosed);
    connect(m_palette, &MiniPalette::folderChanged, this, &ColorSelectorWidget::saveState);
    connect(m_palette, &MiniPalette::resized, this, &ColorSelectorWidget::resized);
    connect(m_menuButton, &QPushButton::clicked, this, &ColorSelectorWidget::openMenu);

    setLayout(mainLayout);
    // The colour is handed out directly because `updateColor` would emit `selectionChanged` before
    // anyone has edited anything. The rows already took it in `buildSliders`.
    m_wheel->setValue(m_color);
    m_hueBox->setValue(m_color);
    m_swatch->setColor(m_color);
}

ColorSelectorWidget::~ColorSelectorWidget()
{
    // A pick still running belongs to the window, not to the selector: it
    // must not report into a selector that is gone.
    if (m_dropper)
        m_dropper->disconnect(this);
    // Children die after this object stops being a selector; what they
    // announce on the way (the hex field losing focus, say) must not reach
    // its slots.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

// Null for a row outside 0 to 3, and for every row while the sliders are switched off. A change of
// slider mode deletes the rows, so the pointer must not be kept across one; `numberBox` and
// `rowLabel` follow the same rule.
ColorSlider* ColorSelectorWidget::slider(int row) const
{
    return row >= 0 && row < 4 ? m_sliders[row] : nullptr;
}

InteractiveDoubleSpinBox* ColorSelectorWidget::numberBox(int row) const
{
    return row >= 0 && row < 4 ? m_spins[row] : nullptr;
}

QLabel* ColorSelectorWidget::rowLabel(int row) const
{
    return row >= 0 && row < 4 ? m_labels[row] : nullptr;
}

// The boxes show whole steps even where they have decimals: a saturation of 0.3333 is shown as
// 33.00. Only the number shown is rounded, `m_color` keeps its precision.
double ColorSelectorWidget::processValue(double value)
{
    return std::round(value);
}

// The top of the RGBA boxes only; the HSVA and HSLA boxes run to 360 and 100 at either depth.
int ColorSelectorWidget::channelMaximum() const
{
    return m_colorDepth == 1 ? 65535 : 255;
}

// Shows at most one of the two fields. `NoField` matches neither test and hides both, as does a
// selector built without the field part.
void ColorSelectorWidget::applyFieldMode()
{
    const bool fields = m_parts & FieldPart;
    m_hueBox->setVisible(fields && m_fieldMode == Box);
    m_wheel->setVisible(fields && m_fieldMode == Wheel);
}

// ---- rows ------------------------------------------------------------------------

void ColorSelectorWidget::buildSliders()
{
    // Deleting the row widgets takes them out of the grid; rows that were
    // never placed go the same way.
    for (int row = 0; row < 4; ++row) {
        // The rows are deleted at once, not later, so this must not be called from a signal of one
        // of them.
        delete m_labels[row];
        delete m_sliders[row];
        delete m_spins[row];
        // The pointers are cleared because the mode without sliders returns below before making
        // new rows, and `sliderChanged` and the accessors tell by null that there are none.
        m_labels[row] = nullptr;
        m_sliders[row] = nullptr;
        m_spins[row] = nullptr;
    }
    if (m_sliderMode == NoSliders) {
        m_hex->hide();
        // With no rows there is no alpha slider, so the hue box offers alpha instead; with rows it
        // is switched off again.
        m_hueBox->setShowAlpha(true);
        return;
    }
    m_hex->setVisible(m_grid != nullptr);
    m_hueBox->setShowAlpha(false);

    struct RowSpec
    {
        const char* label;
        ColorSlider::ColorMode mode;
    };
    // Indexed by the slider mode, so the three lines must stay in the order RGBA, HSVA, HSLA of
    // the enum.
    static const RowSpec specs[3][4] = {
        {{"R", ColorSlider::RgbRed}, {"G", ColorSlider::RgbGreen}, {"B", ColorSlider::RgbBlue}, {"A", ColorSlider::RgbAlpha}},
        {{"H", ColorSlider::HsvHue}, {"S", ColorSlider::HsvSaturation}, {"V", ColorSlider::HsvValue}, {"A", ColorSlider::HsvAlpha}},
        {{"H", ColorSlider::HslHue}, {"S", ColorSlider::HslSaturation}, {"L", ColorSlider::HslLightness}, {"A", ColorSlider::HslAlpha}},
    };
    const int mode = m_sliderMode;
    // `values` runs from 0 to 1 for the sliders, `boxes` holds the same amounts in the units
    // shown. A red of 0.5 is 127.5 of 255 and shows as 128; a hue of 0.5 is 180 of 360 degrees.
    double values[4];
    double boxes[4];
    double maxima[4];
    if (mode == RGBA) {
        const Color rgb = m_color.convertedTo(Color::RGB);
        const double m = channelMaximum();
        values[0] = rgb.channels[0];
        values[1] = rgb.channels[1];
        values[2] = rgb.channels[2];
        values[3] = rgb.alpha();
        for (int i = 0; i < 4; ++i) {
            boxes[i] = values[i] * m;
            maxima[i] = m;
        }
    } else {
        const Color form = m_color.convertedTo(mode == HSVA ? Color::HSV : Color::HSL);
        values[0] = form.channels[0];
        values[1] = form.channels[1];
        values[2] = form.channels[2];
        values[3] = form.alpha();
        boxes[0] = values[0] * 360.0;
        maxima[0] = 360.0;
        for (int i = 1; i < 4; ++i) {
            boxes[i] = values[i] * 100.0;
            maxima[i] = 100.0;
        }
    }
    for (int row = 0; row < 4; ++row) {
        const RowSpec& spec = specs[mode][row];
        auto* label = new QLabel(QString::fromLatin1(spec.label), this);
        if (mode == RGBA)
            label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        auto* slider = new ColorSlider(m_color, spec.mode, values[row], this);
        // The box gets its range and value before it is connected below. The other way round,
        // setting the first value would run `spinChanged` and be reported as an edit.
        InteractiveDoubleSpinBox* box = createSpinBox(processValue(boxes[row]), 0.0, maxima[row]);
        if (mode != RGBA)
            box->setSuffix(row == 0 ? QStringLiteral("°") : QStringLiteral("%"));
        connect(slider, &ColorSlider::valueChange, this, &ColorSelectorWidget::sliderChanged);
        connect(slider, &ColorSlider::beginEditing, this, &ColorSelectorWidget::beginEditing);
        connect(slider, &ColorSlider::endEditing, this, &ColorSelectorWidget::endEditing);
        // `valueChanged` carries no row, so each row has a slot of its own that passes its index
        // on to `spinChanged`.
        void (ColorSelectorWidget::*spinSlots[4])(double) = {
            &ColorSelectorWidget::spinAChanged, &ColorSelectorWidget::spinBChanged,
            &ColorSelectorWidget::spinCChanged, &ColorSelectorWidget::spinDChanged};
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, spinSlots[row]);
        connect(box, &InteractiveDoubleSpinBox::beginShifting, this, &ColorSelectorWidget::beginEditing);
        connect(box, &InteractiveDoubleSpinBox::endShifting, this, &ColorSelectorWidget::endEditing);
        m_labels[row] = label;
        m_sliders[row] = slider;
        m_spins[row] = box;
        // A row that is not wanted is still built and stays a hidden child, so `updateColor` and
        // `sliderChanged` work the same with or without it being shown.
        if (m_grid && (m_parts & SliderPart)) {
            m_grid->addWidget(label, row, 0);
            m_grid->addWidget(slider, row, 1);
        } else {
            label->hide();
            slider->hide();
        }
        if (m_grid && (m_parts & NumberPart))
            m_grid->addWidget(box, row, 2);
        else
            box->hide();
    }
}

InteractiveDoubleSpinBox* ColorSelectorWidget::createSpinBox(double value, double minimum, double maximum)
{
    auto* box = new InteractiveDoubleSpinBox(this);
    // Range and decimals come before the value, since a spin box fits a value to both as it is
    // set. With Qt's default maximum of 99.99, a red of 255 would be cut down.
    box->setRange(minimum, maximum);
    box->setDecimals(m_sliderMode == HSVA || m_sliderMode == HSLA ? 2 : 0);
    box->setProperty("styleClass", QStringLiteral("parameterField"));
    box->setValue(value);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    return box;
}

// ---- the update ------------------------------------------------------------------

void ColorSelectorWidget::updateColor()
{
    // Called after each change of `m_color`. Without rows there is nothing to block or convert:
    // the colour keeps the form it came in, and the hidden hex field is left alone.
    if (m_sliderMode == NoSliders) {
        m_wheel->setValue(m_color);
        m_hueBox->setValue(m_color);
        m_swatch->setColor(m_color);
        emit selectionChanged(m_color);
        return;
    }
    // Refreshes are no edits: the rows and the hex field stay quiet.
    QVector<QObject*> quiet;
    for (int row = 0; row < 4; ++row) {
        quiet.append(m_sliders[row]);
        quiet.append(m_spins[row]);
    }
    quiet.append(m_hex);
    // `blockSignals` returns the earlier state, which is kept by position and put back below. An
    // object that a caller had already blocked thus stays blocked. A missing row gets a false
    // entry so that the two lists stay in step.
    QVector<bool> wasBlocked;
    for (QObject* object : qAsConst(quiet))
        wasBlocked.append(object ? object->blockSignals(true) : false);

    double boxes[4];
    if (m_sliderMode == HSVA || m_sliderMode == HSLA) {
        const Color::ColorFormat form = m_sliderMode == HSVA ? Color::HSV : Color::HSL;
        // `m_color` itself is converted, not just a copy for display, because `spinChanged` later
        // sets hue, saturation and value or lightness on it without converting first. After a hue
        // box edit in HSLA mode, for instance, it arrives here as HSV and leaves as HSL.
        if (m_color.format != form)
            m_color = m_color.convertedTo(form);
        boxes[0] = m_color.channels[0] * 360.0;
        boxes[1] = m_color.channels[1] * 100.0;
        boxes[2] = m_color.channels[2] * 100.0;
        boxes[3] = m_color.alpha() * 100.0;
    } else {
        // In RGBA mode only a copy is converted, and `m_color` keeps its form.
        const Color rgb = m_color.convertedTo(Color::RGB);
        const double m = channelMaximum();
        boxes[0] = rgb.channels[0] * m;
        boxes[1] = rgb.channels[1] * m;
        boxes[2] = rgb.channels[2] * m;
        boxes[3] = rgb.alpha() * m;
    }
    for (int row = 0; row < 4; ++row) {
        if (m_spins[row])
            m_spins[row]->setValue(processValue(boxes[row]));
        // The slider gets the whole colour, not just its own channel's number as the box does.
        if (m_sliders[row])
            m_sliders[row]->setColor(m_color);
    }
    // The wheel and the hue box are not blocked, so their `setValue` must not emit `colorChange`:
    // that would lead straight back into this method.
    m_wheel->setValue(m_color);
    m_hueBox->setValue(m_color);
    m_swatch->setColor(m_color);
    // While the field is being typed in, its text is left alone. Otherwise typing "f" would at
    // once be replaced by the padded six-digit colour that `hexChanged` makes of it.
    if (!m_hexFocus)
        m_hex->setText(QString::fromStdString(m_color.toHexString("#RGB")));
    for (int i = 0; i < quiet.size(); ++i) {
        if (quiet.at(i))
            quiet.at(i)->blockSignals(wasBlocked.at(i));
    }
    // Emitted last, once the signals are restored and `quiet` is no longer used. A listener may
    // then switch the slider mode, which deletes the rows that list points to.
    emit selectionChanged(m_color);
}

// Stores the colour in the form the current mode works with, HSV for RGBA too. It reports through
// `selectionChanged` even when the colour is unchanged, so a listener that answers with `setColor`
// has to break the loop itself.
void ColorSelectorWidget::setColor(Color color)
{
    if (m_sliderMode == HSLA)
        m_color = color.convertedTo(Color::HSL);
    else if (m_sliderMode == NoSliders)
        m_color = color;
    else
        m_color = color.convertedTo(Color::HSV);
    updateColor();
}

// Unlike a choice in the menu, this neither saves the mode nor emits `resized`. The same holds for
// `setFieldMode`.
void ColorSelectorWidget::setSliderMode(SliderMode mode)
{
    if (mode == m_sliderMode)
        return;
    m_sliderMode = mode;
    buildSliders();
}

void ColorSelectorWidget::setFieldMode(ColorFieldMode mode)
{
    if (mode == m_fieldMode)
        return;
    m_fieldMode = mode;
    if (mode >= Wheel && mode <= NoField)
        applyFieldMode();
}

// ---- edits in the rows -------------------------------------------------------------

void ColorSelectorWidget::sliderChanged(double)
{
    // `buildSliders` makes or clears all four rows together, so the first one stands for the rest.
    if (m_sliderMode == NoSliders || !m_sliders[0])
        return;
    // The signal does not say which slider moved, so all four are read. This has to happen before
    // `updateColor`, which writes to them.
    const double a = m_sliders[0]->value();
    const double b = m_sliders[1]->value();
    const double c = m_sliders[2]->value();
    const double alpha = m_sliders[3]->value();
    if (m_sliderMode == RGBA) {
        if (m_color.format != Color::RGB)
            m_color = m_color.convertedTo(Color::RGB);
        // The channels are set in RGB and the result goes back to HSV. Sliders at 1, 0.5 and 0
        // give orange, a hue of 30 degrees or about 0.083, with saturation and value both 1.
        m_color.setRed(a);
        m_color.setGreen(b);
        m_color.setBlue(c);
        if (m_color.format != Color::HSV)
            m_color = m_color.convertedTo(Color::HSV);
        m_color.setAlpha(alpha);
    } else {
        const Color::ColorFormat form = m_sliderMode == HSVA ? Color::HSV : Color::HSL;
        // Built afresh from the sliders, so the form `m_color` had before does not matter. Its old
        // alpha is replaced by the slider's on the next line.
        m_color = Color(clampUnit(a), clampUnit(b), clampUnit(c), 0.0, clampUnit(m_color.alpha()), form);
        m_color.setAlpha(alpha);
    }
    updateColor();
}

// Each change of a box is a complete edit with its own begin and end. While a box is being
// shifted, `beginShifting` has already announced one, so listeners must cope with nested pairs.
void ColorSelectorWidget::spinChanged(int row, double v)
{
    emit beginEditing();
    if (m_sliderMode == HSVA || m_sliderMode == HSLA) {
        switch (row) {
        // The shown units go back to the range 0 to 1: 90 degrees become 0.25, 40 percent become
        // 0.4.
        case 0: m_color.setHue(v / 360.0); break;
        case 1: m_color.setSaturation(v / 100.0); break;
        case 2:
            if (m_sliderMode == HSVA)
                m_color.setValue(v / 100.0);
            else
                m_color.setLightness(v / 100.0);
            break;
        default: m_color.setAlpha(v / 100.0); break;
        }
    } else if (m_sliderMode == RGBA) {
        if (m_color.format != Color::RGB)
            m_color = m_color.convertedTo(Color::RGB);
        // The box's whole number, in the channel's bit width.
        const qint64 whole = qint64(v);
        // The box's range already ends at the mask, so a valid number passes unchanged: 128 gives
        // 128 / 255, about 0.502.
        const double q = m_colorDepth == 1 ? double(whole & 0xFFFF) / 65535.0 : double(whole & 0xFF) / 255.0;
        switch (row) {
        case 0: m_color.setRed(q); break;
        case 1: m_color.setGreen(q); break;
        case 2: m_color.setBlue(q); break;
        default: m_color.setAlpha(q); break;
        }
        if (m_color.format != Color::HSV)
            m_color = m_color.convertedTo(Color::HSV);
    }
    updateColor();
    emit endEditing();
}

void ColorSelectorWidget::spinAChanged(double value) { spinChanged(0, value); }
void ColorSelectorWidget::spinBChanged(double value) { spinChanged(1, value); }
void ColorSelectorWidget::spinCChanged(double value) { spinChanged(2, value); }
void ColorSelectorWidget::spinDChanged(double value) { spinChanged(3, value); }

// ---- the hex field -----------------------------------------------------------------

void ColorSelectorWidget::hexChanged(QString text)
{
    emit beginEditing();
    if (text.startsWith(QLatin1String("0x")))
        text.remove(0, 2);
    else if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    // Digits past the sixth are dropped: "ff8000cc" is read as "ff8000".
    if (text.size() > 6)
        text.truncate(6);
    // Missing digits are filled with zeros on the right, so "0xff8" becomes "#ff8000". As the text
    // always has seven characters here, `QColor` does not take three digits for its short form,
    // which would give "#ffff88".
    text = (QLatin1Char('#') + text).leftJustified(7, QLatin1Char('0'));
    QColor named;
    named.setNamedColor(text);
    Color color;
    if (named.isValid())
        color.fromQColor(named);
    m_color = color;
    updateColor();
    emit endEditing();
}

// The flag keeps `updateColor` from rewriting the text under the cursor.
void ColorSelectorWidget::hexReceivedFocus()
{
    m_hexFocus = true;
}

// The typed text is not tidied up here; it stands until the next `updateColor`.
void ColorSelectorWidget::hexLostFocus()
{
    m_hexFocus = false;
}

// ---- the menu ------------------------------------------------------------------------

void ColorSelectorWidget::openMenu()
{
    QMenu menu;
    QAction* pick = menu.addAction(QStringLiteral("Pick Screen Color"));
    connect(pick, &QAction::triggered, this, &ColorSelectorWidget::launchColorPicker);
    if (m_parts & SliderPart) {
        QMenu* sliders = menu.addMenu(QStringLiteral("Sliders"));
        const char* names[] = {"RGBA", "HSVA", "HSLA", "None"};
        for (int i = 0; i < 4; ++i) {
            QAction* action = sliders->addAction(QString::fromLatin1(names[i]));
            action->setCheckable(true);
            // The position in `names` serves as the mode, both for the check mark and as the data
            // that `sliderModeTriggered` reads back, so the names must follow the order of the
            // enum.
            action->setChecked(m_sliderMode == i);
            action->setData(i);
        }
        connect(sliders, &QMenu::triggered, this, &ColorSelectorWidget::sliderModeTriggered);
    }
    if (m_parts & FieldPart) {
        QMenu* fields = menu.addMenu(QStringLiteral("Editor Mode"));
        // Each entry carries its mode, so here the order in the menu is free.
        const struct
        {
            const char* name;
            int mode;
        } entries[] = {{"Box", Box}, {"Wheel", Wheel}, {"None", NoField}};
        for (const auto& entry : entries) {
            QAction* action = fields->addAction(QString::fromLatin1(entry.name));
            action->setCheckable(true);
            action->setChecked(m_fieldMode == entry.mode);
            action->setData(entry.mode);
        }
        connect(fields, &QMenu::triggered, this, &ColorSelectorWidget::fieldModeTriggered);
    }
    Project* project = Project::current();
    Library* library = project ? project->library() : nullptr;
    if ((m_parts & PalettePart) && library) {
        menu.addSeparator();
        QAction* show = menu.addAction(QStringLiteral("Show Palette"));
        show->setCheckable(true);
        // `isHidden` tells whether the palette itself was hidden. `isVisible` would also be false
        // when only a window around it is not shown.
        show->setChecked(!m_palette->isHidden());
        connect(show, &QAction::triggered, this, &ColorSelectorWidget::togglePaletteVisibility);
        QMenu* palettes = menu.addMenu(QStringLiteral("Palettes"));
        m_palette->addFolderEntries(palettes);
        palettes->addSeparator();
        QAction* create = palettes->addAction(QStringLiteral("Create New Folder"));
        connect(create, &QAction::triggered, this, &ColorSelectorWidget::createPaletteTriggered);
        // This fires for "Create New Folder" too. That action has no data, by which
        // `paletteChangeTriggered` knows to ignore it.
        connect(palettes, &QMenu::triggered, this, &ColorSelectorWidget::paletteChangeTriggered);
    }
    emit menuOpened();
    // Set before the menu runs, because "Pick Screen Color" calls `launchColorPicker` from inside
    // `exec`. With the flag already set, `menuOpened` is not emitted a second time.
    m_menuOpen = true;
    // `exec` runs an event loop of its own in which the selector may be deleted, so no member may
    // be touched afterwards before this pointer is checked.
    QPointer<ColorSelectorWidget> self(this);
    menu.exec(m_menuButton->mapToGlobal(QPoint(m_menuButton->width(), 0)));
    if (!self)
        return;
    // When the menu has started a pick, the pick takes over the open state, and `endPick` emits
    // `menuClosed` once it is done.
    if (!m_dropper)
        closeMenu();
}

void ColorSelectorWidget::closeMenu()
{
    if (m_dropper)
        return;
    // The flag makes sure that one `menuOpened` is answered by a single `menuClosed`, even if this
    // is called again.
    if (m_menuOpen) {
        m_menuOpen = false;
        emit menuClosed();
    }
}

void ColorSelectorWidget::sliderModeTriggered(QAction* action)
{
    if (!action)
        return;
    const int mode = action->data().toInt();
    if (mode != m_sliderMode && mode >= RGBA && mode <= NoSliders) {
        m_sliderMode = SliderMode(mode);
        buildSliders();
    }
    // Saved even when the mode already in use is chosen. The colour does not change with the mode,
    // so no `selectionChanged` follows.
    saveState();
}

void ColorSelectorWidget::fieldModeTriggered(QAction* action)
{
    if (!action)
        return;
    const int mode = action->data().toInt();
    if (mode != m_fieldMode && mode >= Wheel && mode <= NoField) {
        m_fieldMode = ColorFieldMode(mode);
        applyFieldMode();
    }
    saveState();
}

void ColorSelectorWidget::togglePaletteVisibility()
{
    // The hidden state is passed as the new visibility, which flips it, and it is saved only after
    // that.
    m_palette->setVisible(m_palette->isHidden());
    saveState();
}

void ColorSelectorWidget::paletteChangeTriggered(QAction* action)
{
    // The palette announces the change, which saves the state.
    if (action && action->data().isValid() && !action->data().isNull())
        m_palette->chooseFolder(action->data().toUuid());
}

void ColorSelectorWidget::createPaletteTriggered()
{
    m_palette->createFolder();
}

void ColorSelectorWidget::saveState()
{
    QSettings settings;
    settings.beginGroup(kSelectorGroup);
    settings.setValue(QStringLiteral("slider"), int(m_sliderMode));
    settings.setValue(QStringLiteral("field"), int(m_fieldMode));
    settings.setValue(QStringLiteral("palette"), !m_palette->isHidden());
    // Without a folder, the id saved earlier stays as it is.
    if (FolderItem* folder = m_palette->folder())
        settings.setValue(QStringLiteral("colorFolderId"), folder->uniqueId());
    settings.endGroup();
    settings.sync();
    // A change of mode or palette can alter the space needed, so each save also tells the
    // surroundings to fit their size again.
    emit resized();
}

// ---- the eye dropper ---------------------------------------------------------------

void ColorSelectorWidget::launchColorPicker()
{
    // One pick at a time: a second call while one is running does nothing.
    if (m_dropper)
        return;
    // Started from the button, no menu is open yet, so the pick announces itself as one. Listeners
    // then see the same open and close as for a pick from the menu.
    if (!m_menuOpen) {
        emit menuOpened();
        m_menuOpen = true;
    }
    auto* dropper = new ScreenEyeDropper(window());
    m_dropper = dropper;
    connect(dropper, &ScreenEyeDropper::colorPicked, this, &ColorSelectorWidget::colorPicked);
    connect(dropper, &ScreenEyeDropper::colorUpdated, this, &ColorSelectorWidget::pickerUpdated);
    connect(dropper, &ScreenEyeDropper::pickCancelled, this, &ColorSelectorWidget::pickerCancelled);
    dropper->show();
    // `ColorSelectorDialog` hides on this signal and returns on `endEyedropper`, so every way out
    // of a pick has to pass through `endPick`.
    emit beginEyedropper();
}

void ColorSelectorWidget::pickerUpdated(Color color)
{
    // Runs while the pick is still going on, and each colour is reported through
    // `selectionChanged` like a finished edit.
    m_color = color;
    updateColor();
}

void ColorSelectorWidget::colorPicked(Color color)
{
    m_color = color.convertedTo(Color::HSV);
    // The final colour is reported before `endPick`, so listeners receive it while the pick still
    // counts as open.
    updateColor();
    endPick();
}

void ColorSelectorWidget::pickerCancelled()
{
    endPick();
}

void ColorSelectorWidget::endPick()
{
    emit endEyedropper();
    // Disconnected before the pointer is dropped, so that a late report from this dropper cannot
    // reach the selector. Clearing the pointer lets `launchColorPicker` start the next pick.
    if (m_dropper)
        m_dropper->disconnect(this);
    m_dropper = nullptr;
    m_menuOpen = false;
    emit menuClosed();
}

// ---- fields and palette -------------------------------------------------------------

void ColorSelectorWidget::colorWheelChanged(Color color)
{
    // The wheel has no alpha of its own: the colour keeps the one it had.
    const double alpha = m_color.alpha();
    m_color = color.convertedTo(Color::HSV);
    m_color.setAlpha(alpha);
    updateColor();
}

void ColorSelectorWidget::hueBoxChanged(Color color)
{
    // The hue box can show alpha itself (see `buildSliders`), so unlike the wheel's its colour is
    // taken whole.
    m_color = color.convertedTo(Color::HSV);
    updateColor();
}

void ColorSelectorWidget::selectPaletteItem(LibraryItemPtr item)
{
    // The type is checked because the cast below is not, and a palette item need not be a colour.
    if (!item || item->type() != ColorItem::TypeId)
        return;
    emit beginEditing();
    m_color = static_cast<ColorItem*>(item)->color().convertedTo(Color::HSV);
    updateColor();
    emit endEditing();
}

// The new item gets the current colour and an empty name; the selection stays as it is.
void ColorSelectorWidget::folderAddItem(FolderItemPtr folder)
{
    if (folder)
        folder->addChild(new ColorItem(m_color, QString()));
}

// The reverse of `selectPaletteItem`: the selector's colour is written into the item. Null and
// items of another type are passed over.
void ColorSelectorWidget::paletteUpdateSwatch(LibraryItemPtr item)
{
    if (item && item->type() == ColorItem::TypeId)
        static_cast<ColorItem*>(item)->setColor(m_color);
}

} // namespace krel
