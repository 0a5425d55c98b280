/*
 * Fills a graphics context with the editor's controls and wires the Mode knob to the group
 * visibility. The layout attaches the resizer, loads the font and drawings, then adds a label, a
 * caption and a knob for each parameter at the offsets in kKnobColumns. Each knob's control tag is
 * its parameter index and its group name comes from the parameter; the visibility code finds the
 * controls by these. Setting the action function and applying the visibility must therefore follow
 * the loop.
 */
#include "QuarnelEditor.h"

#include "IPlugEditorDelegate.h"
#include "ParamTable.h"

#include <iterator>

using namespace iplug::igraphics;

namespace
{
constexpr float kHandleSize = 20.f;
constexpr float kKnobSize = 160.f;
constexpr float kKnobTop = 20.f;
// The layout loop reads kKnobColumns by parameter index, so a new parameter needs its own column
// entry or the build stops here.
static_assert(std::size(kKnobColumns) == kParamCount);
// Mode, Flip and Freq use the detented drawing.
constexpr int kLastDetentedKnob = 2;

constexpr float kLabelSizeFactor = 0.14f;
constexpr float kCaptionSizeFactor = 0.32f;
constexpr float kSmallCaptionSizeFactor = 0.26f;
constexpr double kNameOffsetFactor = 0.2;

IText EditorText(float size, const IColor& color)
{
    return IText(size, color, "Roboto-Regular", EAlign::Center, EVAlign::Middle, 0.f, kEditorWhite,
                 kEditorBlack);
}
} // namespace

void LayoutEditor::operator()(IGraphics* pGraphics) const
{
    const float W = static_cast<float>(pGraphics->Width());
    const float H = static_cast<float>(pGraphics->Height());
    pGraphics->EnableMultiTouch(pGraphics->PlatformSupportsMultiTouch());

    pGraphics->AttachCornerResizer(new ICornerResizerNoDblClickControl(IRECT(0.f, 0.f, W, H), kHandleSize,
                                                                       kEditorTranslucent, kEditorBlack,
                                                                       kEditorBlack),
                                   EUIResizerMode::Scale, false);
    // Before the knob groups: each name label measures its text when it is attached.
    pGraphics->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    pGraphics->AttachPanelBackground(kEditorWhite);
    const ISVG knob = pGraphics->LoadSVG("knob.svg", "px", 72.f);
    const ISVG knobD = pGraphics->LoadSVG("knobD.svg", "px", 72.f);

    const IRECT bounds(0.f, 0.f, W, H);
    for (int paramIdx = 0; paramIdx < kParamCount; ++paramIdx)
        AddKnobGroup(*mPlug, pGraphics, paramIdx <= kLastDetentedKnob ? knobD : knob, kEditorBlack, paramIdx,
                     bounds, kKnobSize, kKnobColumns[paramIdx], kKnobTop, true, false);

    const UpdateGroupVisibility updateGroupVisibility{pGraphics, mPlug};
    // Tag 0 is the Mode knob, because AddKnobGroup tags each knob with its parameter index; the
    // lookup finds it only after the loop has run.
    pGraphics->GetControlWithTag(0)->SetActionFunction(updateGroupVisibility);
    // Applied once by hand so that the first view already matches the mode; null will do because
    // the argument is not used.
    updateGroupVisibility(nullptr);
}

void AddKnobGroup(const iplug::IEditorDelegate& plug, IGraphics* pGraphics, ISVG svg, IColor textColor,
                  int32_t paramIdx, IRECT bounds, float knobSize, float hOffset, float vOffset, bool showUnit,
                  bool smallCaption)
{
    const iplug::IParam* param = plug.GetParam(paramIdx);
    const char* group = param->GetGroup();

    const IRECT base(bounds.L + hOffset, bounds.T + 0.f, (bounds.L + knobSize) + hOffset,
                     (bounds.T + knobSize) + 0.f);
    // With a knob of 160 and a vOffset of 20 this is 160 * 0.2 + 20 = 52, so the name's rectangle
    // lies 32 units below that of the knob and caption.
    const float nameOffset =
        static_cast<float>(static_cast<double>(knobSize) * kNameOffsetFactor + static_cast<double>(vOffset));
    const IRECT nameRect = base.GetVShifted(nameOffset);
    const IRECT valueRect = base.GetVShifted(vOffset);

    IControl* label = pGraphics->AttachControl(
        new ITextControl(nameRect, param->GetName(), EditorText(kLabelSizeFactor * knobSize, textColor),
                         kEditorTransparent, true),
        kNoTag, group);
    label->SetParamIdx(paramIdx, 0);

    const float captionFactor = smallCaption ? kSmallCaptionSizeFactor : kCaptionSizeFactor;
    pGraphics->AttachControl(new ICaptionControl(valueRect, paramIdx,
                                                 EditorText(captionFactor * knobSize, textColor),
                                                 kEditorTransparent, showUnit),
                             kNoTag, group);

    pGraphics->AttachControl(new ISVGKnobControl(valueRect, svg, paramIdx), paramIdx, group);
}
