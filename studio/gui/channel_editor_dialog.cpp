/*
 * Lets a person edit a list of channels, each with a name, a pixel format and a bit that
 * identifies it. The table model holds the working copy, the delegate turns format numbers into
 * text and a combo box, and the widget adds buttons for new and removed rows. ChannelEditorDialog
 * wraps the widget and writes the list back to its scene on acceptance, so the scene keeps its
 * channels until then. Row 0 is the base channel: the view cannot remove or rename it, and its
 * format opens for editing only on request.
 */
#include "studio/gui/channel_editor_dialog.h"

#include "studio/document/scene.h"
#include "studio/widgets/krel_line_edit.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace krel {

// ---- formats --------------------------------------------------------------

QStringList ChannelFormats::texts()
{
    // The position in this list is the index used by indexOf() and format(), so the three have to
    // change together.
    return {QStringLiteral("RGBA 8"), QStringLiteral("RGBA 16"), QStringLiteral("Gray 8"),
            QStringLiteral("Gray 16")};
}

int ChannelFormats::indexOf(unsigned int format)
{
    // A format of 16, for instance, gives index 2, "Gray 8", and format(2) gives 16 again. A
    // number outside the cases falls back to index 0 and is shown as "RGBA 8".
    switch (format) {
    case 8: return 1;
    case 16: return 2;
    case 32: return 3;
    default: return 0;
    }
}

QString ChannelFormats::text(unsigned int format)
{
    return texts().at(indexOf(format));
}

unsigned int ChannelFormats::format(int index)
{
    static const unsigned int formats[] = {2, 8, 16, 32};
    // An index of -1, as from a combo box without a selection, gives 0 rather than a read outside
    // the array.
    return index >= 0 && index < 4 ? formats[index] : 0u;
}

// ---- model ----------------------------------------------------------------

ChannelTableModel::ChannelTableModel(const QList<SceneChannel>& channels, QObject* parent)
    : QAbstractTableModel(parent), m_channels(channels)
{
}

int ChannelTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_channels.size();
}

int ChannelTableModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant ChannelTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_channels.size() || index.column() > 1)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const SceneChannel& channel = m_channels.at(index.row());
    if (index.column() == 0)
        return channel.name();
    // The bare number goes out for display too; ChannelTableDelegate makes the text from it.
    return unsigned(channel.format());
}

bool ChannelTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_channels.size())
        return false;
    SceneChannel& channel = m_channels[index.row()];
    if (index.column() == 1) {
        channel.setFormat(PixelFormat(value.toInt()));
    } else if (index.column() == 0) {
        const QString name = value.toString();
        // An empty name is dropped and the old one stays, though the edit still counts as handled.
        if (!name.isEmpty())
            channel.setName(name);
    }
    emit dataChanged(index, index, {});
    return true;
}

QVariant ChannelTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section == 0)
            return QStringLiteral("Name");
        if (section == 1)
            return QStringLiteral("Format");
        return QString();
    }
    return QString::number(section);
}

Qt::ItemFlags ChannelTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return result;
    // Both columns are editable from row 1 on. With m_allowBaseFormatEdit set, the format in row 0
    // opens as well, its name never.
    if (index.row() > 0 || (index.column() == 1 && m_allowBaseFormatEdit))
        result |= Qt::ItemIsEditable;
    return result;
}

void ChannelTableModel::addChannel()
{
    const int n = m_channels.size();
    if (n >= MaxChannels)
        return;
    // The lowest free bit: after a removal the next channel still gets a bit
    // no other channel holds.
    unsigned int used = 0;
    for (const SceneChannel& channel : qAsConst(m_channels))
        used |= channel.id();
    // With ids 1 and 4 in use, used is 5: 1 is taken and 2 is free, so the new id is 2. With every
    // bit taken the loop runs past AllChannels and no row is added.
    unsigned int id = 1;
    while ((used & id) && id <= SceneChannel::AllChannels)
        id <<= 1;
    if (id > SceneChannel::AllChannels)
        return;
    beginInsertRows(QModelIndex(), n, n);
    // The number in the name is the new row count and is not tied to the id.
    m_channels.append(SceneChannel(QStringLiteral("Channel ") + QString::number(n + 1), RGBA8, id));
    endInsertRows();
}

void ChannelTableModel::removeChannel(int row)
{
    // Rejects row 0, the base channel, and the -1 that an invalid current index gives.
    if (row <= 0 || row >= m_channels.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_channels.removeAt(row);
    endRemoveRows();
}

void ChannelTableModel::replaceChannels(const QList<SceneChannel>& channels)
{
    // A full reset makes views drop their selection and current index, since the old rows need not
    // match the new ones.
    beginResetModel();
    m_channels = channels;
    endResetModel();
}

// ---- delegate -------------------------------------------------------------

ChannelTableDelegate::ChannelTableDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ChannelTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    // The view uses the same painter for other cells, so the pen is put back afterwards.
    painter->save();
    if (!(option.state & QStyle::State_Enabled)) {
        QPen pen(Qt::gray);
        pen.setCosmetic(true);
        painter->setPen(pen);
    } else {
        painter->setPen(option.palette.color(QPalette::Text));
    }
    const QRect area = option.rect.adjusted(4, 2, -2, -2);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                      ChannelFormats::text(index.data(Qt::EditRole).toUInt()));
    painter->restore();
}

QSize ChannelTableDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(20, 16);
}

