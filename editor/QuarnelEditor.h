// The editor: the graphics-context factory, the layout of the nine knob groups, the group visibility
// of the Mode knob and the corner handle. The factory and the layout are the callables the plug-in
// registers with the framework's editor delegate; each holds the plug-in object, seen through the
// framework's delegate interfaces, and reaches its parameters by index.
#pragma once

#include "IControls.h"
#include "IGraphics.h"

#include <cstdint>

namespace iplug
{
class IEditorDelegate;
} // namespace iplug

inline const iplug::igraphics::IColor kEditorWhite(255, 255, 255, 255);
inline const iplug::igraphics::IColor kEditorBlack(255, 0, 0, 0);
inline const iplug::igraphics::IColor kEditorTranslucent(10, 0, 0, 0);
inline const iplug::igraphics::IColor kEditorTransparent(0, 0, 0, 0);

// Makes the editor's macOS graphics context: the plug-in's editor size (1000 x 200 units), 60 frames a
// second, draw scale 1, with the plug-in's bundle identifier and the shared-resources sub-path "Quarnel".
// The caller owns it.
struct MakeEditorGraphics
{
    iplug::igraphics::IGEditorDelegate* mPlug;
    int mWidth;
    int mHeight;
    const char* mBundleID; // lives as long as the plug-in

    iplug::igraphics::IGraphics* operator()() const;
};

// Fills a fresh context: corner handle, font, white panel, knob drawings, the nine knob groups, the
// Mode knob's action function and the first application of the group visibility.
struct LayoutEditor
{
    const iplug::IEditorDelegate* mPlug;

    void operator()(iplug::igraphics::IGraphics* pGraphics) const;
};

// Shows the knob groups of the mode that Mode's display text names, beside Mode and Flip. The Mode
// knob's action function; the edited control is not used.
struct UpdateGroupVisibility
{
    iplug::igraphics::IGraphics* mGraphics;
    const iplug::IEditorDelegate* mPlug;

    void operator()(iplug::igraphics::IControl* pCaller) const;
};

// One knob group of the editor for one of the plug-in's parameters: its name label, its value caption and
// its knob, in the parameter's group.
void AddKnobGroup(const iplug::IEditorDelegate& plug, iplug::igraphics::IGraphics* pGraphics,
                  iplug::igraphics::ISVG svg, iplug::igraphics::IColor textColor, int32_t paramIdx,
                  iplug::igraphics::IRECT bounds, float knobSize, float hOffset, float vOffset, bool showUnit,
                  bool smallCaption);

// Un-hides the control.
void ShowControl(iplug::igraphics::IControl* pControl);

// The corner handle that scales the editor; a double-click on it does nothing.
class ICornerResizerNoDblClickControl : public iplug::igraphics::ICornerResizerControl
{
public:
    using ICornerResizerControl::ICornerResizerControl;
    ~ICornerResizerNoDblClickControl() override;

    void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
};

// Horizontal offset of each parameter's knob group, by parameter index: five columns, the mode-dependent
// sets on top of each other in columns three to five.
inline constexpr float kKnobColumns[] = {20.f, 220.f, 420.f, 420.f, 620.f, 820.f, 420.f, 620.f, 820.f};
