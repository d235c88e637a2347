/*
 * Builds a small form for a text parameter: a limit switch, a maximum length and the text. The
 * form is thrown away and built anew from the parameter's state whenever the limit is switched or
 * edited, so the member pointers to its controls change with each relayout. Changes to the limit
 * go straight to the parameter, while the text goes through a model.
 */
#include "studio/parameter_views/text_parameter_editor.h"

#include "studio/core/core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/string_parameter.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/krel_spin_box.h"

#include <QFormLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace krel {

namespace {

// The largest int stands for no limit. The switch counts as on for any other length.
constexpr int unlimitedLength = std::numeric_limits<int>::max();

} // namespace

TextParameterEditor::TextParameterEditor(AbstractParameterModel* model, StringParameter* parameter)
    : BaseParameterEditor(model, parameter), m_parameter(parameter)
{
    m_holder = new QWidget();
    // Only the content of this inner widget is rebuilt; the outer holder and its stretch stay for
    // the life of the editor.
    m_formHolder = new QWidget();
    auto* outer = new QVBoxLayout(m_holder);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_formHolder);
    outer->addStretch();
    addWidget(m_holder);
    relayout();
}

TextParameterEditor::~TextParameterEditor() = default;

void TextParameterEditor::relayout()
{
    QDrawingUtils::clearWidget(m_formHolder);
    // QWidget does not accept a new layout while it has one, so the old one must be gone before
    // setLayout below.
    delete m_formHolder->layout();
    const int maxLength = m_parameter ? m_parameter->maxLength() : unlimitedLength;

    m_form = new QFormLayout();
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setVerticalSpacing(2);
    m_form->setHorizontalSpacing(4);

    m_limitButton = new QPushButton(createIcon("krel.core.parameter.bool", QSize(24, 24)), QString());
    m_limitButton->setProperty("styleClass", QStringLiteral("parameterField"));
    m_limitButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_limitButton->setMinimumWidth(50);
    m_limitButton->setCheckable(true);
    // Set before the connection: a toggled signal from here would run toggleLimit, which would
    // replace the existing limit with 20 and schedule another rebuild.
    m_limitButton->setChecked(maxLength != unlimitedLength);
    connect(m_limitButton, &QPushButton::toggled, this, &TextParameterEditor::toggleLimit);

    m_maxLength = new KrelSpinBox();
    m_maxLength->setMinimum(1);
    m_maxLength->setMaximum(unlimitedLength);
    m_maxLength->setValue(maxLength);
    m_maxLength->setProperty("styleClass", QStringLiteral("parameterField"));
    m_maxLength->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    connect(m_maxLength, &QAbstractSpinBox::editingFinished, this, &TextParameterEditor::setLimit);

    m_text = new KrelLineEdit();
    m_text->setMaxLength(maxLength);
    m_text->setText(m_parameter ? m_parameter->value().toString() : QString());
    m_text->setProperty("styleClass", QStringLiteral("parameterField"));
    m_text->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    connect(m_text, &QLineEdit::editingFinished, this, &TextParameterEditor::setValue);

    m_form->addRow(QStringLiteral("Limit Length"), m_limitButton);
    // Without a limit the field is still created, so that m_maxLength stays valid, but it gets no
    // row.
    if (m_limitButton->isChecked())
        m_form->addRow(QStringLiteral("Max Length"), m_maxLength);
    else
        m_maxLength->hide();
    m_form->addRow(QStringLiteral("Value"), m_text);
    m_formHolder->setLayout(m_form);
    // A field left out of the form still belongs to the holder, which
    // deletes it with the next rebuild.
    if (!m_maxLength->parent())
        m_maxLength->setParent(m_formHolder);
}

void TextParameterEditor::toggleLimit(bool value)
{
    if (!m_parameter)
        return;
    // Switching the limit on starts it at 20, whatever it was before; switching it off restores
    // the unlimited value.
    m_parameter->setMaxLength(value ? 20 : unlimitedLength);
    // With the editor as context, Qt drops the call if the editor is destroyed within the 100 ms.
    QTimer::singleShot(100, Qt::PreciseTimer, this, [this] { relayout(); });
}

void TextParameterEditor::setLimit()
{
    if (!m_parameter)
        return;
    m_parameter->setMaxLength(m_maxLength->value());
    // Taken from the parameter and not from the spin box, so the text field follows the limit that
    // is really in force.
    m_text->setMaxLength(m_parameter->maxLength());
    QTimer::singleShot(100, Qt::PreciseTimer, this, [this] { relayout(); });
}

void TextParameterEditor::setValue()
{
    if (!m_parameter)
        return;
    // The editor's own model is the fallback for a parameter that has none. With neither, the text
    // is not written.
    AbstractParameterModel* target = m_parameter->model() ? m_parameter->model() : model();
    if (target)
        target->setParameterValue(m_parameter->id(), m_text->text());
}

} // namespace krel
