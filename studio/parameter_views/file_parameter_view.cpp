/*
 * Pairs a text field holding a path with a button that starts a pick session. Committed text is
 * written with setValue, and changes of the value come back through valueDidUpdate into the field.
 * The button passes the parameter to a starter shared by all these views, or to the parameter
 * itself when none is installed.
 */
#include "studio/parameter_views/file_parameter_view.h"

#include "studio/parameters/library_item_parameter.h"
#include "studio/widgets/krel_line_edit.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>

namespace krel {

namespace {

// A function-local static is created on first use, so the starter can be installed at any point of
// start-up. It is empty until then.
FileParameterView::PickSessionStarter& fileViewPickSessionStarter()
{
    static FileParameterView::PickSessionStarter starter;
    return starter;
}

} // namespace

struct FileParameterView::Impl
{
    KrelLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    FileParameter* parameter = nullptr;
};

void FileParameterView::setPickSessionStarter(PickSessionStarter starter)
{
    // Takes effect for every view at its next pick; an empty starter brings back the parameter's
    // own session.
    fileViewPickSessionStarter() = std::move(starter);
}

FileParameterView::FileParameterView(AbstractParameterModel* model, FileParameter* parameter, int flags,
                                     QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    d->edit = new KrelLineEdit();
    d->edit->setAlignment(Qt::AlignLeft);
    d->edit->setProperty("styleClass", QStringLiteral("parameterField"));
    d->edit->setMinimumWidth(50);
    // Filled before the signals are connected, so the initial text is not taken for an edit.
    d->edit->setText(value().toString());
    d->button = new QPushButton(QStringLiteral("File"));
    d->button->setMinimumWidth(30);
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->edit);
    layout->addWidget(d->button);
    setLayout(layout);
    metadataDidUpdate();
    connect(d->edit, &QLineEdit::editingFinished, this, &FileParameterView::viewUpdated);
    connect(d->button, &QPushButton::clicked, this, &FileParameterView::pressFileButton);
}

FileParameterView::~FileParameterView() = default;

KrelLineEdit* FileParameterView::pathEdit() const
{
    return d->edit;
}

QPushButton* FileParameterView::fileButton() const
{
    return d->button;
}

void FileParameterView::valueDidUpdate(const QVariant& value)
{
    const QSignalBlocker blocker(d->edit);
    qDebug() << value.toString();
    d->edit->setText(value.toString());
    emit valueChanged();
}

void FileParameterView::metadataDidUpdate()
{
    const QSignalBlocker blocker(d->edit);
    d->edit->setEnabled(!isReadOnly() && !isLocked());
}

void FileParameterView::viewUpdated()
{
    // Runs on editingFinished, that is on Return or loss of focus, not on each typed character.
    setValue(QVariant(d->edit->text()));
}

void FileParameterView::startPickSession(FileParameter* parameter)
{
    // A view can be built without a parameter, and then the button does nothing.
    if (!parameter)
        return;
    if (const PickSessionStarter& starter = fileViewPickSessionStarter())
        starter(parameter);
    else
        parameter->startPickSession();
}

void FileParameterView::pressFileButton()
{
    startPickSession(d->parameter);
}

} // namespace krel
