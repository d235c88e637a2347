/*
 * Keeps the feedback rows as pairs of QLabels in a form layout and moves the window after the
 * pointer every 30 ms. The shorter setText overloads pass through the list version, which
 * refreshes or rebuilds the labels and then sizes the window from the text. The labels are the
 * sole store of the rows: titles() and texts() read them back from the layout.
 */
#include "studio/tools/tool_feedback_info.h"

#include "studio/core/core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/core/settings.h"

#include <QCursor>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace krel {

ToolFeedbackInfo::ToolFeedbackInfo(QWidget* parent) : QWidget(parent), m_layout(new QFormLayout(this))
{
    connect(&m_timer, &QTimer::timeout, this, &ToolFeedbackInfo::timerFired);
    m_timer.start(30);
    m_layout->setContentsMargins(5, 5, 5, 5);
    m_layout->setFormAlignment(Qt::AlignLeft);
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::ToolTip);
    setWindowFlag(Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TranslucentBackground);
    move(QCursor::pos() + QPoint(OffsetX, OffsetY));
    // Set before the style sheet, so that selectors on styleClass match when the sheet is applied.
    setProperty("styleClass", QStringLiteral("toolFeedback"));
    if (Settings* settings = core::settings())
        setStyleSheet(settings->globalStylesheet());
}

ToolFeedbackInfo::~ToolFeedbackInfo() = default;

QSize ToolFeedbackInfo::sizeHint() const { return m_size; }

void ToolFeedbackInfo::setText(const QStringList& labels, const QStringList& values)
{
    if (labels.size() != values.size())
        return;
    // The branch that makes new labels is reached only if rowCount() reads 0 after this call, so
    // the clearing must remove the rows and not just their widgets.
    if (m_layout->rowCount() != labels.size())
        QDrawingUtils::clearFormLayout(m_layout);
    if (m_layout->rowCount() > 0) {
        for (int i = 0; i < labels.size(); ++i) {
            // itemAt() gives null for an empty cell and the cast gives null for a widget that is
            // not a QLabel; such cells are passed over.
            if (auto* label = qobject_cast<QLabel*>(m_layout->itemAt(i, QFormLayout::LabelRole)
                                                        ? m_layout->itemAt(i, QFormLayout::LabelRole)->widget()
                                                        : nullptr))
                label->setText(labels[i]);
            if (auto* field = qobject_cast<QLabel*>(m_layout->itemAt(i, QFormLayout::FieldRole)
                                                        ? m_layout->itemAt(i, QFormLayout::FieldRole)->widget()
                                                        : nullptr))
                field->setText(values[i]);
        }
    } else {
        for (int i = 0; i < labels.size(); ++i) {
            auto* label = new QLabel(labels[i], this);
            label->setProperty("styleClass", QStringLiteral("feedback-label"));
            auto* field = new QLabel(values[i], this);
            field->setProperty("styleClass", QStringLiteral("feedback-field"));
            m_layout->addRow(label, field);
        }
    }
    // Text is measured in the application's default font.
    const QFontMetrics metrics{QFont()};
    int widestLabel = 0;
    int widestValue = 0;
    for (const QString& text : labels)
        widestLabel = std::max(widestLabel, metrics.horizontalAdvance(text));
    for (const QString& text : values)
        widestValue = std::max(widestValue, metrics.horizontalAdvance(text));
    // With a widest label of 40 and a widest value of 60 the width is 40 + 60 + 10 = 110; two rows
    // at a font height of 16 give (16 + 4) * 2 + 4 = 44. Empty lists give a width of 10.
    const int width = labels.isEmpty() ? 10 : widestLabel + widestValue + 10;
    const int height = (metrics.height() + 4) * m_layout->rowCount() + 4;
    m_size = QSize(width, height);
    resize(m_size);
}

void ToolFeedbackInfo::setText(const QString& label, const QString& value)
{
    setText(QStringList{label}, QStringList{value});
}

// The text goes into the value column beside an empty label, so titles() then returns one empty
// string.
void ToolFeedbackInfo::setText(const QString& text) { setText(QStringList{QString()}, QStringList{text}); }

namespace {

QStringList feedbackColumn(QFormLayout* layout, QFormLayout::ItemRole role)
{
    QStringList column;
    for (int i = 0; i < layout->rowCount(); ++i) {
        QLayoutItem* item = layout->itemAt(i, role);
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        // A cell without a label adds an empty string, which keeps index i on the same row in both
        // columns.
        column << (label ? label->text() : QString());
    }
    return column;
}

} // namespace

QStringList ToolFeedbackInfo::titles() const { return feedbackColumn(m_layout, QFormLayout::LabelRole); }
QStringList ToolFeedbackInfo::texts() const { return feedbackColumn(m_layout, QFormLayout::FieldRole); }

void ToolFeedbackInfo::timerFired() { move(QCursor::pos() + QPoint(OffsetX, OffsetY)); }

void ToolFeedbackInfo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Black at alpha 80 of 255 leaves what lies beneath visible; the child labels are painted over
    // it.
    painter.setBrush(QColor(0, 0, 0, 80));
    painter.drawRoundedRect(rect(), 10, 10, Qt::AbsoluteSize);
}

} // namespace krel
