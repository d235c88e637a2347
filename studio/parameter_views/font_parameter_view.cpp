/*
 * Shows a font description string as a family box, a style box and two toggle buttons, and turns
 * edits of them into a new description. The string is the only lasting state: valueDidUpdate
 * parses it and fills the widgets with their signals blocked, while each slot parses the stored
 * string again, changes what was edited and passes the font to storeFont. Style lookups go through
 * drawnFamily first, because the font database may not list the stored family name.
 */
#include "studio/parameter_views/font_parameter_view.h"

#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/string_parameter.h"

#include <QBoxLayout>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>

namespace krel {

// The widget pointers do not own: once a layout is set, the widgets are children of the view and
// go with it, so destroying Impl leaves them alone.
struct FontParameterView::Impl
{
    QFontDatabase database;
    QFontComboBox* family = nullptr;
    QPushButton* bold = nullptr;
    QPushButton* italic = nullptr;
    QComboBox* style = nullptr;
    StringParameter* parameter = nullptr;
};

// A description QFont does not take leaves the default font. An empty one,
// the text nodes' own default, is not handed to QFont, which would warn.
static QFont fontFromDescription(const QString& description)
{
    QFont font;
    if (description.isEmpty() || !font.fromString(description))
        return QFont();
    return font;
}

// The family the font is drawn with. A stored family may be a name the
// database does not list (the default font's alias, a font that is not
// installed here), which has no styles of its own.
static QString drawnFamily(const QFontDatabase& database, const QFont& font)
{
    const QString family = font.family();
    if (!database.styles(family).isEmpty())
        return family;
    // QFontInfo describes the font matched to the request, not the request itself, so a name
    // without styles is exchanged for the family used in its place.
    return QFontInfo(font).family();
}

// The button has no parent yet; setLayout in the constructor hands it to the view. It is
// checkable, so its toggled signal carries the new state to boldToggled or italicToggled.
static QPushButton* makeAccentButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setMinimumSize(30, 24);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    button->setProperty("styleClass", QStringLiteral("checkAccent"));
    button->setStyleSheet(QStringLiteral("text-align:center;"));
    button->setCheckable(true);
    return button;
}

static QHBoxLayout* makeFontRow()
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

FontParameterView::FontParameterView(AbstractParameterModel* model, StringParameter* parameter, int flags,
                                     QWidget* parent)
    : ParameterView(model, parameter, flags, parent), d(std::make_unique<Impl>())
{
    d->parameter = parameter;
    const QFont font = fontFromDescription(parameter ? parameter->value().toString() : QString());

    d->family = new QFontComboBox(nullptr);
    d->family->setProperty("styleClass", QStringLiteral("parameterField"));
    d->family->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    d->family->setMinimumWidth(50);
    // A QFontComboBox starts out editable and so has a line edit; setEditable(false) below removes
    // it again.
    if (QLineEdit* edit = d->family->lineEdit())
        edit->setReadOnly(true);
    d->family->setCurrentFont(font);
    d->family->setEditable(false);

    d->style = new QComboBox(nullptr);
    d->style->setProperty("styleClass", QStringLiteral("parameterField"));
    d->style->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    d->bold = makeAccentButton(QStringLiteral("B"));
    d->italic = makeAccentButton(QStringLiteral("I"));

    // Bit 2 of flags selects a single row: flags 3 passes the test, flags 1 or 4 does not and
    // stacks the family above the style and the buttons.
    if (flags & 2) {
        QHBoxLayout* row = makeFontRow();
        row->addWidget(d->family);
        row->addWidget(d->style);
        row->addWidget(d->bold);
        row->addWidget(d->italic);
        setLayout(row);
    } else {
        auto* column = new QVBoxLayout();
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        QHBoxLayout* first = makeFontRow();
        first->addWidget(d->family);
        QHBoxLayout* second = makeFontRow();
        second->addWidget(d->style);
        second->addWidget(d->bold);
        second->addWidget(d->italic);
        column->addLayout(first);
        column->addLayout(second);
        d->family->setMinimumHeight(28);
        d->style->setMinimumHeight(28);
        setLayout(column);
    }

    // The widgets take the stored value before the connections below exist, so the first fill
    // cannot come back as an edit.
    valueDidUpdate(value());
    metadataDidUpdate();

    connect(d->family, &QFontComboBox::currentFontChanged, this, &FontParameterView::fontSet);
    connect(d->style, &QComboBox::currentTextChanged, this, &FontParameterView::styleSet);
    connect(d->bold, &QPushButton::toggled, this, &FontParameterView::boldToggled);
    connect(d->italic, &QPushButton::toggled, this, &FontParameterView::italicToggled);
}

