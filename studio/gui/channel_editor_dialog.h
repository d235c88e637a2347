#pragma once
// The render channels of a scene as an editable table: names, pixel formats
// and the "+" and "-" buttons that add and remove channels. The table edits
// its own copy; the dialog form hands the edited list to a scene on Accept,
// the create-scene dialog embeds the widget and reads the list itself.
//
// A scene addresses its channels by one bit each (1, 2, 4 and 8), so a
// table holds at most four channels: a fifth would get no bit of its own.
//
// Threading: GUI thread only.

#include "studio/graph/scene_channel.h"
#include "studio/parameters/model_pointer.h"
#include "studio/widgets/dialog_window.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

class QPushButton;

namespace krel {

class Scene;

// The formats the table offers, in list order, and the texts it shows.
struct ChannelFormats
{
    static QStringList texts();
    // A format outside the list reads as "RGBA 8".
    static QString text(unsigned int format);
    static int indexOf(unsigned int format);
    // An index outside the list gives 0.
    static unsigned int format(int index);
};

class ChannelTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The most channels a scene can address.
    static constexpr int MaxChannels = 4;

    explicit ChannelTableModel(const QList<SceneChannel>& channels, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QList<SceneChannel> channels() const { return m_channels; }
    void setAllowBaseFormatEdit(bool allow) { m_allowBaseFormatEdit = allow; }
    // Appends "Channel " and its number in RGBA 8 with the lowest channel
    // bit no other row holds; at four channels nothing happens.
    void addChannel();
    // The base row (0) and rows that do not exist are left alone.
    void removeChannel(int row);
    void replaceChannels(const QList<SceneChannel>& channels);

private:
    QList<SceneChannel> m_channels;
    bool m_allowBaseFormatEdit = false;
};

// The format column: its text, and a list of the formats as its editor.
class ChannelTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ChannelTableDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

public slots:
    void commitAndCloseEditor();
};

// One press on a format cell opens its list.
class ChannelTableView : public QTableView
{
    Q_OBJECT
public:
    explicit ChannelTableView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class ChannelEditorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ChannelEditorWidget(const QList<SceneChannel>& channels, QWidget* parent = nullptr);
    ~ChannelEditorWidget() override;

    QList<SceneChannel> channels() const;
    void setChannels(const QList<SceneChannel>& channels);
    void setAllowBaseFormatEdit(bool allow);

    ChannelTableView* table() const;
    ChannelTableModel* model() const;
    QPushButton* addButton() const;
    QPushButton* removeButton() const;

signals:
    // Declared for owners that connect it; the widget does not emit it.
    void ready(bool ready);

public slots:
    void addClicked();
    void removeClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Impl;
    Impl* d;
};

class ChannelEditorDialog : public DialogWindow
{
    Q_OBJECT
public:
    explicit ChannelEditorDialog(const QList<SceneChannel>& channels);
    // Edits a copy of the scene's channels and gives them to it on Accept.
    explicit ChannelEditorDialog(Scene* scene);
    ~ChannelEditorDialog() override;

    ChannelEditorWidget* widget() const { return m_widget; }

public slots:
    void ready(bool ready);

protected:
    void acceptDialog() override;

private:
    void build();

    ChannelEditorWidget* m_widget = nullptr;
    ModelPointer<Scene> m_scene;
};

} // namespace krel
