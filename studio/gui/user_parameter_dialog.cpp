/*
 * Keeps a tree of user parameters and an editor panel in step with one node. setNode is where the
 * node changes: it moves the event listener and passes the node to the model. Selecting a row runs
 * currentChanged, which swaps the editor in the panel, while Add and Remove go through the model
 * and settle who owns a parameter afterwards. The node is not owned here and can go away first, so
 * adding and removing check it before use.
 */
#include "studio/gui/user_parameter_dialog.h"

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

namespace krel {

struct UserParameterDialog::Impl {
    QTreeView* view = nullptr;
    UserParameterModel* model = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* editor = nullptr;
    QVBoxLayout* editorLayout = nullptr;
    Node* node = nullptr;
};

UserParameterDialog::UserParameterDialog(Node* node, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), d(std::make_unique<Impl>())
{
    setWindowModality(Qt::ApplicationModal);
    d->add = new QPushButton(QStringLiteral("Add"), this);
    d->remove = new QPushButton(QStringLiteral("Remove"), this);
    d->remove->setEnabled(false);
    // Made without a parent, so the destructor has to delete it.
    d->model = new UserParameterModel;
    d->view = new QTreeView(this);
    d->view->setModel(d->model);
    d->editor = new QWidget(this);
    d->editor->setMinimumWidth(150);
    d->editorLayout = new QVBoxLayout(d->editor);

    auto* left = new QWidget(this);
    left->setMaximumWidth(300);
    auto* leftLayout = new QVBoxLayout(left);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(d->add);
    buttons->addWidget(d->remove);
    leftLayout->addLayout(buttons);
    leftLayout->addWidget(d->view);

    d->splitter = new QSplitter(Qt::Horizontal, this);
    d->splitter->addWidget(left);
    d->splitter->addWidget(d->editor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->splitter);

    setNode(node);
    connect(d->add, &QPushButton::clicked, this, &UserParameterDialog::addClicked);
    connect(d->remove, &QPushButton::clicked, this, &UserParameterDialog::removeClicked);
    // setModel gave the view this selection model, so the connection must come after it; giving
    // the view another model would leave the slot tied to the old one.
    connect(d->view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &UserParameterDialog::currentChanged);
    resize(600, 500);
    // Closing destroys the window, so it must be made with new, and pointers to it are dead after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("User Parameters"));
}

UserParameterDialog::~UserParameterDialog()
{
    // A node that outlives the window would otherwise keep calling a destroyed listener.
    if (d->node)
        d->node->removeEventListener(this);
    // The view goes before its model.
    delete d->view;
    d->view = nullptr;
    delete d->model;
}

void UserParameterDialog::setNode(Node* node)
{
    if (d->node) {
        QDrawingUtils::clearLayout(d->editorLayout);
        d->node->removeEventListener(this);
    }
    d->node = node;
    // The node may be destroyed while the window is open.
    if (node)
        node->addEventListener(this, QByteArrayLiteral("User Parameter Dialog"));
    d->model->setNode(node);
    d->add->setEnabled(node != nullptr);
    d->remove->setEnabled(false);
}

Node* UserParameterDialog::node() const { return d->node; }
QTreeView* UserParameterDialog::view() const { return d->view; }
UserParameterModel* UserParameterDialog::model() const { return d->model; }
QPushButton* UserParameterDialog::addButton() const { return d->add; }
QPushButton* UserParameterDialog::removeButton() const { return d->remove; }
QWidget* UserParameterDialog::editorPanel() const { return d->editor; }

void UserParameterDialog::clearParameter()
{
    QDrawingUtils::clearLayout(d->editorLayout);
}

void UserParameterDialog::receiveEvent(int code, void*, void*, void*)
{
    // Passing null drops the listener, clears the panel and disables both buttons, and d->node no
    // longer points at the dying node.
    if (code == ModelWillBeDestroyed)
        setNode(nullptr);
}

void UserParameterDialog::fillAddMenu(QMenu* menu) const
{
    ParameterFactory* factory = ParameterFactory::current();
    if (!factory || !menu)
        return;
    for (DataType type : factory->dataTypes()) {
        if (!factory->typeHasEditor(type))
            continue;
        QAction* action = menu->addAction(ParameterFactory::nameForType(type));
        action->setShortcut(QKeySequence());
        action->setData(int(type));
    }
}

void UserParameterDialog::addParameterOfType(int type)
{
    ParameterFactory* factory = ParameterFactory::current();
    if (!factory || !d->node)
        return;
    Parameter* parameter = factory->createParameter(DataType(type), QByteArray());
    // A return of 0 means the model did not take the parameter, which then still belongs to this
    // function; after another value it must not be deleted here.
    if (parameter && d->model->addParameter(parameter) == 0)
        delete parameter;
}

void UserParameterDialog::addClicked()
{
    if (!d->node)
        return;
    QMenu menu(this);
    fillAddMenu(&menu);
    // exec blocks until the menu closes and gives null when nothing was picked. The action belongs
    // to the menu on the stack, so its data is read before returning. The node may go away while
    // the menu is open, which is why addParameterOfType checks it again.
    QAction* chosen = menu.exec(d->add->mapToGlobal(d->add->rect().bottomLeft()));
    if (chosen)
        addParameterOfType(chosen->data().toInt());
}

void UserParameterDialog::removeClicked()
{
    const QModelIndexList rows = d->view->selectionModel()->selectedRows(0);
    // Pointers are gathered first because removing a row shifts the indexes after it: with rows 1
    // and 2 selected, taking out row 1 turns row 2 into row 1.
    QList<Parameter*> parameters;
    for (const QModelIndex& row : rows) {
        if (Parameter* parameter = d->model->parameterAtIndex(row))
            parameters.append(parameter);
    }
    // With 5 parameters and 2 to remove, both are deleted if 3 are left afterwards. If 4 are left,
    // the node still holds one of them and neither is deleted.
    const int before = d->node ? d->node->userParameterCount() : 0;
    for (Parameter* parameter : parameters)
        d->model->removeParameter(parameter);
    // Removing rows can make another row current, and currentChanged then enables Remove and adds
    // an editor, so both are reset after the loop.
    d->remove->setEnabled(false);
    clearParameter();
    // The model hands removed parameters back; nothing else holds them once
    // the editor that showed one is gone.
    if (d->node && d->node->userParameterCount() == before - parameters.size())
        qDeleteAll(parameters);
}

void UserParameterDialog::currentChanged(const QModelIndex& current, const QModelIndex&)
{
    d->remove->setEnabled(current.isValid());
    clearParameter();
    Parameter* parameter = current.isValid() ? d->model->parameterAtIndex(current) : nullptr;
    if (!parameter) {
        // A valid row may still have no parameter behind it.
        d->remove->setEnabled(false);
        return;
    }
    ParameterFactory* factory = ParameterFactory::current();
    QWidget* editor = factory ? factory->createEditor(parameter->parameterType(), d->node, parameter) : nullptr;
    if (editor) {
        d->editorLayout->addWidget(editor);
        d->editorLayout->addStretch();
    }
    d->remove->setEnabled(true);
}

} // namespace krel
