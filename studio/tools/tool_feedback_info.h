#pragma once
// The small floating window that follows the mouse pointer and shows the
// label and value rows of a tool's feedback. It is frameless and lets every
// click through; the GUI manager keeps one and `CreateToolFeedback` fills
// it.
//
// Threading: GUI thread only.

#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QFormLayout;

namespace krel {

class ToolFeedbackInfo : public QWidget
{
    Q_OBJECT
public:
    // Where the window sits from the pointer.
    static constexpr int OffsetX = 40;
    static constexpr int OffsetY = 20;

    explicit ToolFeedbackInfo(QWidget* parent = nullptr);
    ~ToolFeedbackInfo() override;

    QSize sizeHint() const override;
    // Lists of unequal length change nothing; the same number of rows
    // reuses the labels.
    void setText(const QStringList& labels, const QStringList& values);
    void setText(const QString& label, const QString& value);
    void setText(const QString& text);

    // The rows shown.
    QStringList titles() const;
    QStringList texts() const;
    QFormLayout* formLayout() const { return m_layout; }

public slots:
    void timerFired();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    QFormLayout* m_layout;
    QSize m_size = QSize(-1, -1);
};

} // namespace krel
