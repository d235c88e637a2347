#include "studio/graph/node.h"

#include "studio/core/core.h"
#include "studio/core/krel_core.h"
#include "studio/graph/event_code.h"

#include <QColor>

namespace krel {

namespace {

// Names longer than this many UTF-16 units are shortened for display.
constexpr int MaximumNameLength = 22;
constexpr int ShortenedNameLength = 20;

Color colorFromSettings(int attributes)
{
    QByteArray key = "krel.core.node.color.default";
    if (attributes & Node::LayerAttribute)
        key = "krel.core.node.color.layer";
    else if (attributes & Node::Container)
        key = "krel.core.node.color.container";
    else if (attributes & Node::ParameterNodeAttribute)
        key = "krel.core.node.color.parameter";
    Color color;
    // Nodes also exist without the application object (tools, tests).
    if (!KrelCore::instance())
        return color;
    const QVariant setting = applicationSetting(key, QVariant());
    if (!setting.isValid())
        return color;
    // A QColor setting is taken as it is; names and other forms go through
    // QVariant's conversion, and what does not convert stays all zero.
    const QColor qcolor = setting.value<QColor>();
    if (qcolor.isValid())
        color.fromQColor(qcolor);
    return color;
}

} // namespace

struct Node::Impl
{
    QByteArray type;
    QString name;
    QDateTime lastModified;
    Color color;
    Node* parent = nullptr;
    unsigned int version = 1;
    bool enabled = true;
    int attributes = 0;
};

Node::Node() : d(new Impl) {}

Node::Node(const QByteArray& type, int attributes) : d(new Impl)
{
    d->type = type;
    d->attributes = attributes | Typed | Renderable;
    d->color = colorFromSettings(d->attributes);
}

Node::~Node() = default;

Parameter* Node::parameter(const unsigned int& id) const
{
    Q_UNUSED(id)
    return nullptr;
}

QVariant Node::parameterValue(const unsigned int& id) const
{
    Q_UNUSED(id)
    return {};
}

void Node::init()
{
    markModified();
}

void Node::setParent(Node* parent)
{
    d->parent = parent;
}

void Node::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(code)
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
}

QByteArray Node::nodeType() const
{
    return d->type;
}

unsigned int Node::version() const
{
    return d->version;
}

void Node::setVersion(unsigned int version)
{
    d->version = version;
}

QString Node::name() const
{
    return d->name;
}

void Node::setName(const QString& name)
{
    if (name == d->name)
        return;
    d->name = name.size() > MaximumNameLength ? name.left(ShortenedNameLength) + QStringLiteral("...")
                                             : name;
    dispatchEvent(NameChanged, &d->name, nullptr);
    markModified();
}

Color Node::color() const
{
    return d->color;
}

void Node::setColor(const Color& color)
{
    if (color == d->color)
        return;
    d->color = color;
    dispatchEvent(ColorChanged, &d->color, nullptr);
    markModified();
}

int Node::attributes() const
{
    return d->attributes;
}

void Node::setAttributes(int attributes, bool on)
{
    if (on)
        d->attributes |= attributes;
    else
        d->attributes &= ~attributes;
}

QDateTime Node::lastModified() const
{
    return d->lastModified;
}

void Node::markModified()
{
    for (Node* node = this; node; node = node->d->parent) {
        node->d->lastModified = QDateTime::currentDateTime();
        node->dispatchEvent(Modified, nullptr, nullptr);
    }
}

Node* Node::parent() const
{
    return d->parent;
}

} // namespace krel
