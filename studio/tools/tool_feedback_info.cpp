#include "studio/tools/tool_feedback_info.h"

#include <QGridLayout>
#include <QLabel>

namespace krel {

ToolFeedbackInfo::ToolFeedbackInfo(QWidget* parent) : QWidget(parent), m_layout(new QGridLayout(this)) {}

void ToolFeedbackInfo::setText(const QStringList& titles, const QStringList& texts)
{
    if (titles.size() != texts.size())
        return;
    m_titles = titles;
    m_texts = texts;
    rebuild();
}

void ToolFeedbackInfo::setText(const QString& title, const QString& text)
{
    setText(QStringList{title}, QStringList{text});
}

void ToolFeedbackInfo::setText(const QString& text)
{
    setText(QString(), text);
}

void ToolFeedbackInfo::clear()
{
    m_titles.clear();
    m_texts.clear();
    rebuild();
}

void ToolFeedbackInfo::rebuild()
{
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int row = 0; row < m_titles.size(); ++row) {
        auto* title = new QLabel(m_titles[row], this);
        title->setProperty("styleClass", QStringLiteral("feedbackLabel"));
        auto* text = new QLabel(m_texts[row], this);
        text->setProperty("styleClass", QStringLiteral("feedbackField"));
        m_layout->addWidget(title, row, 0);
        m_layout->addWidget(text, row, 1);
    }
}

} // namespace krel
