// The knob drawings against the texts they are drawn over, measured with the editor's own drawing and
// text metrics at screen scales 1, 1.5 and 2: each drawing stays inside its knob's square at every angle
// of its travel; the widest caption of each parameter over its whole range fits the drawing's clear
// centre with a margin; and the drawing at either end of the travel keeps a margin from the name label.
#include "EditorTestSupport.h"

#include "IGraphicsMac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace editor_test;

// Units between a caption's glyphs and the drawing, and between the drawing and the name label.
constexpr float kMargin = 2.f;
constexpr float kHalf = 80.f; // half the knob's side

// How far a point (relative to the knob's centre) lies from a rectangle; 0 inside it.
float Distance(const IRECT& a, const IRECT& b)
{
    const float dx = std::max({0.f, a.L - b.R, b.L - a.R});
    const float dy = std::max({0.f, a.T - b.B, b.T - a.B});
    return std::hypot(dx, dy);
}

float NearestToCentre(const IRECT& r)
{
    return Distance(r, IRECT(0, 0, 0, 0));
}

float FarthestFromCentre(const IRECT& r)
{
    return std::hypot(std::max(std::abs(r.L), std::abs(r.R)), std::max(std::abs(r.T), std::abs(r.B)));
}

// What a drawing inks over the knob's travel, each pixel as a rectangle in units about the knob's centre.
struct Reach
{
    float clearRadius = std::numeric_limits<float>::infinity(); // nearest ink to the centre
    int pixelsOutside = 0;                                      // ink outside the knob's square
    std::vector<IRECT> atEnds;                                  // the ink at -135 and +135 degrees
};

// Screen scale at which the clear radius is measured: at 8 pixels a unit the anti-aliased rim of a pixel
// costs an eighth of what it costs at 1. Turning does not move ink nearer the centre, so the ends and the
// top suffice there.
constexpr float kFineScale = 8.f;

class KnobDrawingTest : public ::testing::TestWithParam<float>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(instance.plug, nullptr);
        NSScreen::mainScreen()->setBackingScaleFactor(GetParam());
        view = OpenEditor(instance.unit, window);
        ASSERT_NE(view, nullptr);
        g = instance.plug->GetUI();
    }

    void TearDown() override { NSScreen::mainScreen()->setBackingScaleFactor(1.0); }

    // The drawing turned to the angles, drawn alone at the screen scale on a canvas that holds it at every
    // angle (a corner of its square turns through 80 * sqrt(2) units from the centre).
    Reach Measure(const char* file, float screenScale, const std::vector<int>& angles)
    {
        constexpr float kCanvas = 240.f;
        constexpr float kCentre = kCanvas / 2;
        IGraphicsMac canvas(*instance.plug, static_cast<int>(kCanvas), static_cast<int>(kCanvas), 60, 1.f);
        canvas.SetScreenScale(screenScale);
        const ISVG svg = canvas.LoadSVG((TestFolders().resources + "/" + file).c_str());
        EXPECT_TRUE(svg.IsValid()) << file;
        const float scale = canvas.GetTotalScale();
        Reach reach;
        for (int angle : angles)
        {
            canvas.Draw(canvas.GetBounds()); // clears it: the canvas holds no control
            canvas.DrawRotatedSVG(svg, kCentre, kCentre, 2 * kHalf, 2 * kHalf, angle);
            for (int y = 0; y < canvas.ImageHeight(); ++y)
            {
                const unsigned char* row =
                    canvas.ImageData() + static_cast<std::ptrdiff_t>(y) * canvas.ImageStride();
                for (int x = 0; x < canvas.ImageWidth(); ++x)
                {
                    std::uint32_t argb = 0;
                    std::memcpy(&argb, row + 4 * x, 4);
                    if ((argb >> 24) == 0)
                        continue;
                    const IRECT pixel(static_cast<float>(x) / scale - kCentre,
                                      static_cast<float>(y) / scale - kCentre,
                                      static_cast<float>(x + 1) / scale - kCentre,
                                      static_cast<float>(y + 1) / scale - kCentre);
                    reach.clearRadius = std::min(reach.clearRadius, NearestToCentre(pixel));
                    reach.pixelsOutside +=
                        pixel.L < -kHalf || pixel.T < -kHalf || pixel.R > kHalf || pixel.B > kHalf;
                    if (std::abs(angle) == 135)
                        reach.atEnds.push_back(pixel);
                }
            }
        }
        return reach;
    }

    // At the test's scale, every whole degree of the travel; the clear radius at the fine scale.
    Reach Measure(const char* file)
    {
        std::vector<int> travel;
        for (int angle = -135; angle <= 135; ++angle)
            travel.push_back(angle);
        Reach reach = Measure(file, GetParam(), travel);
        reach.clearRadius = Measure(file, kFineScale, {-135, 0, 135}).clearRadius;
        return reach;
    }

    Instance instance;
    HostWindow window;
    NSView* view = nullptr;
    IGraphics* g = nullptr;
};

