/*
 * Shows a column of title buttons beside one content widget and keeps track of the current page. A
 * press on a button emits its stored index, which selectPage turns into a highlight change and
 * calls to the two hooks. The button list, the order in the layout and the index stored in each
 * button have to agree, so adding, inserting and removing touch all three. A current page of -1
 * means that none is selected.
 */
#include "studio/widgets/paged_widget.h"

#include "studio/core/core.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVector>

namespace krel {

PageButton::PageButton(const QString& title) : QWidget(nullptr)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    m_label = new QLabel(title, this);
    // The container's style sheet matches every widget inside it, this label included. The label's
    // own sheet overrides it, so that the colour filled in paintEvent shows behind the text.
    m_label->setStyleSheet(QStringLiteral("background-color: transparent; color: white;"));
    layout->addWidget(m_label);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

QSize PageButton::sizeHint() const
{
    return QSize(50, 30);
}

QString PageButton::title() const
{
    return m_label->text();
}

void PageButton::setSelected(bool selected)
{
    // Either branch replaces a colour given through setBackgroundColor. The setting is read at
    // this moment, so a later change to it shows only when the button is selected again.
    m_selected = selected;
    if (selected)
        m_background = applicationSetting(QByteArrayLiteral("krel.settings.ui.color.viewport.bg")).value<QColor>();
    else
        m_background = Qt::transparent;
    update();
}

void PageButton::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void PageButton::pageToggled()
{
    emit selectPage(m_index);
}

void PageButton::mousePressEvent(QMouseEvent* event)
{
    Q_UNUSED(event)
    emit selectPage(m_index);
}

void PageButton::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_background);
}

struct PagedWidget::Impl
{
    QScrollArea* scrollArea = nullptr;
    QVBoxLayout* buttonLayout = nullptr;
    QVector<PageButton*> buttons;
    QHBoxLayout* mainLayout = nullptr;
    QWidget* content = nullptr;
    QWidget* container = nullptr;
    int current = -1;
};

PagedWidget::PagedWidget(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    d->mainLayout = new QHBoxLayout;
    d->mainLayout->setContentsMargins(0, 0, 0, 0);
    d->mainLayout->setSpacing(0);

    d->scrollArea = new QScrollArea;
    d->scrollArea->setWidgetResizable(true);
    d->scrollArea->setMinimumHeight(100);
    d->scrollArea->setMaximumWidth(200);
    d->scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    d->scrollArea->setFrameShape(QFrame::NoFrame);

    d->container = new QWidget;
    d->container->setMinimumHeight(100);
    d->container->setStyleSheet(QStringLiteral("QWidget{background-color: rgba(155,155,155,255);}"));
    d->buttonLayout = new QVBoxLayout(d->container);
    d->buttonLayout->setContentsMargins(0, 0, 0, 0);
    d->buttonLayout->setSpacing(0);
    auto* filler = new QWidget;
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    d->buttonLayout->addWidget(filler);
    d->scrollArea->setWidget(d->container);

    d->content = new QWidget;
    d->mainLayout->addWidget(d->scrollArea);
    d->mainLayout->addWidget(d->content);
    setLayout(d->mainLayout);
}

PagedWidget::~PagedWidget() = default;

int PagedWidget::addPage(const QString& title)
{
    auto* button = new PageButton(title);
    const int index = d->buttons.size();
    button->setIndex(index);
    // The layout holds one button per page and then the filler, so inserting at the page count
    // puts the button last but above the filler, which takes the spare height.
    d->buttonLayout->insertWidget(index, button);
    d->buttons.append(button);
    connect(button, &PageButton::selectPage, this, &PagedWidget::selectPage);
    d->container->setMinimumHeight(30 * d->buttons.size());
    return index;
}

void PagedWidget::insertPage(int index, const QString& title)
{
    // Out-of-range positions are clamped: with four pages, -3 becomes 0 and 9 becomes 4, which
    // appends.
    index = qBound(0, index, d->buttons.size());
    auto* button = new PageButton(title);
    button->setIndex(index);
    d->buttons.insert(index, button);
    connect(button, &PageButton::selectPage, this, &PagedWidget::selectPage);
    d->buttonLayout->insertWidget(index, button);
    for (int i = index + 1; i < d->buttons.size(); ++i)
        d->buttons[i]->setIndex(i);
}

void PagedWidget::removePage(int index)
{
    if (index < 0 || index >= d->buttons.size())
        return;
    PageButton* button = d->buttons.takeAt(index);
    d->buttonLayout->removeWidget(button);
    delete button;
    for (int i = index; i < d->buttons.size(); ++i)
        d->buttons[i]->setIndex(i);
    d->container->setMinimumHeight(d->buttons.isEmpty() ? 100 : 30 * d->buttons.size());
    // With page 3 current, removing page 1 makes the current page 2, while removing page 3 leaves
    // -1. Neither hook runs for a removed page.
    if (d->current == index)
        d->current = -1;
    else if (d->current > index)
        --d->current;
}

int PagedWidget::currentPage() const
{
    return d->current;
}

int PagedWidget::pageCount() const
{
    return d->buttons.size();
}

PageButton* PagedWidget::pageButton(int index) const
{
    return index >= 0 && index < d->buttons.size() ? d->buttons[index] : nullptr;
}

QWidget* PagedWidget::buttonContainer() const
{
    return d->container;
}

QWidget* PagedWidget::contentWidget() const
{
    return d->content;
}

void PagedWidget::setContentWidget(QWidget* widget)
{
    // Without this return, passing the present content again would delete the very widget being
    // set.
    if (widget == d->content)
        return;
    if (d->content) {
        // replaceWidget hands back the old layout item and leaves the old widget alive, so both
        // are deleted here. Pointers obtained earlier from contentWidget are invalid afterwards.
        QLayoutItem* item = d->mainLayout->replaceWidget(d->content, widget, Qt::FindChildrenRecursively);
        delete item;
        delete d->content;
    } else {
        d->mainLayout->addWidget(widget);
    }
    d->content = widget;
}

void PagedWidget::selectPage(int index)
{
    if (index == d->current || index < 0 || index >= d->buttons.size())
        return;
    if (d->current >= 0) {
        const int old = d->current;
        d->buttons[old]->setSelected(false);
        // This hook runs while currentPage still gives the old page; pageDidSelect runs once it
        // gives the new one. Overrides can rely on that order.
        pageWillDeselect(old);
    }
    d->current = index;
    d->buttons[index]->setSelected(true);
    pageDidSelect(index);
}

void PagedWidget::pageDidSelect(int index)
{
    Q_UNUSED(index)
}

void PagedWidget::pageWillDeselect(int index)
{
    Q_UNUSED(index)
}

} // namespace krel
