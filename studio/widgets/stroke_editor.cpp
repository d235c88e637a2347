/*
 * Builds a panel of controls around a private copy of a stroke and keeps the two in step. A user
 * edit reaches a slot, which writes the new value into the copy and emits the whole stroke;
 * setStroke goes the other way and fills the controls with their signals blocked. The dashes are
 * held twice, in the copy and in one DashWidget per dash, and after an edit they are read back
 * from the rows in row order. Row order, row numbers and layout positions must therefore change
 * together.
 */
#include "studio/widgets/stroke_editor.h"

#include "studio/core/core.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/dash_widget.h"
#include "studio/widgets/icon_label.h"
#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/parameter_spin_box.h"
#include "studio/widgets/popover_combo.h"
#include "studio/widgets/vertical_text_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVector>

namespace krel {

namespace {

const QString StrokeEditorGroup = QStringLiteral("StrokeEditor");
const QString AdvancedVisibleKey = QStringLiteral("advancedVisible");
// A stroke carries at most this many dashes; the add buttons stop there.
constexpr int MaximumDashes = 16;

// The range is set here, before callers set a value, because a spin box clamps to its current
// range: with Qt's default maximum of 99.99 a thickness of 500 would be cut down.
InteractiveDoubleSpinBox* makeStrokeField(double minimum, double maximum, QWidget* parent)
{
    auto* field = new InteractiveDoubleSpinBox(parent);
    field->setMinimum(minimum);
    field->setMaximum(maximum);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setProperty("styleClass", QStringLiteral("parameterField"));
    return field;
}

QLabel* makePixmapLabel(const char* icon, const QString& toolTip, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(createPixmapIcon(QByteArray(icon), QSize(24, 24)));
    label->setToolTip(toolTip);
    return label;
}

// The loop index serves as the button's number, and the editor casts that number to and from the
// cap and join enums of Stroke. The order of the ids and texts must therefore follow the enum
// values.
ButtonGroup* makeDecorationGroup(const char* const ids[3], const char* const texts[3], QWidget* parent)
{
    auto* group = new ButtonGroup(parent);
    group->setIsTextVisible(false);
    for (int i = 0; i < 3; ++i)
        group->addIcon(createIcon(QByteArray(ids[i]), QSize(36, 36)), QString::fromLatin1(texts[i]), i);
    return group;
}

} // namespace

// The controls and rows are plain pointers to widgets owned by their Qt parents; only the stroke
// copy and the flags are held by value. A row that is deleted must leave the vector at the same
// time, or later loops would use a dangling pointer.
struct StrokeEditor::Impl
{
    Stroke stroke;
    InteractiveDoubleSpinBox* thickness = nullptr;
    InteractiveDoubleSpinBox* miterLimit = nullptr;
    InteractiveDoubleSpinBox* offset = nullptr;
    ButtonGroup* cap = nullptr;
    ButtonGroup* innerJoin = nullptr;
    ButtonGroup* outerJoin = nullptr;
    PopoverCombo* lineStyle = nullptr;
    VerticalTextWidget* title = nullptr;
    ParameterDoubleSpinBox* dashOffset = nullptr;
    // In dash order: row i holds dash i of the stroke.
    QVector<DashWidget*> rows;
    // Item 0 is the dash offset line, so row i is item i + 1.
    QVBoxLayout* dashLayout = nullptr;
    QWidget* dashPanel = nullptr;
    QWidget* advancedPanel = nullptr;
    QPushButton* settingsButton = nullptr;
    bool advancedVisible = true;

    // Gives the complete list for Stroke::setDashes, so an added, removed or changed row needs no
    // separate patching of the stroke.
    std::vector<Stroke::Dash> dashesFromRows() const
    {
        std::vector<Stroke::Dash> dashes;
        dashes.reserve(size_t(rows.size()));
        for (const DashWidget* row : rows)
            dashes.push_back(row->dash());
        return dashes;
    }

    // Needed after an insertion or removal in the middle: the number is how a row is named in
    // addDash and removeDash, and an old one would point at a neighbour.
    void renumberRows()
    {
        for (int i = 0; i < rows.size(); ++i)
            rows[i]->setIndex(unsigned(i));
    }

