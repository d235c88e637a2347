#pragma once
// A layout that places its items left to right at their preferred sizes and
// starts a new row when the next item would pass the right edge, like words
// in a paragraph; its height therefore follows its width.
//
// Threading: GUI thread only.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QStyle>

namespace krel {

class FlowLayout : public QLayout
{
public:
    // A negative spacing asks the parent (widget style or layout) for one.
    FlowLayout(QWidget* parent, int margin = -1, int horizontalSpacing = -1, int verticalSpacing = -1);
    explicit FlowLayout(int margin = -1, int horizontalSpacing = -1, int verticalSpacing = -1);
    // Deletes every item (not the widgets they stand for).
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    int horizontalSpacing() const;
    int verticalSpacing() const;

private:
    // Places the items in the rectangle (only measures when `testOnly`) and
    // returns the height they need.
    int doLayout(const QRect& rect, bool testOnly) const;
    int smartSpacing(QStyle::PixelMetric metric) const;

    QList<QLayoutItem*> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

} // namespace krel
