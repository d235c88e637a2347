/*
 * Shows and hides a grid of parameter rows under a clickable title bar, making the row widgets on
 * expansion and deleting them on collapse. A click on the bar or its arrow ends in the title's
 * setIsOpen, whose toggled signal drives toggleExpansion; expandGroup and contractGroup work the
 * other way and set the title with its signals blocked. The title's open flag and the group's
 * expanded flag are separate copies of one state and have to change together. The parameter list
 * outlives the rows, so populate can rebuild them in order of adding.
 */
#include "studio/parameter_views/parameter_view_group.h"

#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/keyframe_button.h"
#include "studio/parameter_views/parameter_connection_button.h"
#include "studio/parameter_views/parameter_menu_button.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameter_views/parameter_view_label.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/widgets/arrow_widget.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace krel {

struct ParameterViewGroupTitle::Impl {
    QHBoxLayout* layout = nullptr;
    QLabel* label = nullptr;
    ArrowWidget* arrow = nullptr;
    // Starts closed like the arrow and like the group's own expanded flag; setIsOpen is the one
    // place that changes it.
    bool open = false;
};

ParameterViewGroupTitle::ParameterViewGroupTitle(const QString& text, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->layout->setSpacing(8);
    d->label = new QLabel(text, this);
    d->label->setAlignment(Qt::AlignLeft);
    d->label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    d->label->setProperty("styleClass", QStringLiteral("group-label"));
    d->label->setCursor(Qt::PointingHandCursor);
    d->arrow = new ArrowWidget();
    d->arrow->setParent(this);
    d->arrow->setIsOpen(false);
    d->arrow->setMaximumWidth(16);
    d->layout->addWidget(d->arrow);
    d->layout->addWidget(d->label);
    // The stretch sits after the label, so widgets appended later by addTitlebarWidget land at the
    // right end.
    d->layout->addStretch();
    connect(d->arrow, &ArrowWidget::toggled, this, &ParameterViewGroupTitle::arrowToggled);
}

ParameterViewGroupTitle::~ParameterViewGroupTitle() = default;

void ParameterViewGroupTitle::addTitlebarWidget(QWidget* widget)
{
    if (widget)
        d->layout->addWidget(widget);
}

QString ParameterViewGroupTitle::text() const
{
    return d->label->text();
}

bool ParameterViewGroupTitle::isOpen() const
{
    return d->open;
}

ArrowWidget* ParameterViewGroupTitle::arrow() const
{
    return d->arrow;
}

// A repeated state returns early and emits nothing. Otherwise the arrow and the flag are both
// updated before any signal goes out, so a slot that calls isOpen() already sees the new state.
void ParameterViewGroupTitle::setIsOpen(bool open, bool animated)
{
    if (open == d->open)
        return;
    // The arrow's toggled signal leads back here through arrowToggled. Blocking it keeps one
    // change from being handled twice, since the open flag still holds the old value at this
    // point.
    const bool blocked = d->arrow->blockSignals(true);
    if (animated)
        d->arrow->setIsOpenAnimated(open);
    else
        d->arrow->setIsOpen(open);
    d->arrow->blockSignals(blocked);
    d->open = open;
    if (open)
        emit opened();
    else
        emit closed();
    emit toggled(open);
}

void ParameterViewGroupTitle::arrowToggled(bool open)
{
    setIsOpen(open, true);
}