    // With 2 to 15 rows both actions are allowed, with one row only adding, with 16 only removing.
    // The answer depends on the total, so every row is updated, not just the one that changed.
    void updateRowButtons(int count)
    {
        for (DashWidget* row : qAsConst(rows)) {
            row->setAllowAdd(count < MaximumDashes);
            row->setAllowRemove(count >= 2);
        }
    }
};

// The controls get their first values before any signal is connected, so showing the initial
// stroke reports no edit. The dash rows come last because they need the dash panel and its layout.
StrokeEditor::StrokeEditor(const Stroke& stroke, QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    d->stroke = stroke;

    d->thickness = makeStrokeField(0.0, 999.0, this);
    d->thickness->setMaximumWidth(50);
    d->thickness->setValue(stroke.thickness());
    d->miterLimit = makeStrokeField(0.0, 999.0, this);
    d->miterLimit->setValue(stroke.miterLimit());
    d->offset = makeStrokeField(-999.0, 999.0, this);
    d->offset->setSuffix(QStringLiteral(" %"));
    // The stroke holds the offset as a fraction and the field shows percent: 0.25 appears as 25 %.
    // offsetChanged divides by 100 again, so the field's range of 999 stands for 9.99 in the
    // stroke.
    d->offset->setValue(stroke.offset() * 100.0);

    static const char* const capIds[3] = {"krel.plugin.stroke.stroke_cap_butt", "krel.plugin.stroke.stroke_cap_square",
                                          "krel.plugin.stroke.stroke_cap_round"};
    static const char* const capTexts[3] = {"Butt Cap", "Square Cap", "Round Cap"};
    static const char* const innerIds[3] = {"krel.plugin.stroke.stroke_inner_join.miter",
                                            "krel.plugin.stroke.stroke_inner_join.bevel",
                                            "krel.plugin.stroke.stroke_inner_join.round"};
    static const char* const innerTexts[3] = {"Inner Join Miter", "Inner Join Bevel", "Inner Join Round"};
    static const char* const outerIds[3] = {"krel.plugin.stroke.stroke_outer_join.miter",
                                            "krel.plugin.stroke.stroke_outer_join.bevel",
                                            "krel.plugin.stroke.stroke_outer_join.round"};
    static const char* const outerTexts[3] = {"Outer Join Miter", "Outer Join Bevel", "Outer Join Round"};
    d->cap = makeDecorationGroup(capIds, capTexts, this);
    d->innerJoin = makeDecorationGroup(innerIds, innerTexts, this);
    d->outerJoin = makeDecorationGroup(outerIds, outerTexts, this);
    d->cap->setCurrentIndex(stroke.cap());
    d->innerJoin->setCurrentIndex(stroke.innerJoin());
    d->outerJoin->setCurrentIndex(stroke.outerJoin());

    d->lineStyle = new PopoverCombo(this);
    d->lineStyle->setIconSize(QSize(72, 24));
    d->lineStyle->setMinimumHeight(28);
    d->lineStyle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    d->lineStyle->setToolTip(QStringLiteral("Line Style"));
    // The items are added in the order of Stroke::DashMode, since the item index is used as the
    // mode both here and in dashModeChanged.
    d->lineStyle->addItem(createIcon(QByteArrayLiteral("krel.plugin.stroke.line_style.solid"), QSize(72, 24)),
                          QStringLiteral("Solid"));
    d->lineStyle->addItem(createIcon(QByteArrayLiteral("krel.plugin.stroke.line_style.absolute"), QSize(72, 24)),
                          QStringLiteral("Absolute"));
    d->lineStyle->addItem(createIcon(QByteArrayLiteral("krel.plugin.stroke.line_style.relative"), QSize(72, 24)),
                          QStringLiteral("Relative"));
    d->lineStyle->setCurrentIndex(stroke.dashMode());

    d->settingsButton = new QPushButton(QIcon(QStringLiteral(":/resources/icons/gear.png")), QString(), this);
    d->settingsButton->setFlat(true);
    d->settingsButton->setProperty("styleClass", QStringLiteral("noFrame"));

    d->title = new VerticalTextWidget(QStringLiteral("Line"), this);

    // This label is also a drag handle: its movement changes the dash offset through
    // dashOffsetInteractiveChange, while typing goes through the spin box beside it.
    auto* dashOffsetLabel = new IconLabel(createIcon(QByteArrayLiteral("krel.plugin.stroke.miter_limit"), QSize(-1, -1)),
                                          QStringLiteral("Dash Offset"), QSize(24, 24), this);
    d->dashOffset = new ParameterDoubleSpinBox(this);
    d->dashOffset->setButtonSymbols(QAbstractSpinBox::NoButtons);
    d->dashOffset->setMinimum(-999.0);
    d->dashOffset->setMaximum(999.0);
    d->dashOffset->setValue(stroke.dashOffset());

    // Layout.
    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(2);
    outer->setContentsMargins(0, 4, 4, 4);
    outer->addWidget(d->title);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(6);
    outer->addLayout(column);

    auto* first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->addWidget(makePixmapLabel("krel.plugin.stroke.thickness", QStringLiteral("Thickness"), this));
    first->addWidget(d->thickness);
    first->addWidget(d->lineStyle);
    first->addWidget(d->settingsButton);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(8);
    second->addWidget(d->cap);
    second->addWidget(d->innerJoin);
    second->addWidget(d->outerJoin);
    column->addLayout(second);

    d->advancedPanel = new QWidget(this);
    // Adding widgets to this layout makes them children of the panel, although they were created
    // with the editor as parent. That is why hiding the panel hides the miter limit and offset
    // with their labels.
    auto* advanced = new QHBoxLayout(d->advancedPanel);
    advanced->setContentsMargins(0, 0, 0, 0);
    advanced->addWidget(makePixmapLabel("krel.plugin.stroke.miter_limit", QStringLiteral("Miter Limit"), this));
    advanced->addWidget(d->miterLimit);
    advanced->addWidget(makePixmapLabel("krel.plugin.stroke.offset", QStringLiteral("Offset"), this));
    advanced->addWidget(d->offset);
    column->addWidget(d->advancedPanel);

    d->dashPanel = new QWidget(this);
    d->dashLayout = new QVBoxLayout(d->dashPanel);
    d->dashLayout->setContentsMargins(10, 4, 10, 4);
    auto* dashOffsetRow = new QHBoxLayout;
    dashOffsetRow->setContentsMargins(0, 0, 0, 0);
    dashOffsetRow->addWidget(dashOffsetLabel);
    dashOffsetRow->addWidget(d->dashOffset);
    // Has to go in before any dash row: addDash counts on this line being the first item.
    d->dashLayout->addLayout(dashOffsetRow);
    column->addWidget(d->dashPanel);

    // Wiring.
    connect(d->thickness, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &StrokeEditor::thicknessChanged);
    // Brackets a whole drag of the thickness. Each value change within it still sends its own pair
    // from thicknessChanged, so owners must accept nested pairs.
    connect(d->thickness, &InteractiveDoubleSpinBox::beginShifting, this, &StrokeEditor::beginEditing);
    connect(d->thickness, &InteractiveDoubleSpinBox::endShifting, this, &StrokeEditor::endEditing);
    connect(d->miterLimit, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &StrokeEditor::miterLimitChanged);
    connect(d->offset, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &StrokeEditor::offsetChanged);
    connect(d->cap, &ButtonGroup::indexSelected, this, &StrokeEditor::capChanged);
    connect(d->innerJoin, &ButtonGroup::indexSelected, this, &StrokeEditor::innerJoinChanged);
    connect(d->outerJoin, &ButtonGroup::indexSelected, this, &StrokeEditor::outerJoinChanged);
    connect(d->lineStyle, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &StrokeEditor::dashModeChanged);
    connect(d->lineStyle, &PopoverCombo::menuOpened, this, &StrokeEditor::menuOpened);
    connect(d->lineStyle, &PopoverCombo::menuClosed, this, &StrokeEditor::menuClosed);
    connect(d->settingsButton, &QPushButton::clicked, this, &StrokeEditor::openMenu);
    connect(dashOffsetLabel, &IconLabel::valueChanged, this, &StrokeEditor::dashOffsetInteractiveChange);
    // The label supplies the bracket for its drag, which is why dashOffsetInteractiveChange emits
    // none itself.
    connect(dashOffsetLabel, &IconLabel::beginEditing, this, &StrokeEditor::beginEditing);
    connect(dashOffsetLabel, &IconLabel::endEditing, this, &StrokeEditor::endEditing);
    connect(d->dashOffset, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &StrokeEditor::dashOffsetChanged);

    QSettings store;
    store.beginGroup(StrokeEditorGroup);
    // With nothing stored yet the advanced panel is shown.
    d->advancedVisible = store.value(AdvancedVisibleKey, true).toBool();
    store.endGroup();
    d->advancedPanel->setVisible(d->advancedVisible);

    const std::vector<Stroke::Dash> dashes = stroke.dashes();
    for (size_t i = 0; i < dashes.size(); ++i) {
        // Rows are created here, in setStroke and in addDash, each time with the same three
        // connections; a further row signal has to be connected in all three places.
        auto* row = new DashWidget(dashes[i], unsigned(i), stroke.dashesAreRelative(), d->dashPanel);
        connect(row, &DashWidget::dashUpdated, this, &StrokeEditor::dashUpdated);
        connect(row, &DashWidget::addDash, this, &StrokeEditor::addDash);
        connect(row, &DashWidget::removeDash, this, &StrokeEditor::removeDash);
        d->rows.append(row);
        d->dashLayout->addWidget(row);
    }
    d->updateRowButtons(int(dashes.size()));
    // A solid stroke may still carry dashes; their rows exist but stay hidden.
    enabledDashes(stroke.dashMode() != Stroke::Solid);
}

// The search goes through the whole tree by default, so dash rows inside the panel are reached
// too. It has to happen here, because the private data is gone by the time the QWidget base
// deletes the children, and a slot run then would read freed memory.
StrokeEditor::~StrokeEditor()
{
    // Children still report while the widget base tears them down; by then
    // this object is no longer one of ours to receive them.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

Stroke StrokeEditor::stroke() const
{
    return d->stroke;
}

// Rows are hidden and disabled, not deleted, so going to Solid and back finds the same dashes. It
// emits nothing; callers that change the panel's size send resized themselves.
void StrokeEditor::enabledDashes(bool enabled)
{
    d->dashPanel->setVisible(enabled);
    d->dashOffset->setEnabled(enabled);
    for (DashWidget* row : qAsConst(d->rows))
        row->setEnabled(enabled);
}

// The copy takes the given stroke as it is, even where a field cannot show it: a thickness of 1200
// appears as 999, but stroke() still returns 1200 until the user edits that field.
void StrokeEditor::setStroke(Stroke stroke)
{
    d->stroke = stroke;
    // Without the blockers each setValue or setCurrentIndex below that changes something would run
    // its slot and report an edit while the other controls still show the old stroke. They are
    // named variables so that they last to the end of the function.
    const QSignalBlocker b1(d->thickness);
    const QSignalBlocker b2(d->miterLimit);
    const QSignalBlocker b3(d->offset);
    const QSignalBlocker b4(d->cap);
    const QSignalBlocker b5(d->innerJoin);
    const QSignalBlocker b6(d->outerJoin);
    const QSignalBlocker b7(d->lineStyle);
    const QSignalBlocker b8(d->dashOffset);
    d->thickness->setValue(stroke.thickness());
    d->miterLimit->setValue(stroke.miterLimit());
    d->offset->setValue(stroke.offset() * 100.0);
    d->dashOffset->setValue(stroke.dashOffset());
    d->cap->setCurrentIndex(stroke.cap());
    d->innerJoin->setCurrentIndex(stroke.innerJoin());
    d->outerJoin->setCurrentIndex(stroke.outerJoin());
    d->lineStyle->setCurrentIndex(stroke.dashMode());

    const std::vector<Stroke::Dash> dashes = stroke.dashes();
    const int count = int(dashes.size());
    // Existing rows are reused and only the difference is made: going from 3 rows to 5 dashes adds
    // rows numbered 3 and 4. The 10, 10 dash is a placeholder that the loop below overwrites.
    while (d->rows.size() < count) {
        auto* row = new DashWidget(Stroke::Dash{10.0, 10.0}, unsigned(d->rows.size()), stroke.dashesAreRelative(),
                                   d->dashPanel);
        connect(row, &DashWidget::dashUpdated, this, &StrokeEditor::dashUpdated);
        connect(row, &DashWidget::addDash, this, &StrokeEditor::addDash);
        connect(row, &DashWidget::removeDash, this, &StrokeEditor::removeDash);
        d->rows.append(row);
        d->dashLayout->addWidget(row);
    }
    // Taking rows from the end leaves the numbers of the others right, so no renumbering is
    // needed.
    while (d->rows.size() > count)
        delete d->rows.takeLast();
    for (int i = 0; i < count; ++i) {
        // The flag goes first so that the dash set after it has the last word on the numbers the
        // row holds.
        d->rows[i]->setIsRelative(stroke.dashesAreRelative());
        d->rows[i]->setDash(dashes[size_t(i)]);
    }
    d->updateRowButtons(count);
    enabledDashes(stroke.dashMode() != Stroke::Solid);
}

// One complete edit: the copy is changed inside the bracket and before strokeChanged, so owners
// receive the new value together with all the others. The slots below for miter limit, offset,
// cap, joins and dash offset keep the same order.
void StrokeEditor::thicknessChanged(double value)
{
    emit beginEditing();
    d->stroke.setThickness(value);
    emit strokeChanged(d->stroke);
    emit endEditing();
}

void StrokeEditor::miterLimitChanged(double value)
{
    emit beginEditing();
    d->stroke.setMiterLimit(value);
    emit strokeChanged(d->stroke);
    emit endEditing();
}

void StrokeEditor::offsetChanged(double value)
{
    emit beginEditing();
    // Back from percent to the stroke's fraction: 25 becomes 0.25.
    d->stroke.setOffset(value / 100.0);
    emit strokeChanged(d->stroke);
    emit endEditing();
}

void StrokeEditor::capChanged(int value)
{
    emit beginEditing();
    d->stroke.setCap(Stroke::StrokeCapType(value));
    emit strokeChanged(d->stroke);
    emit endEditing();
}

void StrokeEditor::innerJoinChanged(int value)
{
    emit beginEditing();
    d->stroke.setInnerJoin(Stroke::StrokeInnerJoinType(value));
    emit strokeChanged(d->stroke);
    emit endEditing();
}

void StrokeEditor::outerJoinChanged(int value)
{
    emit beginEditing();
    d->stroke.setOuterJoin(Stroke::StrokeOuterJoinType(value));
    emit strokeChanged(d->stroke);
    emit endEditing();
}

void StrokeEditor::dashOffsetChanged(double value)
{
    emit beginEditing();
    d->stroke.setDashOffset(value);
    emit strokeChanged(d->stroke);
    emit endEditing();
}

// Only the sideways part counts: a delta of (3, -2) takes an offset of 10 to 13. The sum is built
// on the stroke's value and not on the field's, so rounding in the field does not add up over a
// drag.
void StrokeEditor::dashOffsetInteractiveChange(QPointF delta)
{
    d->stroke.setDashOffset(d->stroke.dashOffset() + delta.x());
    {
        // Otherwise the field would run dashOffsetChanged, which reports the same step again in a
        // bracket of its own.
        const QSignalBlocker block(d->dashOffset);
        d->dashOffset->setValue(d->stroke.dashOffset());
    }
    emit strokeChanged(d->stroke);
}

// Choosing any line style, Solid included, puts the cap back to butt. Everything that follows from
// the new mode is gathered into one strokeChanged.
void StrokeEditor::dashModeChanged(int mode)
{
    // A combo box reports -1 when nothing is selected; that is no mode to cast.
    if (mode < Stroke::Solid || mode > Stroke::Relative)
        return;
    emit beginEditing();
    d->stroke.setCap(Stroke::ButtCap);
    d->stroke.setDashMode(Stroke::DashMode(mode));
    {
        // The group shows the cap the stroke now has; that is no user
        // choice, so it reports nothing.
        const QSignalBlocker block(d->cap);
        d->cap->setCurrentIndex(Stroke::ButtCap);
    }
    // This follows setDashMode because the flag is read from the stroke. The rows also get the
    // thickness, and their dashes are read back afterwards, so that the stroke carries the numbers
    // the rows then hold.
    for (DashWidget* row : qAsConst(d->rows))
        row->setIsRelative(d->stroke.dashesAreRelative(), d->stroke.thickness());
    d->stroke.setDashes(d->dashesFromRows());
    emit strokeChanged(d->stroke);
    emit endEditing();
    // The panel appears or disappears after the edit is closed, and resized follows once the new
    // layout content is decided.
    enabledDashes(mode != Stroke::Solid);
    emit resized();
}

// Changes the view and not the stroke, so there is no editing bracket. The choice is stored for
// editors created later; ones already open keep their own state.
void StrokeEditor::toggleAdvancedVisibility()
{
    d->advancedVisible = !d->advancedVisible;
    d->advancedPanel->setVisible(d->advancedVisible);
    QSettings store;
    store.beginGroup(StrokeEditorGroup);
    store.setValue(AdvancedVisibleKey, d->advancedVisible);
    store.endGroup();
    store.sync();
    emit resized();
}

// The arguments are ignored, as all rows are read again. This makes it the common last step for
// addDash and removeDash too, once the row list is right.
void StrokeEditor::dashUpdated(uint, Stroke::Dash)
{
    emit beginEditing();
    d->stroke.setDashes(d->dashesFromRows());
    emit strokeChanged(d->stroke);
    emit endEditing();
}

// Puts a copy of row k in front of it: with rows A, B, C, index 1 gives A, B, B, C and the new row
// is number 1. An index past the end falls back to the last row, so 7 among 3 rows becomes 2.
// Without rows there is nothing to copy.
void StrokeEditor::addDash(uint index)
{
    if (d->rows.isEmpty())
        return;
    const int k = int(index) < d->rows.size() ? int(index) : d->rows.size() - 1;
    auto* row = new DashWidget(d->rows[k]->dash(), unsigned(k), d->stroke.dashesAreRelative(), d->dashPanel);
    connect(row, &DashWidget::dashUpdated, this, &StrokeEditor::dashUpdated);
    connect(row, &DashWidget::addDash, this, &StrokeEditor::addDash);
    connect(row, &DashWidget::removeDash, this, &StrokeEditor::removeDash);
    row->setEnabled(d->rows[k]->isEnabled());
    d->rows.insert(k, row);
    // Below the dash offset row, directly above row k.
    d->dashLayout->insertWidget(k + 1, row);
    // Numbers first, then the report: owners that react to strokeChanged find the rows already
    // consistent.
    d->renumberRows();
    dashUpdated(unsigned(k), row->dash());
    d->updateRowButtons(d->rows.size());
    emit resized();
}

// The last remaining row is kept, so addDash still has one to copy from.
void StrokeEditor::removeDash(uint index)
{
    if (d->rows.size() <= 1 || int(index) >= d->rows.size())
        return;
    // Deleting the widget also takes it out of the dash layout, so the layout needs no call of its
    // own.
    delete d->rows.takeAt(int(index));
    d->renumberRows();
    // The row is gone already, so the empty dash only fills the parameter list.
    dashUpdated(index, Stroke::Dash());
    d->updateRowButtons(d->rows.size());
    emit resized();
}

// exec runs its own event loop until the menu closes, so menuOpened and menuClosed frame the whole
// time it is up and a toggle falls between them. The menu can live on the stack for the same
// reason.
void StrokeEditor::openMenu()
{
    QMenu menu(this);
    QAction* advanced = menu.addAction(QStringLiteral("Show Advanced Options"));
    advanced->setCheckable(true);
    advanced->setChecked(d->advancedVisible);
    connect(advanced, &QAction::triggered, this, &StrokeEditor::toggleAdvancedVisibility);
    emit menuOpened();
    // The menu's corner is placed at the upper right corner of the button.
    menu.exec(d->settingsButton->mapToGlobal(QPoint(d->settingsButton->width(), 0)));
    emit menuClosed();
}

void StrokeEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(QBrush(QColor(90, 90, 90)), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The 4 pixel pen is centred on the outline, so the rectangle is inset by 2. At a width of 100
    // the edges lie at 2 and 98, and the strokes cover 0 to 4 and 96 to 100, exactly inside the
    // widget.
    painter.drawRect(QRect(QPoint(2, 2), QPoint(width() - 3, height() - 3)));
}

} // namespace krel
