#pragma once
// The non-modal dialog behind a scene's "Channel Editor" button: it edits a
// copy of the scene's render channels and applies it with
// `Scene::replaceChannels`.
//
// Scaffolding: a least version. The table edits names only; formats, the
// removal of channels and the dialog's final layout come with the GUI
// shell's dialogs.

#include "studio/graph/scene_channel.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QPointer>

namespace krel {

class Scene;

class ChannelTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ChannelTableModel(const QList<SceneChannel>& channels, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Adds "Channel " and its number, with the id 1, 2, 4 or 8 by the
    // number of channels already present; 0 beyond four.
    void addChannel();
    QList<SceneChannel> channels() const { return m_channels; }

private:
    QList<SceneChannel> m_channels;
};

class ChannelEditorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChannelEditorDialog(Scene* scene, QWidget* parent = nullptr);

    ChannelTableModel* model() const { return m_model; }
    // Hands the edited channels to the scene.
    void apply();

private:
    Scene* m_scene = nullptr;
    ChannelTableModel* m_model = nullptr;
};

} // namespace krel
