#include "studio/parameter_views/pick_handler.h"

#include "studio/document/library_item.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/widgets/library_item_picker.h"

#include <QFileDialog>

namespace krel {

PickHandler::PickHandler(LibraryItemParameter* parameter, LibraryItemPicker* picker)
    : m_parameter(parameter), m_picker(picker)
{
    connect(picker, &LibraryItemPicker::picked, this, &PickHandler::picked);
    connect(picker, &LibraryItemPicker::cancelled, this, &PickHandler::cancelled);
    // A picker closed by its frame says nothing; its end is still the
    // session's end.
    connect(picker, &QObject::destroyed, this, &QObject::deleteLater);
    // The parameter takes the picker down with it, and this handler goes
    // with the picker: no pick can reach a parameter that is gone.
    if (parameter)
        parameter->setPickWindow(picker);
}

void PickHandler::picked(krel::LibraryItem* item)
{
    if (item && m_parameter) {
        const QVariant value = QVariant::fromValue(item->address());
        if (AbstractParameterModel* model = m_parameter->model())
            model->setParameterValue(m_parameter->id(), value);
        else
            m_parameter->setValue(value);
    }
    deleteLater();
}

void PickHandler::cancelled()
{
    if (m_picker)
        m_picker->close();
    deleteLater();
}

namespace {

// Installed when the library loads: a library-item parameter opens the
// library item picker, a file parameter the file or folder chooser.
const bool pickersInstalled = [] {
    LibraryItemParameter::installPickSession([](LibraryItemParameter* parameter) {
        auto* picker = new LibraryItemPicker(parameter->allowedTypes(), parameter->blockList(), nullptr);
        new PickHandler(parameter, picker);
        picker->show();
        picker->resize(500, 600);
    });
    FileParameter::installChooser([](const FileParameter* parameter) {
        if (parameter->options() & FileParameter::FolderOption)
            return QFileDialog::getExistingDirectory(nullptr, parameter->title(), parameter->value().toString(),
                                                     QFileDialog::ShowDirsOnly);
        return QFileDialog::getOpenFileName(nullptr, parameter->title(), parameter->startFolder(),
                                            parameter->filter());
    });
    return true;
}();

} // namespace

} // namespace krel
