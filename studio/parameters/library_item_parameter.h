#pragma once
// A reference to an item of the project's library, held as the item's
// address. The parameter listens to the item it refers to: when the item
// goes, the value becomes the empty address through the model.
//
// What reaches the library, its node items and the picker sits on higher
// floors, which install it: the links (`LibraryItemParameter::Links`,
// studio/nodes/library_item_parameter_links.cpp) and the picker
// (studio/parameter_views/pick_handler.cpp).

#include "studio/core/event_dispatcher.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/parameter.h"

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

namespace krel {

class AbstractParameterModel;
class LibraryItem;

class LibraryItemParameter : public Parameter, public IEventListener
{
public:
    static const QByteArray TypeName;

    LibraryItemParameter();
    // Does not register with the referenced item.
    LibraryItemParameter(unsigned int id, const QVector<QByteArray>& allowedTypes, const GraphAddress& value,
                         unsigned int dirty);
    // Stops listening to the referenced item.
    ~LibraryItemParameter() override;

    // Moves the registration from the old item to the new one.
    bool setValue(const QVariant& value) override;
    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    void copyFrom(Parameter& other) override;
    void activate() override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    QVector<QByteArray> allowedTypes() const { return m_allowedTypes; }
    void setAllowedTypes(const QVector<QByteArray>& types) { m_allowedTypes = types; }
    QVector<GraphAddress> blockList() const { return m_blockList; }
    void setBlockList(const QVector<GraphAddress>& list) { m_blockList = list; }

    // Opens the library item picker; the picked item becomes the value
    // through the model. Nothing while no picker is installed.
    void startPickSession();
    // Opens a picker for the parameter; the parameter views install it when
    // the library loads.
    using PickSession = std::function<void(LibraryItemParameter*)>;
    static void installPickSession(PickSession session);
    // The open picker writing into this parameter. The parameter closes it
    // when it goes, and a new picker replaces the one open before, so no
    // picker outlives what it writes into.
    void setPickWindow(QObject* window);
    QObject* pickWindow() const { return m_pickWindow.window.data(); }

    // Whether `candidate` may be referred to from `item` without a loop of
    // references. A loop among other items ends the walk too.
    static bool checkFinite(LibraryItem* item, LibraryItem* candidate);

    // What the parameter needs of the library items and the nodes, which
    // sit above this floor; the node kinds' floor installs it when the
    // library loads. While none is installed the parameter registers with
    // no item and every reference counts as finite.
    class Links
    {
    public:
        virtual ~Links() = default;
        // Registers `listener` with `item` under `key` (`on`), or takes it off.
        virtual void listen(LibraryItem* item, IEventListener* listener, bool on, const QByteArray& key) const = 0;
        // Marks `model` dirty when it is a node.
        virtual void markDirty(AbstractParameterModel* model) const = 0;
        // What `checkFinite` answers for two items.
        virtual bool checkFinite(LibraryItem* item, LibraryItem* candidate) const = 0;
    };
    static void installLinks(const Links* links);
    // The links installed; null before.
    static const Links* installedLinks();

private:
    // Registration with the referenced item.
    void listenTo(const GraphAddress& address, bool on, const QByteArray& key);
    QVector<QByteArray> m_allowedTypes;
    QVector<GraphAddress> m_blockList;
    // Copies of the parameter open no picker of their own.
    struct PickWindow
    {
        PickWindow() = default;
        PickWindow(const PickWindow&) {}
        PickWindow& operator=(const PickWindow&) { return *this; }
        QPointer<QObject> window;
    } m_pickWindow;
};

// The path of a file or folder on disk.
class FileParameter : public Parameter
{
public:
    // Bit that makes the chooser pick a folder.
    enum : int { FolderOption = 2 };

    FileParameter();
    FileParameter(unsigned int id, const QString& path, int options, const QByteArray& titleId,
                  unsigned int dirty);

    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
    void copyFrom(Parameter& other) override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream) override;

    QStringList extensions() const { return m_extensions; }
    void setExtensions(const QStringList& extensions) { m_extensions = extensions; }
    QByteArray titleId() const { return m_titleId; }
    void setTitleId(const QByteArray& id) { m_titleId = id; }
    int options() const { return m_options; }
    void setOptions(int bits, bool on) { m_options = on ? (m_options | bits) : (m_options & ~bits); }

    // The folder a file chooser starts in: the current value, else the
    // "importpath" setting of the group "app", else the home folder.
    QString startFolder() const;
    // " *.<ext>" for each extension.
    QString filter() const;
    // "Select Folder" or "Select File", or the translated title id.
    QString title() const;
    // Asks for a file or folder; the answer becomes the value through the
    // model. A cancelled chooser changes nothing, and so does asking while
    // no chooser is installed.
    void startPickSession();
    // Asks a person for the parameter's file or folder, empty when they
    // cancel; the parameter views install it when the library loads.
    using Chooser = std::function<QString(const FileParameter*)>;
    static void installChooser(Chooser chooser);
    // What the chooser answered; empty for a cancelled one. In file mode the
    // chosen file's folder becomes the next start folder.
    void applyChoice(const QString& path);

private:
    QStringList m_extensions;
    QByteArray m_titleId;
    int m_options = 0;
};

} // namespace krel
