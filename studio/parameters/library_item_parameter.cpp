/*
 * Implements two parameters whose values are picked by the user: a reference to a library item,
 * held as its address, and a file or folder path. The item parameter listens to the item it names
 * through the installed links: `setValue` moves the registration from the old item to the new one,
 * the destructor drops it, and events from the item clear or refresh the value. Picking goes
 * through hooks installed from outside, and until one is installed, starting a pick does nothing.
 */
#include "studio/parameters/library_item_parameter.h"

#include "kernel/geometry/stream_utils.h"
#include "studio/core/core.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/core/installed_hook.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace krel {

const QByteArray LibraryItemParameter::TypeName = QByteArrayLiteral("krel.core.parameter.library_item");

namespace {

const QByteArray kLibraryItemParameterKey = QByteArrayLiteral("LibraryItemParameter");

// Set once when the library loads; constant-initialised, so an install
// made while the libraries' statics are being built finds it.
const LibraryItemParameter::Links* s_links = nullptr;

} // namespace

void LibraryItemParameter::installLinks(const Links* links)
{
    // Only the pointer is kept, so the links object must outlive every parameter that may still
    // call through it.
    s_links = links;
}

const LibraryItemParameter::Links* LibraryItemParameter::installedLinks()
{
    return s_links;
}

LibraryItemParameter::~LibraryItemParameter()
{
    // The registration ends while the value can still be read, so that the item is not left with a
    // listener that is gone. The pick window belongs to the parameter and goes with it.
    listenTo(addressFromVariant(value()), false, QByteArray());
    delete m_pickWindow.window.data();
}

void LibraryItemParameter::listenTo(const GraphAddress& address, bool on, const QByteArray& key)
{
    if (!s_links)
        return;
    // An address that does not resolve to a library item, the empty one included, is passed over
    // silently.
    LibraryItem* item = address.toLibraryItem();
    if (!item)
        return;
    s_links->listen(item, this, on, key);
}

bool LibraryItemParameter::setValue(const QVariant& value)
{
    const GraphAddress old = addressFromVariant(this->value());
    // The old item is looked up before the new value replaces its address. When the base refuses
    // the value, the old registration stays as it is.
    LibraryItem* oldItem = old.toLibraryItem();
    if (!Parameter::setValue(value))
        return false;
    // Removal has to come before the new registration: if both addresses name the same item, the
    // other order would take away the registration just made.
    if (oldItem && s_links)
        s_links->listen(oldItem, this, false, QByteArray());
    listenTo(addressFromVariant(this->value()), true, kLibraryItemParameterKey);
    return true;
}

// The constructor hands its value to the base without registering a listener, so a parameter built
// with an address hears from its item only after this call or a `setValue`.
void LibraryItemParameter::activate()
{
    LibraryItem* item = addressFromVariant(value()).toLibraryItem();
    if (!item || !s_links)
        return;
    s_links->listen(item, this, true, QByteArray());
    s_links->markDirty(model());
}

bool LibraryItemParameter::checkFinite(LibraryItem* item, LibraryItem* candidate)
{
    // With either item null or no links installed the answer is true, so a candidate is refused
    // only by the links' own check.
    if (!item || !candidate || !s_links)
        return true;
    return s_links->checkFinite(item, candidate);
}

LibraryItemParameter::LibraryItemParameter() = default;

LibraryItemParameter::LibraryItemParameter(unsigned int id, const QVector<QByteArray>& allowedTypes,
                                           const GraphAddress& value, unsigned int dirty)
    : Parameter(id, QVariant::fromValue(value), dirty, 0, DataLibraryItem), m_allowedTypes(allowedTypes)
{
}

void LibraryItemParameter::setPickWindow(QObject* window)
{
    QObject* before = m_pickWindow.window.data();
    // The new window is stored before the old one is deleted, so anything that runs during the
    // deletion already finds the new one. Passing the current window again keeps it; passing null
    // deletes it.
    m_pickWindow.window = window;
    if (before && before != window)
        delete before;
}

unsigned int LibraryItemParameter::memoryUsage() const
{
    // A value of one element counts 60 + 16 = 76 bytes before the lists are added.
    qint64 total = addressFromVariant(value()).memoryUsage() + 16;
    for (const GraphAddress& a : m_blockList)
        total += a.memoryUsage();
    for (const QByteArray& t : m_allowedTypes)
        total += t.size();
    return unsigned(total);
}

unsigned int LibraryItemParameter::valueMemoryUsage(const QVariant& value) const
{
    return unsigned(addressFromVariant(value).memoryUsage() + 16);
}

void LibraryItemParameter::copyFrom(Parameter& other)
{
    Parameter::copyFrom(other);
    if (auto* o = dynamic_cast<LibraryItemParameter*>(&other)) {
        m_blockList = o->m_blockList;
        m_allowedTypes = o->m_allowedTypes;
    }
}

void LibraryItemParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Parameter::readFromStream(stream, version);
    // Both lists are read before either is taken over, so a damaged record leaves the old pair
    // together. Unlike the graph address parameter's record, this one has no root at the end.
    QVector<GraphAddress> blocked;
    QVector<QByteArray> types;
    if (!readAddressList(stream, blocked) || !readTypeList(stream, types))
        return;
    m_blockList = blocked;
    m_allowedTypes = types;
}

