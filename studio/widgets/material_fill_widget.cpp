/*
 * Lets the user choose a solid colour, a gradient, a pattern or no fill, with a swatch button for
 * each and one editor area that populate rebuilds for the current type. A click reaches
 * setFillType, which fades the area out; fadeOutFinished changes the type, rebuilds and reports,
 * and fadeInFinished removes the effect. The three fill values stay stored whichever type is
 * shown, and the buttons paint from them. Edits are stored and then signalled, while the value
 * setters update an editor with its signals blocked.
 */
#include "studio/widgets/material_fill_widget.h"

#include "studio/core/core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/core/settings.h"
#include "studio/widgets/color_selector_widget.h"
#include "studio/widgets/gradient_editor.h"
#include "studio/widgets/pattern_editor.h"
#include "studio/widgets/vertical_text_widget.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace krel {

namespace {

// The fade of a switch: quick where the side faded is empty.
constexpr int FillFadeMs = 150;
constexpr int EmptyFadeMs = 5;

// Indexed by FillType, so the order must match the enum's values.
const char* const FillTypeTips[4] = {"Color", "Gradient", "Pattern", "None"};

} // namespace

// ---- MaterialPushButton ---------------------------------------------------

struct MaterialPushButton::Impl
{
    FillType type = ColorFill;
    // Not owned. The button keeps no fill of its own and asks this widget for the current value on
    // each paint.
    MaterialFillWidget* owner = nullptr;
};

MaterialPushButton::MaterialPushButton(MaterialFillWidget* owner, FillType type, QWidget* parent)
    : QPushButton(parent)
    , d(std::make_unique<Impl>())
{
    d->type = type;
    d->owner = owner;
    // The range test guards the lookup in the four-entry tip table.
    if (type >= ColorFill && type <= NoFill)
        setToolTip(QString::fromLatin1(FillTypeTips[type]));
}

MaterialPushButton::~MaterialPushButton() = default;

FillType MaterialPushButton::fillType() const
{
    return d->type;
}

// Replaces QPushButton's painting entirely, so a text or icon set on the button would not appear.
void MaterialPushButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Settings* settings = core::settings();
    // Without a settings object, fixed colours stand in for the accent and background colours.
    const QColor back = settings ? (isChecked() ? settings->accentColor() : settings->backgroundColor())
                                 : (isChecked() ? QColor(0, 120, 215) : QColor(60, 60, 60));
    painter.fillRect(rect(), back);
    // The swatch leaves two pixels of the back colour on each side, and that border is what shows
    // whether the button is checked.
    const QRectF inner(2, 2, width() - 4, height() - 4);
    switch (d->type) {
    case ColorFill:
        QDrawingUtils::paintColorSwatch(&painter, inner, d->owner->solidColor());
        break;
    case GradientFill:
        QDrawingUtils::paintGradientSwatch(&painter, inner, d->owner->gradient());
        break;
    case PatternFill:
        QDrawingUtils::paintPatternSwatch(&painter, inner, d->owner->pattern());
        break;
    case NoFill: {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QBrush(QColor(200, 0, 0)), 2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // On a 30 by 20 button the box runs from (3, 3) to (26, 16), and the stroke goes from its
        // top right to its bottom left corner.
        const QPointF topLeft(3, 3);
        const QPointF bottomRight(width() - 4, height() - 4);
        painter.drawRect(QRectF(topLeft, bottomRight));
        painter.drawLine(QPointF(bottomRight.x(), topLeft.y()), QPointF(topLeft.x(), bottomRight.y()));
        break;
    }
    default:
        break;
    }
}

// ---- MaterialFillWidget ---------------------------------------------------