void ParameterViewGroupTitle::mousePressEvent(QMouseEvent* event)
{
    // A press while the middle button is down is left to QWidget, which lets it travel on to the
    // parent; a press with other buttons toggles the group.
    if (event->buttons() & Qt::MiddleButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setIsOpen(!d->open, true);
}

struct ParameterViewGroup::Impl {
    ParameterViewGroupTitle* title = nullptr;
    QGridLayout* bodyLayout = nullptr;
    QGridLayout* mainLayout = nullptr;
    // body and bodyLayout are set together in makeBody and cleared together when the rows are
    // deleted, so one being null means the other is too.
    QWidget* body = nullptr;
    AbstractParameterModel* model = nullptr;
    // Borrowed pointers: they are dereferenced at each rebuild and in parameterIds, so a parameter
    // has to live as long as it is listed here. Duplicates are kept and each gets its own row.
    QVector<Parameter*> parameters;
    bool expanded = false;
    bool defaultExpanded = true;
    int nextRow = 0;
    QColor fill;
    QColor outline;
    NodeCache* cache = nullptr;
    ParameterViewGroup* group = nullptr;
};

ParameterViewGroup::ParameterViewGroup(AbstractParameterModel* model, const QString& title, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    d->group = this;
    d->model = model;
    d->title = new ParameterViewGroupTitle(title, this);
    const QVariant background = applicationSetting("krel.settings.ui.color.window_background", QVariant());
    d->fill = background.canConvert<QColor>() ? background.value<QColor>() : QColor();
    // Border and fill start with the same colour, so no border stands out until setBackgroundColor
    // is called.
    d->outline = d->fill;
    d->mainLayout = new QGridLayout();
    d->mainLayout->setContentsMargins(2, 2, 2, 2);
    d->mainLayout->setSpacing(4);
    d->mainLayout->addWidget(d->title, 0, 0, 1, 2);
    setLayout(d->mainLayout);
    setProperty("styleClass", QStringLiteral("parameterGroup"));
    connect(d->title, &ParameterViewGroupTitle::toggled, this, &ParameterViewGroup::toggleExpansion);
    // Null when the model is not a NodeCache; buildRow then treats the parameter's ports as
    // unconnected.
    d->cache = dynamic_cast<NodeCache*>(model);
}

ParameterViewGroup::~ParameterViewGroup() = default;

void ParameterViewGroup::addParameter(Parameter* parameter)
{
    if (!parameter) {
        qCWarning(lcParameterViews) << "Parameter does not exist.";
        return;
    }
    d->parameters.append(parameter);
    // While collapsed the parameter is only remembered; the next expansion makes its row through
    // populate.
    if (!d->expanded)
        return;
    if (!d->body) {
        makeBody();
        d->bodyLayout->setColumnStretch(1, 1);
    }
    buildRow(parameter);
}

void ParameterViewGroup::addParameter(const unsigned int& id)
{
    addParameter(d->model ? d->model->parameter(id) : nullptr);
}

AbstractParameterModel* ParameterViewGroup::model() const
{
    return d->model;
}

bool ParameterViewGroup::isExpanded() const
{
    return d->expanded;
}

bool ParameterViewGroup::isDefaultExpanded() const
{
    return d->defaultExpanded;
}

void ParameterViewGroup::setIsDefaultExpanded(bool expanded)
{
    d->defaultExpanded = expanded;
}

// Despite the name, this changes the border alone. The fill keeps the colour read from the
// settings in the constructor.
void ParameterViewGroup::setBackgroundColor(const QColor& color)
{
    d->outline = color;
    update();
}

QColor ParameterViewGroup::backgroundColor() const
{
    return d->outline;
}

QString ParameterViewGroup::groupTitle() const
{
    return d->title->text();
}

void ParameterViewGroup::addTitlebarWidget(QWidget* widget)
{
    d->title->addTitlebarWidget(widget);
}

QVector<unsigned int> ParameterViewGroup::parameterIds() const
{
    QVector<unsigned int> ids;
    ids.reserve(d->parameters.size());
    for (Parameter* p : d->parameters)
        ids.append(p->id());
    return ids;
}

ParameterViewGroupTitle* ParameterViewGroup::titleBar() const
{
    return d->title;
}

QGridLayout* ParameterViewGroup::bodyLayout() const
{
    return d->bodyLayout;
}

void ParameterViewGroup::makeBody()
{
    d->bodyLayout = new QGridLayout();
    d->bodyLayout->setContentsMargins(8, 8, 8, 8);
    d->bodyLayout->setSpacing(2);
    d->body = new QWidget(this);
    d->body->setLayout(d->bodyLayout);
    d->mainLayout->addWidget(d->body, 1, 0, 1, 2);
    d->nextRow = 0;
}

// Lays out one grid row of six columns: label, keyframe button, menu button, then three columns
// shared by the view and its connection buttons. Widgets are made without a parent because the
// body's layout adopts them on addWidget, so they die with the body.
void ParameterViewGroup::buildRow(Parameter* parameter)
{
    AbstractParameterModel* model = d->model;
    if (!model || !parameter)
        return;
    const unsigned int id = parameter->id();
    const int row = d->nextRow;
    bool inputConnected = false;
    bool outputConnected = false;
    // Connection state is sampled once per row; a rebuild by populate samples it again.
    if (d->cache) {
        if (Node* node = d->cache->node()) {
            Port* input = node->parameterPort(id, InputDirection);
            Port* output = node->parameterPort(id, OutputDirection);
            inputConnected = input && input->isConnected();
            outputConnected = output && output->isConnected();
        }
    }
    const int flags = model->parameterData(id, Parameter::ViewFlagsRole).toInt();
    // The view comes first: a parameter the model makes no view for gets
    // no row at all, so no two rows ever share a grid row.
    ParameterView* view = model->createParameterView(id, SheetTarget, nullptr, 0);
    if (!view)
        return;
    // Bit 1 gives the view the whole row, all six columns, without label or buttons.
    if (flags & 1) {
        d->bodyLayout->addWidget(view, row, 0, 1, 6);
        ++d->nextRow;
        return;
    }
    auto* label = new ParameterViewLabel(model, id, QString(), -1, nullptr);
    d->bodyLayout->addWidget(label, row, 0, Qt::AlignTop);
    if (model->parameterData(id, Parameter::AnimatableRole).toBool()) {
        d->bodyLayout->addWidget(new KeyframeButton(parameter, model, nullptr), row, 1, Qt::AlignTop);
    } else {
        // The empty widget keeps column 1 occupied in rows without a keyframe button.
        auto* placeholder = new QWidget();
        placeholder->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        d->bodyLayout->addWidget(placeholder, row, 1);
    }
    // Bit 2 leaves out the menu button. With flags 3 the first bit wins, because that branch has
    // already returned.
    if (flags & 2) {
        auto* placeholder = new QWidget();
        placeholder->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        d->bodyLayout->addWidget(placeholder, row, 2);
    } else {
        d->bodyLayout->addWidget(new ParameterMenuButton(model, id, nullptr), row, 2, Qt::AlignTop);
    }
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (inputConnected)
        d->bodyLayout->addWidget(new ParameterConnectionButton(model, parameter, InputDirection, nullptr), row, 3,
                                 1, 1);
    // The view fills what the connection buttons leave of columns 3 to 5. With neither it starts
    // at 3 and spans 3; with input only, 4 and 2; with output only, 3 and 2; with both, 4 and 1.
    const int viewColumn = inputConnected ? 4 : 3;
    const int viewSpan = 3 - (inputConnected ? 1 : 0) - (outputConnected ? 1 : 0);
    d->bodyLayout->addWidget(view, row, viewColumn, 1, viewSpan);
    if (outputConnected)
        d->bodyLayout->addWidget(new ParameterConnectionButton(model, parameter, OutputDirection, nullptr), row, 5,
                                 1, 1);
    // Comes last because the label's arrow needs the finished view to know whether it can open.
    label->setParameterView(view);
    ++d->nextRow;
}

// Rebuilds all rows from scratch. The old body is deleted at once, not later, so pointers to row
// widgets or to the old bodyLayout() are dead afterwards. makeBody must run before buildRow, which
// uses the layout and the row counter it resets.
void ParameterViewGroup::populate()
{
    if (d->body) {
        d->body->hide();
        delete d->body;
        d->body = nullptr;
        d->bodyLayout = nullptr;
    }
    makeBody();
    for (Parameter* parameter : d->parameters)
        buildRow(parameter);
}

void ParameterViewGroup::expandGroup(bool animated)
{
    if (d->expanded)
        return;
    d->expanded = true;
    // Without the block the title's toggled signal would reach toggleExpansion, which would find
    // expanded already true and collapse the group again.
    const bool blocked = d->title->blockSignals(true);
    d->title->setIsOpen(true, animated);
    d->title->blockSignals(blocked);
    populate();
}

void ParameterViewGroup::contractGroup(bool animated)
{
    if (!d->expanded)
        return;
    d->expanded = false;
    // Blocked for the mirror reason: expanded is already false, so toggleExpansion would open the
    // group again.
    const bool blocked = d->title->blockSignals(true);
    d->title->setIsOpen(false, animated);
    d->title->blockSignals(blocked);
    if (d->body) {
        d->body->hide();
        delete d->body;
        d->body = nullptr;
        d->bodyLayout = nullptr;
    }
}

// Flips the group's own state and ignores the argument. After a click on a collapsed group the
// title is already open, so the setIsOpen call below returns at once; it matters when this slot is
// called directly.
void ParameterViewGroup::toggleExpansion(bool value)
{
    Q_UNUSED(value)
    if (d->expanded) {
        contractGroup(true);
        return;
    }
    d->expanded = true;
    const bool blocked = d->title->blockSignals(true);
    d->title->setIsOpen(true, true);
    d->title->blockSignals(blocked);
    populate();
}

void ParameterViewGroup::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(event->rect());
    // The pen is centred on the widget's edge, so of its 2 pixels about 1 falls inside and shows;
    // the main layout's margin of 2 keeps the children clear of it.
    painter.setPen(QPen(QBrush(d->outline), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(d->fill);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), 6.0, 6.0, Qt::AbsoluteSize);
}

} // namespace krel
