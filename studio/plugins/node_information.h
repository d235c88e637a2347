#pragma once
// The registration record of a node kind: what the registry needs to make
// nodes of the kind, list them in menus and searches and give them a
// command.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

namespace krel {

class Command;
class CommandContainer;
class Node;

struct NodeInformation {
    // Bits of `attributes`: the menus that offer the kind.
    enum MenuAttribute : qint32 {
        CreateNodeMenus = 1,
        NodeLibraryMenu = 2,
        BoltMenus = 8,
        VariableMenu = 16,
        MaskMenu = 32,
    };

    // Category ids; the language files key the category names by them.
    struct NodeCategoryIds {
        static const QByteArray Parameter;
        static const QByteArray Math;
        static const QByteArray Virudi;
        static const QByteArray Raster;
        static const QByteArray Generator;
        static const QByteArray Deformer;
        static const QByteArray Modifier;
        static const QByteArray Filter;
        static const QByteArray Channel;
        static const QByteArray Edit;
        static const QByteArray Mask;
        static const QByteArray Variable;
        static const QByteArray General;
        static const QByteArray Utility;
        static const QByteArray Bolt;
        static const QByteArray Layout;
        static const QByteArray Conversion;
        static const QByteArray Color;
        static const QByteArray Constant;
        static const QByteArray Query;
        static const QByteArray Style;
        static const QByteArray Transition;
        static const QByteArray Brush;
        static const QByteArray Render;
        static const QByteArray Draw;
        static const QByteArray Transform;
        static const QByteArray Distort;
    };

    NodeInformation() = default;
    // A record holding only the factory.
    explicit NodeInformation(std::function<Node*()> makeNode) : factory(std::move(makeNode)) {}

    QByteArray id;
    // Empty in every registration and read by nothing.
    QByteArray unused1;
    QByteArray unused2;
    // Display name; filled from the translation of the id at registration
    // when empty. The node search matches it.
    QString title;
    // Set by IPlugin::registerNode.
    QByteArray pluginId;
    // Component flags the kind works on; handed to its append command.
    qint32 components = 0;
    // Data type of the content the kind modifies; chooses its command.
    qint32 inputType = 0;
    // Data type of the content the kind produces.
    qint32 outputType = 0;
    // Makes a new node; whoever asked the registry owns it.
    std::function<Node*()> factory;
    // An optional command of the kind's own that replaces the standard
    // append command.
    QByteArray commandId;
    // Makes a new command; whoever asked the registry owns it.
    std::function<Command*(CommandContainer*)> commandFactory;
    // Outermost first; the first decides the entry in the node menu.
    QVector<QByteArray> categories;
    qint32 attributes = CreateNodeMenus;
};

// The factory a record keeps for a kind made by its default constructor,
// so that no kind or plug-in writes its own; the caller owns the node.
template <class Kind>
std::function<Node*()> nodeFactory()
{
    return []() -> Node* { return new Kind(); };
}

// The record of a kind made by its default constructor, under its IdType:
// in `categories` (outermost first), modifying data of `inputType` and
// making data of `outputType`, offered in the menus of `attributes`.
template <class Kind>
NodeInformation kindInformation(QVector<QByteArray> categories, qint32 inputType, qint32 outputType,
                                qint32 attributes = NodeInformation::CreateNodeMenus)
{
    NodeInformation info(nodeFactory<Kind>());
    info.id = Kind::IdType;
    info.categories = std::move(categories);
    info.inputType = inputType;
    info.outputType = outputType;
    info.attributes = attributes;
    return info;
}

} // namespace krel