struct MaterialFillWidget::Impl
{
    QString title;
    Color color;
    Gradient gradient;
    Pattern pattern;
    QHBoxLayout* outer = nullptr;
    QVBoxLayout* column = nullptr;
    QLabel* titleLabel = nullptr;
    QPushButton* autoClose = nullptr;
    // Indexed by FillType, like the tips.
    MaterialPushButton* buttons[4] = {nullptr, nullptr, nullptr, nullptr};
    VerticalTextWidget* verticalTitle = nullptr;
    // The running fade, and the effect it animates. Both are watched: a
    // switch that replaces a fade stops it before its effect goes.
    QPointer<QPropertyAnimation> animation;
    QPointer<QGraphicsOpacityEffect> effect;
    QWidget* editorArea = nullptr;
    // At most one of the three editors exists at a time; the pointers for the other types are
    // null, and the setters test for that.
    ColorSelectorWidget* colorEditor = nullptr;
    GradientEditor* gradientEditor = nullptr;
    PatternEditor* patternEditor = nullptr;
    // The type on show. It changes only when a fade-out ends, so fillType() returns the old type
    // while a switch is fading.
    FillType type = ColorFill;
    // The type a running fade-out leads to.
    FillType pendingType = ColorFill;
    bool showStrokeOptions = false;
    bool showAutoClose = false;

    // Stops a fade without letting it finish: the connections go first so that nothing stop()
    // emits reaches the finished slots. It is deleted at once, so the caller can replace the
    // effect it pointed at.
    void stopFade()
    {
        if (QPropertyAnimation* running = animation.data()) {
            animation.clear();
            running->disconnect();
            running->stop();
            delete running;
        }
    }
};

MaterialFillWidget::MaterialFillWidget(const QString& title, FillType type, const Color& color,
                                       const Gradient& gradient, const Pattern& pattern, bool showStrokeOptions,
                                       QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Impl>())
{
    d->title = title;
    d->color = color;
    d->gradient = gradient;
    d->pattern = pattern;
    d->type = type;
    d->pendingType = type;
    d->showStrokeOptions = showStrokeOptions;

    d->outer = new QHBoxLayout(this);
    d->outer->setSpacing(2);
    d->outer->setContentsMargins(0, 4, 4, 4);
    d->verticalTitle = new VerticalTextWidget(title, this);
    d->outer->addWidget(d->verticalTitle);
    d->column = new QVBoxLayout;
    d->column->setContentsMargins(0, 0, 0, 0);
    d->column->setSpacing(4);
    d->outer->addLayout(d->column);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(2);
    buttonRow->setContentsMargins(2, 2, 2, 2);
    d->titleLabel = new QLabel(title, this);
    d->titleLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::MinimumExpanding);
    buttonRow->addWidget(d->titleLabel);
    for (int i = 0; i < 4; ++i) {
        auto* button = new MaterialPushButton(this, FillType(i), this);
        // Being checkable, a button toggles itself before clicked arrives, so setFillType has to
        // put the checks right when the type stays the same.
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
        buttonRow->addWidget(button);
        d->buttons[i] = button;
    }
    // The button indexes here must agree with the type that each slot passes on.
    connect(d->buttons[0], &QPushButton::clicked, this, &MaterialFillWidget::colorButtonPressed);
    connect(d->buttons[1], &QPushButton::clicked, this, &MaterialFillWidget::gradientButtonPressed);
    connect(d->buttons[2], &QPushButton::clicked, this, &MaterialFillWidget::patternButtonPressed);
    connect(d->buttons[3], &QPushButton::clicked, this, &MaterialFillWidget::noneButtonPressed);
    d->column->addLayout(buttonRow);

    d->editorArea = new QWidget(this);
    d->column->addWidget(d->editorArea);

    auto* autoCloseRow = new QWidget(this);
    auto* autoCloseLayout = new QHBoxLayout(autoCloseRow);
    autoCloseLayout->setContentsMargins(2, 2, 2, 2);
    d->autoClose = new QPushButton(createIcon(QByteArrayLiteral("krel.core.auto-close"), QSize(-1, -1)),
                                   QStringLiteral("Fill Open Paths"), autoCloseRow);
    d->autoClose->setCheckable(true);
    d->autoClose->setFlat(true);
    d->autoClose->setProperty("styleClass", QStringLiteral("noFrame"));
    d->autoClose->hide();
    // toggled fires for setChecked from code as well as for clicks, which is why setAutoClose
    // blocks the button's signals.
    connect(d->autoClose, &QPushButton::toggled, this, &MaterialFillWidget::autoCloseChanged);
    autoCloseLayout->addWidget(d->autoClose);
    autoCloseLayout->addStretch();
    d->column->addWidget(autoCloseRow);

    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    // Comes last because it uses the layouts, labels, buttons and editor area made above. The
    // first editor appears without a fade and without signals.
    populate();
}

