#pragma once
// The panel rows in which tools show what they are doing (title, text).

#include <QStringList>
#include <QWidget>

class QGridLayout;

namespace krel {

class ToolFeedbackInfo : public QWidget
{
    Q_OBJECT
public:
    explicit ToolFeedbackInfo(QWidget* parent = nullptr);

    void setText(const QStringList& titles, const QStringList& texts);
    void setText(const QString& title, const QString& text);
    void setText(const QString& text);
    void clear();

    QStringList titles() const { return m_titles; }
    QStringList texts() const { return m_texts; }

private:
    void rebuild();

    QGridLayout* m_layout;
    QStringList m_titles;
    QStringList m_texts;
};

} // namespace krel
