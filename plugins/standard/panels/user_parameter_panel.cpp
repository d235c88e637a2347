/*
 * Edits the user parameters of one node at a time, with the rows on the left and the editor of the
 * current row on the right. setNode ties the window to a node by listening to its events and
 * handing it to the model, and the node's destruction event unties it again. Adding and removing
 * go through the model, while a change of current row rebuilds the editor. Parameters that the
 * node did not take, or has given back, are deleted here.
 */
#include "plugins/standard/panels/user_parameter_panel.h"

#include "studio/core/qdrawing_utils.h"
#include "studio/graph/node.h"
#include "studio/graph/user_parameter_model.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/parameter_factory.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace krel::standard {

const QByteArray UserParameterPanel::IdType = QByteArrayLiteral("krel.panel.user_parameter_editor");

namespace {

const QByteArray kUserParameterPanelListenerKey = QByteArrayLiteral("UserParameterPanel");

} // namespace

UserParameterPanel::UserParameterPanel(Node* node)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("User Parameters"));
    // Closing deletes the window, so it must be created with new, and a pointer to it does not
    // outlive the close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(600, 500);

    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setEnabled(false);
    // Made without a parent, so the destructor has to delete it.
    m_model = new UserParameterModel;
    m_list = new QTreeView(this);
    m_list->setModel(m_model);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addLayout(buttons);
    leftLayout->addWidget(m_list);
    left->setMaximumWidth(300);

    m_editorArea = new QWidget(this);
    m_editorArea->setMinimumWidth(150);
    m_editorLayout = new QVBoxLayout(m_editorArea);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(left);
    splitter->addWidget(m_editorArea);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    setNode(node);
    connect(m_add, &QPushButton::clicked, this, &UserParameterPanel::addClicked);
    connect(m_remove, &QPushButton::clicked, this, &UserParameterPanel::removeClicked);
    // The selection model came with setModel above. Setting another model on the list would
    // replace it and leave this connection on the old one.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &UserParameterPanel::currentChanged);
}

UserParameterPanel::~UserParameterPanel()
{
    // The node would otherwise keep a pointer to a destroyed listener.
    if (m_node)
        m_node->removeEventListener(this);
    // The list goes before its model.
    delete m_list;
    m_list = nullptr;
    delete m_model;
}

void UserParameterPanel::setNode(Node* node)
{
    // The old node's editor goes first, while the node and its parameters are still there to be
    // used by it.
    if (m_node) {
        clearParameter();
        m_node->removeEventListener(this);
    }
    m_node = node;
    if (m_node)
        m_node->addEventListener(this, kUserParameterPanelListenerKey);
    m_model->setNode(node);
    m_add->setEnabled(node != nullptr);
    m_remove->setEnabled(false);
}

void UserParameterPanel::receiveEvent(int code, void*, void*, void*)
{
    // setNode still calls into the node to leave its listeners, then sets the pointer to null.
    // After that Add is disabled and the null checks on m_node take effect.
    if (code == ModelWillBeDestroyed)
        setNode(nullptr);
}

void UserParameterPanel::clearParameter()
{
    QDrawingUtils::clearLayout(m_editorLayout);
}

void UserParameterPanel::addClicked()
{
    ParameterFactory* factory = ParameterFactory::current();
    if (!factory || !m_node)
        return;
    QMenu menu(this);
    for (DataType type : factory->dataTypes()) {
        if (!factory->typeHasEditor(type))
            continue;
        QAction* action = menu.addAction(ParameterFactory::nameForType(type));
        action->setShortcut(QKeySequence());
        // The type travels through the action as an int and is cast back once the menu closes. The
        // chosen action belongs to the menu, which lives until this method returns.
        action->setData(int(type));
    }
    QAction* chosen = menu.exec(m_add->mapToGlobal(QPoint(0, m_add->height())));
    // The node may have gone while the menu was open.
    if (!chosen || !m_node)
        return;
    Parameter* parameter = factory->createParameter(DataType(chosen->data().toInt()), QByteArray());
    // A result of 0 is taken as a refusal: the parameter still belongs to this method and is
    // deleted. After any other result it must not be touched here.
    if (parameter && m_model->addParameter(parameter) == 0)
        delete parameter;
}

void UserParameterPanel::removeClicked()
{
    // Taken from the rows first: the ids are renumbered after a removal.
    const QModelIndexList rows = m_list->selectionModel()->selectedRows(0);
    QList<Parameter*> parameters;
    for (const QModelIndex& row : rows) {
        if (Parameter* parameter = m_model->parameterAtIndex(row))
            parameters.append(parameter);
    }
    // Compared with the count after the removal: with five parameters and two chosen, only a count
    // of three lets both be deleted. If it is four, one is still with the node, and neither is
    // freed.
    const int before = m_node ? m_node->userParameterCount() : 0;
    // A disabled button hands its focus on to the list, and a list that
    // gains the focus without a current row makes its first row current:
    // Remove would come back on beside an empty editor. The list takes
    // the focus while the removed row is still current.
    if (m_remove->hasFocus())
        m_list->setFocus(Qt::OtherFocusReason);
    for (Parameter* parameter : parameters)
        m_model->removeParameter(parameter);
    // Must follow the loop: removing rows can move the current row and so run currentChanged,
    // which turns Remove on and builds another editor. The editor must also be gone before the
    // parameters are deleted below.
    m_remove->setEnabled(false);
    clearParameter();
    // The node hands a removed parameter back; nothing holds it once its
    // editor is gone.
    if (m_node && m_node->userParameterCount() == before - parameters.size())
        qDeleteAll(parameters);
}

void UserParameterPanel::currentChanged(const QModelIndex& current, const QModelIndex&)
{
    m_remove->setEnabled(current.isValid());
    // Cleared before the new editor is added, so editors do not pile up in the layout.
    clearParameter();
    Parameter* parameter = current.isValid() ? m_model->parameterAtIndex(current) : nullptr;
    if (!parameter) {
        m_remove->setEnabled(false);
        return;
    }
    ParameterFactory* factory = ParameterFactory::current();
    // Without a factory or an editor the area stays empty, but Remove still comes on, as the row
    // holds a parameter.
    if (QWidget* editor = factory ? factory->createEditor(parameter->parameterType(), m_node, parameter) : nullptr)
        m_editorLayout->addWidget(editor);
    m_remove->setEnabled(true);
}

Node* UserParameterPanel::node() const { return m_node; }
QPushButton* UserParameterPanel::addButton() const { return m_add; }
QPushButton* UserParameterPanel::removeButton() const { return m_remove; }
QTreeView* UserParameterPanel::list() const { return m_list; }
UserParameterModel* UserParameterPanel::model() const { return m_model; }
QWidget* UserParameterPanel::editorArea() const { return m_editorArea; }

} // namespace krel::standard