MaterialFillWidget::~MaterialFillWidget()
{
    // Children still report while the widget base tears them down; by then
    // this object is no longer one of ours to receive them.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // Done while d still exists: d is destroyed before the QWidget base deletes the animation as
    // one of its children.
    d->stopFade();
}

FillType MaterialFillWidget::fillType() const
{
    return d->type;
}

Color MaterialFillWidget::solidColor() const
{
    return d->color;
}

Gradient MaterialFillWidget::gradient() const
{
    return d->gradient;
}

Pattern MaterialFillWidget::pattern() const
{
    return d->pattern;
}

bool MaterialFillWidget::showAutoClose() const
{
    return d->showAutoClose;
}

bool MaterialFillWidget::showStrokeOptions() const
{
    return d->showStrokeOptions;
}

// Rebuilds the editor area and the button checks from d->type and the stored values. It emits no
// signal of its own; fadeOutFinished does the reporting.
void MaterialFillWidget::populate()
{
    // The old content has to go first, since Qt refuses to set a layout on a widget that already
    // has one.
    QDrawingUtils::clearWidget(d->editorArea);
    const bool none = d->type == NoFill;
    QMargins margins = d->outer->contentsMargins();
    // With no fill the vertical title on the left is hidden, so the left margin takes over the
    // spacing from the edge.
    margins.setLeft(none ? 4 : 0);
    d->outer->setContentsMargins(margins);
    d->column->setSpacing(none ? 0 : 4);

    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    // The previous editors are gone, and a setter called later must not reach them.
    d->colorEditor = nullptr;
    d->gradientEditor = nullptr;
    d->patternEditor = nullptr;
    // setChecked emits toggled but not clicked, so changing the checks does not start another
    // switch.
    for (MaterialPushButton* button : d->buttons)
        button->setChecked(false);
    d->titleLabel->setVisible(none);
    d->verticalTitle->setVisible(!none);
    d->editorArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    QWidget* editor = nullptr;
    switch (d->type) {
    case ColorFill: {
        auto* selector = new ColorSelectorWidget(d->color, ColorSelectorWidget::AllParts, d->editorArea);
        d->buttons[0]->setChecked(true);
        connect(selector, &ColorSelectorWidget::selectionChanged, this, &MaterialFillWidget::colorChangedSlot);
        connect(selector, &ColorSelectorWidget::menuOpened, this, &MaterialFillWidget::menuOpened);
        connect(selector, &ColorSelectorWidget::menuClosed, this, &MaterialFillWidget::menuClosed);
        connect(selector, &ColorSelectorWidget::beginEditing, this, &MaterialFillWidget::beginEditing);
        connect(selector, &ColorSelectorWidget::endEditing, this, &MaterialFillWidget::endEditing);
        connect(selector, &ColorSelectorWidget::resized, this, &MaterialFillWidget::resized);
        d->colorEditor = selector;
        editor = selector;
        break;
    }
    case GradientFill: {
        // The stroke choice is read when the editor is built; one already open keeps the types it
        // was given.
        auto* gradientEditor = new GradientEditor(
            d->gradient, d->showStrokeOptions ? GradientEditor::FillAndStrokeTypes : GradientEditor::FillTypes,
            d->editorArea);
        d->buttons[1]->setChecked(true);
        connect(gradientEditor, &GradientEditor::gradientChanged, this, &MaterialFillWidget::gradientChangedSlot);
        connect(gradientEditor, &GradientEditor::menuOpened, this, &MaterialFillWidget::menuOpened);
        connect(gradientEditor, &GradientEditor::menuClosed, this, &MaterialFillWidget::menuClosed);
        connect(gradientEditor, &GradientEditor::beginEditing, this, &MaterialFillWidget::beginEditing);
        connect(gradientEditor, &GradientEditor::endEditing, this, &MaterialFillWidget::endEditing);
        connect(gradientEditor, &GradientEditor::resized, this, &MaterialFillWidget::resized);
        d->gradientEditor = gradientEditor;
        editor = gradientEditor;
        break;
    }
    case PatternFill: {
        auto* patternEditor = new PatternEditor(d->pattern, d->showStrokeOptions, d->editorArea);
        d->buttons[2]->setChecked(true);
        connect(patternEditor, &PatternEditor::patternChanged, this, &MaterialFillWidget::patternChangedSlot);
        connect(patternEditor, &PatternEditor::menuOpened, this, &MaterialFillWidget::menuOpened);
        connect(patternEditor, &PatternEditor::menuClosed, this, &MaterialFillWidget::menuClosed);
        connect(patternEditor, &PatternEditor::resized, this, &MaterialFillWidget::resized);
        d->patternEditor = patternEditor;
        editor = patternEditor;
        break;
    }
    case NoFill:
        d->buttons[3]->setChecked(true);
        // There is no editor to make room for, so the area may not grow taller than its size hint.
        d->editorArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        break;
    default:
        break;
    }
    if (editor) {
        layout->addWidget(editor);
        d->editorArea->setLayout(layout);
    } else {
        // Never attached to a widget, so nothing else would delete it.
        delete layout;
    }
}

