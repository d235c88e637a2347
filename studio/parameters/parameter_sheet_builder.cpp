/*
 * Holds the one process-wide builder pointer and forwards each SheetGroup step to it. A SheetGroup
 * reads the pointer once, when constructed, so a later install does not change the builder it
 * works with. A null group turns each step into a no-op that still returns the group object, which
 * keeps call chains valid.
 */
#include "studio/parameters/parameter_sheet_builder.h"

namespace krel {

namespace {

ParameterSheetBuilder* s_sheetBuilder = nullptr;

} // namespace

ParameterSheetBuilder::~ParameterSheetBuilder() = default;

ParameterSheetBuilder* ParameterSheetBuilder::installed()
{
    return s_sheetBuilder;
}

// Only the pointer is replaced: the previous builder is not deleted, and its lifetime stays with
// whoever made it.
void ParameterSheetBuilder::install(ParameterSheetBuilder* builder)
{
    s_sheetBuilder = builder;
}

// The group's initializer reads m_builder, so m_builder must stay declared before m_group in the
// class.
SheetGroup::SheetGroup(AbstractParameterModel* model, const QString& title)
    : m_builder(ParameterSheetBuilder::installed()), m_group(m_builder ? m_builder->makeGroup(model, title) : nullptr)
{
}

SheetGroup::SheetGroup(NodeCache* cache, const QString& title)
    : m_builder(ParameterSheetBuilder::installed()), m_group(m_builder ? m_builder->makeGroup(cache, title) : nullptr)
{
}

SheetGroup& SheetGroup::add(unsigned int id)
{
    if (m_group)
        m_builder->addRow(m_group, id);
    return *this;
}

SheetGroup& SheetGroup::add(std::initializer_list<unsigned int> ids)
{
    for (unsigned int id : ids)
        add(id);
    return *this;
}

SheetGroup& SheetGroup::expand(bool animated)
{
    if (m_group)
        m_builder->expand(m_group, animated);
    return *this;
}

SheetGroup& SheetGroup::contract(bool animated)
{
    if (m_group)
        m_builder->contract(m_group, animated);
    return *this;
}

SheetGroup& SheetGroup::setBackgroundColor(const QColor& color)
{
    if (m_group)
        m_builder->setBackgroundColor(m_group, color);
    return *this;
}

SheetGroup& SheetGroup::addTo(ParameterLayout* sheet)
{
    if (m_group)
        m_builder->addGroup(sheet, m_group);
    // Without a sheet the builder deleted the group.
    if (!sheet)
        m_group = nullptr;
    return *this;
}

} // namespace krel
