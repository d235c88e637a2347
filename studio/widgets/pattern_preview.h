#pragma once
// Shows one pattern filling the whole widget.
//
// Threading: GUI thread only.

#include "kernel/paint/pattern.h"

#include <QWidget>

namespace krel {

class PatternPreview : public QWidget
{
    Q_OBJECT
public:
    explicit PatternPreview(QWidget* parent = nullptr);
    ~PatternPreview() override;

    const Pattern& pattern() const { return m_pattern; }
    void setPattern(const Pattern& pattern);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Pattern m_pattern;
};

} // namespace krel