void LibraryItemParameter::writeToStream(QDataStream& stream)
{
    Parameter::writeToStream(stream);
    writeAddressList(stream, m_blockList);
    writeTypeList(stream, m_allowedTypes);
}

void LibraryItemParameter::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
    AbstractParameterModel* m = model();
    // The item is going away, so the reference becomes the empty address. The change goes through
    // the model when there is one, and otherwise straight to `setValue`.
    if (code == ModelWillBeDestroyed || code == ItemWillBeDeleted) {
        qDebug() << "will delete";
        if (m)
            m->setParameterValue(id(), QVariant::fromValue(GraphAddress()));
        else
            setValue(QVariant::fromValue(GraphAddress()));
    } else if (code == ItemUpdated) {
        if (m)
            m->setParameterData(id(), RefreshRole, value());
    }
}

FileParameter::FileParameter() = default;

FileParameter::FileParameter(unsigned int id, const QString& path, int options, const QByteArray& titleId,
                             unsigned int dirty)
    : Parameter(id, QVariant(path), dirty, 0, DataFile), m_titleId(titleId), m_options(options)
{
}

unsigned int FileParameter::memoryUsage() const
{
    // QString holds two bytes per character, hence the doubling; `valueMemoryUsage` counts the
    // same way, so an 8-character path gives 2 * 8 + 16 = 32.
    qint64 total = Parameter::memoryUsage() + 2 * qint64(value().toString().size()) + 24;
    for (const QString& e : m_extensions)
        total += 2 * qint64(e.size());
    total += 2 * qint64(m_titleId.size());
    return unsigned(total);
}

unsigned int FileParameter::valueMemoryUsage(const QVariant& value) const
{
    return unsigned(2 * qint64(value.toString().size()) + 16);
}

void FileParameter::copyFrom(Parameter& other)
{
    Parameter::copyFrom(other);
    if (auto* o = dynamic_cast<FileParameter*>(&other)) {
        m_extensions = o->m_extensions;
        m_options = o->m_options;
        m_titleId = o->m_titleId;
    }
}

void FileParameter::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Parameter::readFromStream(stream, version);
    quint32 count = 0;
    stream >> count;
    QVector<QString> extensions;
    // Qt streams a QStringList as a count followed by its strings, which is the layout read here
    // entry by entry. All three fields wait in locals until the status is known to be good.
    if (!readCountedEntries<QString>(stream, std::int64_t(count), extensions))
        return;
    qint32 options = 0;
    QByteArray titleId;
    stream >> options >> titleId;
    if (stream.status() != QDataStream::Ok)
        return;
    m_extensions = QStringList(extensions.begin(), extensions.end());
    m_options = options;
    m_titleId = titleId;
}

void FileParameter::writeToStream(QDataStream& stream)
{
    Parameter::writeToStream(stream);
    // The cast fixes the options at four bytes, the width `readFromStream` expects.
    stream << m_extensions << qint32(m_options) << m_titleId;
}

QString FileParameter::startFolder() const
{
    const QString current = value().toString();
    // The current value is returned whole, so for a file this is the file's path and not its
    // folder. With no value, the folder remembered by `applyChoice` is used, then the home folder.
    if (!current.isEmpty())
        return current;
    QSettings store;
    store.beginGroup(QStringLiteral("app"));
    return store.value(QStringLiteral("importpath"), QDir::homePath()).toString();
}

QString FileParameter::filter() const
{
    QString text;
    // Extensions are held without a dot: "png" and "jpg" give " *.png *.jpg", with a leading
    // space. An empty list gives an empty text.
    for (const QString& e : m_extensions)
        text += QStringLiteral(" *.") + e;
    return text;
}

QString FileParameter::title() const
{
    if (!m_titleId.isEmpty())
        return translateString(m_titleId);
    return (m_options & FolderOption) ? QStringLiteral("Select Folder") : QStringLiteral("Select File");
}

void FileParameter::applyChoice(const QString& path)
{
    if (path.isEmpty())
        return;
    // Only a file choice updates the remembered folder: choosing /a/b.png stores /a. A folder
    // choice leaves the setting alone.
    if (!(m_options & FolderOption)) {
        QSettings store;
        store.beginGroup(QStringLiteral("app"));
        store.setValue(QStringLiteral("importpath"), QFileInfo(path).absolutePath());
    }
    if (AbstractParameterModel* m = model())
        m->setParameterValue(id(), QVariant(path));
    else
        setValue(QVariant(path));
}

void LibraryItemParameter::installPickSession(PickSession session)
{
    // The hook is found by its template arguments, so installing and starting must name the same
    // pair. A later install replaces the earlier hook.
    installedHook<LibraryItemParameter, LibraryItemParameter::PickSession>() = std::move(session);
}

void LibraryItemParameter::startPickSession()
{
    if (installedHook<LibraryItemParameter, LibraryItemParameter::PickSession>())
        installedHook<LibraryItemParameter, LibraryItemParameter::PickSession>()(this);
}

void FileParameter::installChooser(Chooser chooser)
{
    installedHook<FileParameter, FileParameter::Chooser>() = std::move(chooser);
}

void FileParameter::startPickSession()
{
    // The chooser returns the path, and an empty one changes nothing because `applyChoice` returns
    // at once.
    if (installedHook<FileParameter, FileParameter::Chooser>())
        applyChoice(installedHook<FileParameter, FileParameter::Chooser>()(this));
}

} // namespace krel
