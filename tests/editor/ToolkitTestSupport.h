// Shared by the toolkit suites and the editor benchmarks: a delegate with nine parameters that records
// the user-edit road, and a layout built like the editor's (panel, corner resizer, nine knob groups).
#pragma once

#include "IControls.h"
#include "IGraphicsEditorDelegate.h"
#include "IGraphicsMac.h"
#include "QuarnelEditor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace toolkit_test
{
using namespace iplug::igraphics;

inline const std::string kFontPath = QUARNEL_TEST_FONT;
inline const std::string kResourcesDir = QUARNEL_RESOURCES_DIR;
inline constexpr int kWidth = 1000;
inline constexpr int kHeight = 200;
inline constexpr float kKnobSize = 160.f;

// One step of the user-edit road or of a host change, as the delegate saw it.
struct RoadEvent
{
    enum Kind
    {
        Begin,
        Send,
        End,
        Action
    } kind;
    int paramIdx;
    double value; // Send: the parameter's value after it was stored; Action: the bound parameter's value
};

class FakeDelegate : public IGEditorDelegate
{
public:
    FakeDelegate() : IGEditorDelegate(9)
    {
        using iplug::IParam;
        struct Row
        {
            const char* name;
            double def, min, max, step;
            const char* label;
            int flags;
            const char* group;
        };
        const Row rows[9] = {{"Mode", 0, 0, 3, 1, "", IParam::kFlagStepped, "GroupSelect"},
                             {"Flip", 0, 0, 1, 1, "", IParam::kFlagStepped, ""},
                             {"Freq", 1000, 20, 20000, 0.01, "Hz", 0, "L&H"},
                             {"Attack", 8, 1, 500, 0.1, "ms", 0, "A&S"},
                             {"Sustain", 100, 1, 1000, 0.1, "ms", 0, "A&S"},
                             {"Sens", 0, 0, 100, 0.1, "%", 0, "A&S"},
                             {"Thresh", -30, -60, 0, 0.1, "dB", 0, "L&S"},
                             {"Release", 100, 1, 1000, 0.1, "ms", 0, "L&S"},
                             {"Link", 100, 0, 100, 0.1, "%", 0, "L&S"}};
        for (int i = 0; i < 9; ++i)
        {
            const Row& r = rows[i];
            GetParam(i)->InitDouble(r.name, r.def, r.min, r.max, r.step, r.label, r.flags, r.group);
        }
        const char* modes[4] = {"C&S", "L&H", "A&S", "L&S"};
        for (int v = 0; v < 4; ++v)
            GetParam(0)->SetDisplayText(v, modes[v]);
        GetParam(1)->SetDisplayText(0, "Off");
        GetParam(1)->SetDisplayText(1, "On");
    }

    void BeginInformHostOfParamChangeFromUI(int paramIdx) override
    {
        events.push_back({RoadEvent::Begin, paramIdx, 0});
    }
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override
    {
        IGEditorDelegate::SendParameterValueFromUI(paramIdx, normalizedValue);
        events.push_back({RoadEvent::Send, paramIdx, GetParam(paramIdx)->Value()});
    }
    void EndInformHostOfParamChangeFromUI(int paramIdx) override
    {
        events.push_back({RoadEvent::End, paramIdx, 0});
    }

    int CountOf(RoadEvent::Kind kind) const
    {
        int n = 0;
        for (const RoadEvent& e : events)
            n += e.kind == kind;
        return n;
    }

    std::vector<RoadEvent> events;
};

// The mode text of parameter 0 picks the visible groups; Mode and Flip stay visible.
inline void ApplyVisibility(IGraphics* g, FakeDelegate& dlg)
{
    const std::string mode = dlg.GetParam(0)->GetDisplayText(dlg.GetParam(0)->Value());
    for (int i = 2; i < 9; ++i)
        g->HideControl(i, true);
    g->ForControlInGroup(mode.c_str(), [](IControl* c) { c->Hide(false); });
}

// Built like the editor's layout: resizer, font, panel, drawings, then label, caption and knob per
// parameter; the Mode knob re-applies the visibility after each user edit.
inline void LayOutKnobs(IGraphics* g, FakeDelegate& dlg)
{
    const float W = static_cast<float>(g->Width());
    const float H = static_cast<float>(g->Height());
    g->EnableMultiTouch(g->PlatformSupportsMultiTouch());
    g->AttachCornerResizer(new ICornerResizerControl(IRECT(0, 0, W, H), 20.f, IColor(10, 0, 0, 0),
                                                     IColor(255, 0, 0, 0), IColor(255, 0, 0, 0)),
                           EUIResizerMode::Scale, false);
    g->LoadFont("Roboto-Regular", kFontPath.c_str());
    g->AttachPanelBackground(IColor(255, 255, 255, 255));
    const ISVG knob = g->LoadSVG((kResourcesDir + "/knob.svg").c_str(), "px", 72.f);
    const ISVG knobD = g->LoadSVG((kResourcesDir + "/knobD.svg").c_str(), "px", 72.f);
    for (int i = 0; i < 9; ++i)
    {
        const float c = kKnobColumns[i];
        const IRECT value(c, 20, c + kKnobSize, 20 + kKnobSize);
        const IRECT name(c, 52, c + kKnobSize, 52 + kKnobSize);
        const char* group = dlg.GetParam(i)->GetGroup();
        const IColor transparent(0, 0, 0, 0);
        g->AttachControl(
             new ITextControl(name, dlg.GetParam(i)->GetName(), IText(0.14f * kKnobSize), transparent, true),
             kNoTag, group)
            ->SetParamIdx(i);
        g->AttachControl(new ICaptionControl(value, i, IText(0.32f * kKnobSize), transparent, true), kNoTag,
                         group);
        g->AttachControl(new ISVGKnobControl(value, i < 3 ? knobD : knob, i), i, group);
    }
    g->GetControlWithTag(0)->SetActionFunction([g, &dlg](IControl*) { ApplyVisibility(g, dlg); });
    ApplyVisibility(g, dlg);
}

// A delegate whose editor is the layout above.
class FakePlugin : public FakeDelegate
{
public:
    FakePlugin()
    {
        mMakeGraphicsFunc = [this]() -> IGraphics*
        {
            ++made;
            return new IGraphicsMac(*this, kWidth, kHeight, 60, 1.f);
        };
        mLayoutFunc = [this](IGraphics* g)
        {
            ++laidOut;
            LayOutKnobs(g, *this);
        };
    }

    int made = 0;
    int laidOut = 0;
};

// One pixel of a premultiplied ARGB image, as alpha, red, green, blue.
inline IColor PixelAt(const unsigned char* data, int stride, int x, int y)
{
    std::uint32_t p = 0;
    std::memcpy(&p, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
    return IColor(static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xFF),
                  static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
}

inline IColor PixelAt(const IGraphics& g, int x, int y)
{
    return PixelAt(g.ImageData(), g.ImageStride(), x, y);
}

inline void DrawPending(IGraphics& g)
{
    IRECT area;
    if (g.IsDirty(area))
        g.Draw(area);
}
} // namespace toolkit_test
