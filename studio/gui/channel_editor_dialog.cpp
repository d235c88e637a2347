#include "studio/gui/channel_editor_dialog.h"

#include "studio/document/scene.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace krel {

ChannelTableModel::ChannelTableModel(const QList<SceneChannel>& channels, QObject* parent)
    : QAbstractTableModel(parent), m_channels(channels)
{
}

int ChannelTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_channels.size();
}

int ChannelTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ChannelTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_channels.size())
        return QVariant();
    const SceneChannel& c = m_channels.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return c.name();
    if (role == Qt::DecorationRole)
        return c.color();
    return QVariant();
}

bool ChannelTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_channels.size() || role != Qt::EditRole)
        return false;
    m_channels[index.row()].setName(value.toString());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ChannelTableModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

void ChannelTableModel::addChannel()
{
    const int count = m_channels.size();
    const unsigned int id = count < 4 ? (1u << count) : 0u;
    const PixelFormat format = m_channels.isEmpty() ? RGBA8 : m_channels.first().format();
    beginInsertRows(QModelIndex(), count, count);
    m_channels.append(SceneChannel(QStringLiteral("Channel %1").arg(count + 1), format, id));
    endInsertRows();
}

ChannelEditorDialog::ChannelEditorDialog(Scene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene),
      m_model(new ChannelTableModel(scene ? scene->channels() : QList<SceneChannel>(), this))
{
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* table = new QTableView(this);
    table->setModel(m_model);
    layout->addWidget(table);
    auto* add = new QPushButton(QStringLiteral("Add Channel"), this);
    connect(add, &QPushButton::clicked, m_model, &ChannelTableModel::addChannel);
    layout->addWidget(add);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void ChannelEditorDialog::apply()
{
    if (m_scene)
        m_scene->replaceChannels(m_model->channels());
}

} // namespace krel
