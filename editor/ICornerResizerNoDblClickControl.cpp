/*
 * Replaces the base class's double-click handling with an empty body.
 */
#include "QuarnelEditor.h"

ICornerResizerNoDblClickControl::~ICornerResizerNoDblClickControl() = default;

void ICornerResizerNoDblClickControl::OnMouseDblClick(float, float, const iplug::igraphics::IMouseMod&) {}
