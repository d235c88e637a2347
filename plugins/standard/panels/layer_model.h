#pragma once
// The item model of the layer panel: the layer tree of one scene, root
// layers at the top level and child layers under their parent, with one
// column for the name, one preview column per scene channel, then lock,
// visibility and bolts. It follows the scene, its layers and the scene
// cache through their events, moves dropped layers inside the scene as one
// undo step, adds dropped library items and files as new layers, and
// refreshes the previews once the cache has been clean for two seconds.
//
// Threading: GUI thread only.


#include "studio/core/event_dispatcher.h"
#include <QAbstractItemModel>
#include <QDateTime>
#include <QTimer>

namespace krel {
class Layer;
class Scene;
class SceneCache;
} // namespace krel

namespace krel::standard {

class LayerModel : public QAbstractItemModel, public IEventListener
{
    Q_OBJECT
public:
    explicit LayerModel(QObject* parent = nullptr);
    ~LayerModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    void receiveEvent(int code, void* sender, void* a, void* b) override;

    QModelIndex indexForLayer(Layer* layer) const;
    Layer* layerForIndex(const QModelIndex& index) const;

    void setSceneGraph(Scene* scene);
    Scene* sceneGraph() const { return m_scene; }
    SceneCache* sceneCache() const { return m_sceneCache; }
    int channelCount() const { return m_channelCount; }

    // Runs the thumbnail refresh two seconds after the cache last turned
    // clean; active while that refresh is pending.
    const QTimer* thumbnailTimer() const { return &m_thumbnailTimer; }

    static bool layerIsExpanded(Layer* layer);
    static void setLayerIsExpanded(Layer* layer, bool expanded);

signals:
    // A drop made the index's layer a parent.
    void parentSet(const QModelIndex& index);
    void sceneChanged();
    void layersDropped();

public slots:
    void thumbnailTimeout();

private:
    void listenTo(bool on);
    bool dropLayers(const QByteArray& payload, int row, const QModelIndex& parent);

    QTimer m_thumbnailTimer;
    QDateTime m_lastThumbnailTime;
    Scene* m_scene = nullptr;
    SceneCache* m_sceneCache = nullptr;
    // The cache as the sender of its events, kept to recognise its last
    // event while it is being destroyed.
    void* m_cacheSender = nullptr;
    int m_channelCount = 0;
    bool m_removingRows = false;
    // Qt refuses a move onto the row itself; such a move changes nothing and
    // must not be ended either.
    bool m_moving = false;
    bool m_inserting = false;
};

} // namespace krel::standard
