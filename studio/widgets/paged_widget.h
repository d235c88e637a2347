#pragma once
// A two-column page switcher: a scrollable column of page buttons on the
// left and one content widget on the right. Selecting a page highlights
// its button and calls the two hooks, through which a derived class swaps
// the content.

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace krel {

class PageButton : public QWidget
{
    Q_OBJECT
public:
    explicit PageButton(const QString& title);

    QSize sizeHint() const override;

    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }
    bool isSelected() const { return m_selected; }
    // Selected buttons take the viewport background colour.
    void setSelected(bool selected);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);
    QString title() const;

public slots:
    void pageToggled();

signals:
    void selectPage(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QColor m_background = Qt::transparent;
    int m_index = 0;
    bool m_selected = false;
};

class PagedWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PagedWidget(QWidget* parent = nullptr);
    ~PagedWidget() override;

    int addPage(const QString& title);
    void insertPage(int index, const QString& title);
    // Deletes the page's button, renumbers the buttons after it, lowers the
    // container's minimum height, and moves the current page with the
    // buttons (clearing it when the current page itself goes), so that a
    // button always reports the position it stands at.
    void removePage(int index);
    int currentPage() const;
    int pageCount() const;
    PageButton* pageButton(int index) const;
    QWidget* buttonContainer() const;

    QWidget* contentWidget() const;
    void setContentWidget(QWidget* widget);

public slots:
    // Indices outside the pages are ignored.
    void selectPage(int index);

protected:
    virtual void pageDidSelect(int index);
    virtual void pageWillDeselect(int index);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