TEST_P(KnobDrawingTest, CaptionsAndLabelsClearTheDrawings)
{
    const std::map<std::string, Reach> reaches{{"knob.svg", Measure("knob.svg")},
                                               {"knobD.svg", Measure("knobD.svg")}};
    for (const auto& [file, reach] : reaches)
    {
        EXPECT_EQ(reach.pixelsOutside, 0) << file << " leaves its square";
        ASSERT_FALSE(reach.atEnds.empty()) << file;
    }

    for (int p = 0; p < 9; ++p)
    {
        SCOPED_TRACE(instance.plug->GetParam(p)->GetName());
        const Reach& reach = reaches.at(p <= 2 ? "knobD.svg" : "knob.svg");
        const IRECT square = g->GetControlWithTag(p)->GetRECT();
        const float cx = square.MW();
        const float cy = square.MH();

        // Every caption over the whole range: each step, or every quarter step and both ends.
        iplug::IParam* param = instance.plug->GetParam(p);
        auto* caption = static_cast<ICaptionControl*>(g->GetControl(2 + 3 * p));
        std::set<std::string> texts;
        const double step = param->GetStepped() ? param->GetStep() : param->GetStep() / 4;
        for (double v = param->GetMin();; v += step)
        {
            param->Set(std::min(v, param->GetMax()));
            caption->SetValueFromDelegate(param->GetNormalized());
            texts.insert(caption->GetStr());
            if (v >= param->GetMax())
                break;
        }
        param->SetToDefault();

        std::string widest;
        float widestRadius = 0;
        std::vector<std::string> pastTheSquare;
        for (const std::string& text : texts)
        {
            float radius = 0;
            IRECT ink;
            for (const IRECT& box : g->MeasureTextInk(caption->GetText(), text.c_str(), caption->GetRECT()))
            {
                const IRECT relative = box.GetTranslated(-cx, -cy);
                radius = std::max(radius, FarthestFromCentre(relative));
                ink = ink.Union(relative);
            }
            if (ink.L < -kHalf || ink.R > kHalf)
            {
                pastTheSquare.push_back(text);
                continue;
            }
            if (radius > widestRadius)
            {
                widestRadius = radius;
                widest = text;
            }
        }
        EXPECT_LE(widestRadius + kMargin, reach.clearRadius) << "'" << widest << "' of " << texts.size();
        // Freq from 999.5 to 1000 reads "1000 Hz": at 51.2 its glyphs reach past the knob's square (the text
        // is 173 units wide), so no drawing inside the square can leave them room.
        EXPECT_EQ(pastTheSquare, p == 2 ? std::vector<std::string>{"1000 Hz "} : std::vector<std::string>{});

        const IRECT label = g->GetControl(1 + 3 * p)->GetRECT().GetTranslated(-cx, -cy);
        float labelClearance = std::numeric_limits<float>::infinity();
        for (const IRECT& pixel : reach.atEnds)
            labelClearance = std::min(labelClearance, Distance(pixel, label));
        EXPECT_GE(labelClearance, kMargin);

        std::printf("scale %.1f %-7s widest '%s' reaches %.2f, clear radius %.2f: margin %.2f; label %.2f\n",
                    GetParam(), param->GetName(), widest.c_str(), widestRadius, reach.clearRadius,
                    reach.clearRadius - widestRadius, labelClearance);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, KnobDrawingTest, ::testing::Values(1.f, 1.5f, 2.f),
                         [](const ::testing::TestParamInfo<float>& p)
                         { return "Scale" + std::to_string(static_cast<int>(p.param * 10)); });
} // namespace
