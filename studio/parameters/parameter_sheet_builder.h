#pragma once
// What the model's floors say of a parameter panel: groups of parameter
// rows under a title on a model, added in order to a parameter sheet
// (`ParameterLayout`), the panel that holds one sheet, and the rows of a
// tool options bar. The sheet, its groups and the options bar are widgets
// of the parameter views, which the floors below know only by name; the
// views install the one builder that makes them (when the library loads),
// and the layouts of nodes, tools, viewport layers and plug-ins go through
// it. With nothing installed every step does nothing.
//
// Threading: GUI thread only.

#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>

class QColor;
class QWidget;

namespace krel {

class AbstractParameterModel;
class NodeCache;
class ParameterLayout;
class ParameterToolbar;
class ParameterViewGroup;

class ParameterSheetBuilder
{
public:
    virtual ~ParameterSheetBuilder();

    // The builder the parameter views installed; null before.
    static ParameterSheetBuilder* installed();
    static void install(ParameterSheetBuilder* builder);

    // A new, empty group on the model (or on the node's cache as the
    // model), on no sheet yet.
    virtual ParameterViewGroup* makeGroup(AbstractParameterModel* model, const QString& title) = 0;
    virtual ParameterViewGroup* makeGroup(NodeCache* cache, const QString& title) = 0;
    // A row for the model's parameter; an unknown one is refused by the
    // group with a warning.
    virtual void addRow(ParameterViewGroup* group, unsigned int id) = 0;
    virtual void expand(ParameterViewGroup* group, bool animated) = 0;
    virtual void contract(ParameterViewGroup* group, bool animated) = 0;
    virtual void setBackgroundColor(ParameterViewGroup* group, const QColor& color) = 0;
    // The sheet takes the group over and lists it among its groups; with
    // no sheet the group is deleted.
    virtual void addGroup(ParameterLayout* sheet, ParameterViewGroup* group) = 0;
    // Gives `panel` a new sheet with an empty id, laid out by `fill` and
    // ended, in a vertical box with no spacing and a margin of 6; nothing
    // for a null panel.
    virtual void buildPanel(QWidget* panel, const std::function<void(ParameterLayout*)>& fill) = 0;
    // The compact view of the model's parameter on the options bar.
    virtual void addToolbarParameter(ParameterToolbar* toolbar, AbstractParameterModel* model,
                                     unsigned int id) = 0;
    // The value the cache holds for the parameter: layouts that show a row
    // only for some values read it here. Invalid for a null cache.
    virtual QVariant cacheValue(NodeCache* cache, unsigned int id) = 0;
    // The data type of the cache's output `port`, for layouts that differ
    // by what the model makes (`DataType`); `DataUnknown` for a null cache.
    virtual int cacheOutputType(NodeCache* cache, unsigned int port) = 0;
};

// One group being filled, through the installed builder: made when
// constructed, handed to a sheet by addTo, still reachable afterwards
// (null after addTo with no sheet, and while nothing is installed).
class SheetGroup
{
public:
    SheetGroup(AbstractParameterModel* model, const QString& title);
    SheetGroup(NodeCache* cache, const QString& title);

    SheetGroup& add(unsigned int id);
    SheetGroup& add(std::initializer_list<unsigned int> ids);
    template <class Ids>
    SheetGroup& addAll(const Ids& ids)
    {
        for (unsigned int id : ids)
            add(id);
        return *this;
    }
    SheetGroup& expand(bool animated);
    SheetGroup& contract(bool animated);
    SheetGroup& setBackgroundColor(const QColor& color);
    SheetGroup& addTo(ParameterLayout* sheet);

    ParameterViewGroup* group() const { return m_group; }

private:
    ParameterSheetBuilder* m_builder;
    ParameterViewGroup* m_group;
};

} // namespace krel