QWidget* ChannelTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex&) const
{
    auto* combo = new QComboBox(parent);
    combo->addItems(ChannelFormats::texts());
    // The activated signal fires for a choice made by the user but not for setCurrentIndex(), so
    // filling the editor does not commit it. Choosing the same entry again still closes the
    // editor.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, &ChannelTableDelegate::commitAndCloseEditor);
    return combo;
}

void ChannelTableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    combo->setCurrentIndex(ChannelFormats::indexOf(index.data(Qt::EditRole).toUInt()));
    // Opens the list along with the editor, so one press in the cell is enough to reach the
    // choices.
    combo->showPopup();
}

void ChannelTableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || !model)
        return;
    model->setData(index, ChannelFormats::format(combo->currentIndex()), Qt::EditRole);
}

void ChannelTableDelegate::commitAndCloseEditor()
{
    // Works only as a slot: sender() is the combo box whose signal led here, and null on a direct
    // call.
    auto* editor = qobject_cast<QWidget*>(sender());
    if (!editor)
        return;
    // The commit comes first: the view reads the editor's value on this signal, and closing lets
    // it dispose of the editor.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// ---- view -----------------------------------------------------------------

ChannelTableView::ChannelTableView(QWidget* parent) : QTableView(parent) {}

void ChannelTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->pos());
        // Starts editing on the first press, without waiting for a double click; a cell whose
        // flags lack ItemIsEditable stays closed. The base class then handles the press as usual.
        if (index.isValid() && index.column() == 1)
            edit(index);
    }
    QTableView::mousePressEvent(event);
}

// ---- widget ---------------------------------------------------------------

struct ChannelEditorWidget::Impl
{
    QList<SceneChannel> channels;
    ChannelTableView* table = nullptr;
    ChannelTableModel* model = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
};

ChannelEditorWidget::ChannelEditorWidget(const QList<SceneChannel>& channels, QWidget* parent)
    : QWidget(parent), d(new Impl)
{
    d->channels = channels;
    d->table = new ChannelTableView(this);
    d->model = new ChannelTableModel(channels, this);
    d->table->setModel(d->model);
    d->table->horizontalHeader()->hide();
    d->table->verticalHeader()->hide();
    // A view does not take ownership of its delegates, so each gets the table as its parent.
    d->table->setItemDelegateForColumn(0, new KrelLineEditDelegate(d->table));
    d->table->setItemDelegateForColumn(1, new ChannelTableDelegate(d->table));
    d->table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    d->add = new QPushButton(QStringLiteral("+"), this);
    d->remove = new QPushButton(QStringLiteral("-"), this);
    connect(d->add, &QPushButton::clicked, this, &ChannelEditorWidget::addClicked);
    connect(d->remove, &QPushButton::clicked, this, &ChannelEditorWidget::removeClicked);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->table);
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(d->add);
    buttons->addWidget(d->remove);
    buttons->addStretch();
    layout->addLayout(buttons);
}

ChannelEditorWidget::~ChannelEditorWidget()
{
    // Frees only the struct; the table, the model and the buttons are children of this widget.
    delete d;
}

QList<SceneChannel> ChannelEditorWidget::channels() const { return d->model->channels(); }

void ChannelEditorWidget::setChannels(const QList<SceneChannel>& channels)
{
    d->model->replaceChannels(channels);
}

void ChannelEditorWidget::setAllowBaseFormatEdit(bool allow) { d->model->setAllowBaseFormatEdit(allow); }
ChannelTableView* ChannelEditorWidget::table() const { return d->table; }
ChannelTableModel* ChannelEditorWidget::model() const { return d->model; }
QPushButton* ChannelEditorWidget::addButton() const { return d->add; }
QPushButton* ChannelEditorWidget::removeButton() const { return d->remove; }

void ChannelEditorWidget::addClicked()
{
    d->model->addChannel();
}

void ChannelEditorWidget::removeClicked()
{
    QItemSelectionModel* selection = d->table->selectionModel();
    if (!selection || !selection->hasSelection())
        return;
    // The selection only decides whether to act; the row comes from the current index, and one row
    // goes per click.
    d->model->removeChannel(d->table->currentIndex().row());
}

void ChannelEditorWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        d->table->setEnabled(isEnabled());
}

// ---- dialog ---------------------------------------------------------------

ChannelEditorDialog::ChannelEditorDialog(const QList<SceneChannel>& channels)
    : DialogWindow(nullptr), m_widget(new ChannelEditorWidget(channels))
{
    build();
}

// Starts from the scene's present channels; a null scene gives an empty table.
ChannelEditorDialog::ChannelEditorDialog(Scene* scene)
    : DialogWindow(nullptr), m_widget(new ChannelEditorWidget(scene ? scene->channels() : QList<SceneChannel>())),
      m_scene(scene)
{
    build();
}

ChannelEditorDialog::~ChannelEditorDialog() = default;

void ChannelEditorDialog::build()
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_widget);
    setContentLayout(layout);
    setModal(true);
    connect(m_widget, &ChannelEditorWidget::ready, this, &ChannelEditorDialog::ready);
}

void ChannelEditorDialog::ready(bool ready)
{
    setEnableAcceptance(ready);
}

void ChannelEditorDialog::acceptDialog()
{
    // The scene may be null, as with the constructor that takes a bare list; then nothing is
    // written.
    if (Scene* scene = m_scene.get())
        scene->replaceChannels(m_widget->channels());
}

} // namespace krel
