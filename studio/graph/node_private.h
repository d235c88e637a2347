#pragma once
// The private state of a node, shared by the files that define Node's
// members: node.cpp, and the parts that live with the floors they need
// (studio/evaluation/node_evaluation.cpp, studio/parameter_views/
// node_interface.cpp). Nothing else includes it.

#include "studio/graph/node.h"

#include "kernel/raster/color.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVector>

#include <memory>
#include <vector>

namespace krel {

struct Node::Impl
{
    QByteArray type;
    ParameterTable parameters;
    QList<UserParameterEntry> userParameters;
    QVector<Parameter*> exposed;
    QHash<QByteArray, QVariant> variables;
    QHash<unsigned int, Track*> tracks;
    QVector<Port*> dataInputs;
    QVector<Port*> dataOutputs;
    QVector<Port*> parameterPorts;
    QVector<GraphAddress> prerequisites;
    QUuid storedLayerId;
    Layer* layer = nullptr;
    // How many layers name this node as their parent (one that went
    // without leaving may still be counted), and, for a layer, the parent
    // that counts it.
    int layersNamingThis = 0;
    Node* countedBy = nullptr;
    QString name;
    QDateTime lastModified;
    // lastModified in local time, made on first demand after each change
    // of the stamp.
    mutable QDateTime localModified;
    void setLastModified(const QDateTime& stamp)
    {
        lastModified = stamp;
        localModified = QDateTime();
    }
    // Edits counted in this process: two edits within one clock tick
    // still tell apart.
    quint64 modifications = 0;
    Color color;
    QUuid storedParentId;
    Graph* graph = nullptr;
    Node* parent = nullptr;
    unsigned int version = 1;
    qint32 sortIndex = 0;
    bool selected = false;
    bool enabled = true;
    bool sortMark = false;
    int attributes = 0;
    // Where the record last written while records were kept lies, with
    // what it was made from (see Node::KeepRecords).
    struct KeptRecord
    {
        std::shared_ptr<WrittenFile> file;
        qint64 offset = 0;
        qint64 length = 0;
        quint64 changes = 0;
        std::vector<quint64> facts;
        QVector<Node*> nested;
        // How many records deep the record goes below the node's own.
        int height = 0;
    };
    std::unique_ptr<KeptRecord> kept;
};

} // namespace krel