// Defaulted here and not in the header, because unique_ptr needs the complete Impl to delete it.
FontParameterView::~FontParameterView() = default;

QFontComboBox* FontParameterView::familyBox() const
{
    return d->family;
}

QComboBox* FontParameterView::styleBox() const
{
    return d->style;
}

QPushButton* FontParameterView::boldButton() const
{
    return d->bold;
}

QPushButton* FontParameterView::italicButton() const
{
    return d->italic;
}

void FontParameterView::valueDidUpdate(const QVariant& value)
{
    // Clearing and filling the style box and setChecked emit the signals the slots listen to.
    // Unblocked, clear() alone would reach styleSet with an empty name and store a font nobody
    // chose. The blockers restore the earlier state when the method ends.
    const QSignalBlocker familyBlocker(d->family);
    const QSignalBlocker styleBlocker(d->style);
    const QSignalBlocker boldBlocker(d->bold);
    const QSignalBlocker italicBlocker(d->italic);

    const QFont font = fontFromDescription(value.toString());
    d->family->setFont(font);
    const QStringList styles = d->database.styles(drawnFamily(d->database, font));
    d->style->clear();
    d->style->addItems(styles);
    // A description without a style name is drawn in the family's style
    // nearest its weight and slant: that one is current.
    const QString name = font.styleName().isEmpty() ? d->database.styleString(QFontInfo(font)) : font.styleName();
    // indexOf gives -1 for a name that is not listed, and the first entry is shown instead: with
    // Regular, Bold and Italic, the name Bold gives 1 and Black gives -1, so index 0.
    const int at = styles.indexOf(name);
    d->style->setCurrentIndex(at >= 0 ? at : 0);
    d->italic->setChecked(font.style() != QFont::StyleNormal);
    // The comparison is strict: Medium leaves the button up, DemiBold and heavier press it.
    d->bold->setChecked(font.weight() > QFont::Medium);
}

void FontParameterView::metadataDidUpdate()
{
    const QSignalBlocker blocker(d->family);
    d->family->setEnabled(!isReadOnly() && !isLocked());
}

// Reads the model's value and not the widgets, so properties that no widget shows, such as the
// size, survive an edit.
QFont FontParameterView::storedFont() const
{
    return fontFromDescription(value().toString());
}

void FontParameterView::storeFont(const QFont& font)
{
    commitEdit(QVariant(font.toString()));
}

void FontParameterView::fontSet(const QFont& chosen)
{
    QFont font = storedFont();
    font.setFamily(chosen.family());
    storeFont(font);
}

// Stores the weight and slant of the named style beside its name, since valueDidUpdate sets the
// bold and italic buttons from those two and not from the name.
void FontParameterView::styleSet(const QString& style)
{
    QFont font = storedFont();
    const QString family = drawnFamily(d->database, font);
    // A style the family does not list has no weight (-1): keep the stored
    // one rather than hand QFont a value outside its range.
    const int weight = d->database.weight(family, style);
    if (weight >= 0)
        font.setWeight(weight);
    font.setStyle(d->database.italic(family, style) ? QFont::StyleItalic : QFont::StyleNormal);
    font.setStyleName(style);
    storeFont(font);
}

// Knows two weights only: a stored Light becomes Bold when switched on, and Normal, not Light,
// when switched off again.
void FontParameterView::boldToggled(bool on)
{
    QFont font = storedFont();
    font.setWeight(on ? QFont::Bold : QFont::Normal);
    storeFont(font);
}

// An oblique font also shows as checked; switching it off and on again leaves it italic, not
// oblique.
void FontParameterView::italicToggled(bool on)
{
    QFont font = storedFont();
    font.setStyle(on ? QFont::StyleItalic : QFont::StyleNormal);
    storeFont(font);
}

} // namespace krel
