/*
 * Gives every gesture handler a do-nothing default, so a modifier overrides just what it needs;
 * one left with this release answer of 0 is ended by its first click.
 */
#include "studio/tools/tool_modifier.h"

namespace krel {

ToolModifier::~ToolModifier() = default;
int ToolModifier::mousePressEvent(const ToolContext&) { return 0; }
void ToolModifier::mouseMoveEvent(const ToolContext&) {}
int ToolModifier::mouseReleaseEvent(const ToolContext&) { return 0; }
void ToolModifier::keyPressEvent(const ToolContext&) {}
void ToolModifier::keyReleaseEvent(const ToolContext&) {}
void ToolModifier::snap(const point_d&, QVector<SnapResult>&, ViewportController*) {}
void ToolModifier::commitModifier() {}

} // namespace krel
