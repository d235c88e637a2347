#pragma once
// A narrow side caption: its text turned to read from bottom to top on a
// grey band.

#include <QString>
#include <QWidget>

namespace krel {

class VerticalTextWidget : public QWidget
{
public:
    explicit VerticalTextWidget(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override { return QSize(30, 40); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace krel