// Starts a fade towards the type; the switch itself happens in fadeOutFinished. Example: Color is
// shown and Gradient is clicked. A click on Color before the fade-out ends cancels the switch with
// no signal, while a click on Pattern starts a new fade-out to Pattern, and Gradient is never
// shown.
void MaterialFillWidget::setFillType(FillType type)
{
    if (d->animation) {
        // A switch is still fading: it gives way to this one, phase and all.
        d->stopFade();
        // During a fade-out d->type is still the old type, during a fade-in already the new one;
        // in both cases it is what the area contains.
        if (type == d->type) {
            // Back to what is shown: no switch is left to make.
            d->editorArea->setGraphicsEffect(nullptr);
            d->pendingType = d->type;
            // The clicks have toggled buttons that no longer match, and populate will not run to
            // correct them.
            for (int i = 0; i < 4; ++i)
                d->buttons[i]->setChecked(i == int(d->type));
            return;
        }
    } else if (type == d->type) {
        // A click on the current type's button unchecked it; it stays chosen.
        if (type >= ColorFill && type <= NoFill)
            d->buttons[type]->setChecked(true);
        return;
    }
    d->pendingType = type;
    auto* effect = new QGraphicsOpacityEffect;
    effect->setOpacity(1.0);
    // Replacing the area's effect deletes the old one; no animation is left
    // that points at it.
    d->editorArea->setGraphicsEffect(effect);
    d->effect = effect;
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    // The type being left sets the fade-out time, and fadeOutFinished uses the new type for the
    // fade-in: None to Color takes 5 ms out and 150 ms in.
    animation->setDuration(d->type == NoFill ? EmptyFadeMs : FillFadeMs);
    connect(animation, &QAbstractAnimation::finished, this, &MaterialFillWidget::fadeOutFinished);
    d->animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MaterialFillWidget::fadeOutFinished()
{
    // Cleared by hand because the finished animation is deleted only later; until then setFillType
    // would take it for a running fade.
    d->animation.clear();
    emit beginEditing();
    d->type = d->pendingType;
    // The area is at opacity 0 now, so the editors are exchanged unseen. It runs before the
    // signals, so their slots find the new type and editor in place.
    populate();
    // Sent between beginEditing and endEditing, so a listener can treat the change of type as one
    // edit.
    emit fillTypeChanged(d->type);
    emit endEditing();
    emit resized();
    // The editor area owns the effect, so the pointer is null if the area has dropped it; the new
    // editor then shows without a fade-in.
    QGraphicsOpacityEffect* effect = d->effect.data();
    if (!effect)
        return;
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(d->type == NoFill ? EmptyFadeMs : FillFadeMs);
    connect(animation, &QAbstractAnimation::finished, this, &MaterialFillWidget::fadeInFinished);
    d->animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MaterialFillWidget::fadeInFinished()
{
    d->animation.clear();
    // Removing the effect also deletes it, and the area paints directly again.
    d->editorArea->setGraphicsEffect(nullptr);
}

void MaterialFillWidget::setSolidColor(const Color& color)
{
    d->color = color;
    if (d->colorEditor) {
        // Keeps the editor's own change signal from reaching colorChangedSlot, which would emit
        // colorChanged for a value the caller already has.
        const QSignalBlocker block(d->colorEditor);
        d->colorEditor->setColor(color);
    }
    d->buttons[0]->update();
}

void MaterialFillWidget::setGradient(const Gradient& gradient)
{
    // Stored even while another type is shown; populate builds the gradient editor from it at the
    // next switch.
    d->gradient = gradient;
    if (d->gradientEditor) {
        const QSignalBlocker block(d->gradientEditor);
        d->gradientEditor->setGradient(gradient);
    }
    d->buttons[1]->update();
}

void MaterialFillWidget::setPattern(const Pattern& pattern)
{
    d->pattern = pattern;
    if (d->patternEditor) {
        const QSignalBlocker block(d->patternEditor);
        d->patternEditor->setPattern(pattern);
    }
    // The swatch reads the pattern from this widget, so it needs a repaint even when no pattern
    // editor is open.
    d->buttons[2]->update();
}

void MaterialFillWidget::setAutoClose(bool on)
{
    const QSignalBlocker block(d->autoClose);
    d->autoClose->setChecked(on);
}

void MaterialFillWidget::setShowAutoClose(bool show)
{
    d->showAutoClose = show;
    d->autoClose->setVisible(show);
}

void MaterialFillWidget::setShowStrokeOptions(bool show)
{
    // Takes effect when populate next builds a gradient or pattern editor; one already open is
    // left as it is.
    d->showStrokeOptions = show;
}

void MaterialFillWidget::colorButtonPressed()
{
    setFillType(ColorFill);
}

void MaterialFillWidget::gradientButtonPressed()
{
    setFillType(GradientFill);
}

void MaterialFillWidget::patternButtonPressed()
{
    setFillType(PatternFill);
}

void MaterialFillWidget::noneButtonPressed()
{
    setFillType(NoFill);
}

void MaterialFillWidget::colorChangedSlot(Color color)
{
    // Stored before the signal, so a slot that calls solidColor() gets the new colour. The editor
    // sent the value and is not set again.
    d->color = color;
    emit colorChanged(color);
    d->buttons[0]->update();
}

void MaterialFillWidget::gradientChangedSlot(Gradient gradient)
{
    d->gradient = gradient;
    emit gradientChanged(gradient);
    d->buttons[1]->update();
}

void MaterialFillWidget::patternChangedSlot(Pattern pattern)
{
    d->pattern = pattern;
    emit patternChanged(pattern);
    d->buttons[2]->update();
}

void MaterialFillWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(QBrush(QColor(90, 90, 90)), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The pen is 4 wide and centred on the outline. At width 100 the outline runs from x = 2 to
    // 98, so the frame covers 0 to 4 and 96 to 100, flush with the edges.
    painter.drawRect(QRect(QPoint(2, 2), QPoint(width() - 3, height() - 3)));
}

} // namespace krel
