// Which knob groups are shown: per Mode when the editor opens, kept through host changes of Mode (which
// reach the editor from any thread without an action function), re-applied by edits on the Mode knob;
// hidden knobs take no mouse, a right-click changes nothing; and the pixels that show it.
#include "EditorTestSupport.h"

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace
{
using namespace editor_test;

class GroupVisibilityTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(instance.plug, nullptr); }

    void Open()
    {
        view = OpenEditor(instance.unit, window);
        ASSERT_NE(view, nullptr);
        g = instance.plug->GetUI();
    }

    void HostSet(int paramIdx, float value)
    {
        ASSERT_EQ(AudioUnitSetParameter(instance.unit, static_cast<UInt32>(paramIdx), kAudioUnitScope_Global,
                                        0, value, 0),
                  noErr);
    }

    float HostGet(int paramIdx)
    {
        float value = 0;
        EXPECT_EQ(AudioUnitGetParameter(instance.unit, static_cast<UInt32>(paramIdx), kAudioUnitScope_Global,
                                        0, &value),
                  noErr);
        return value;
    }

    std::array<float, 9> Values()
    {
        std::array<float, 9> values{};
        for (int i = 0; i < 9; ++i)
            values[static_cast<std::size_t>(i)] = HostGet(i);
        return values;
    }

    std::string Caption(int paramIdx)
    {
        return static_cast<ITextControl*>(g->GetControl(2 + 3 * paramIdx))->GetStr();
    }

    // Which of the parameters from Freq on have their groups shown, as a bit per parameter.
    unsigned ShownGroups()
    {
        unsigned shown = 0;
        for (int p = kFrequencyIn; p < kParamCount; ++p)
        {
            if (GroupHidden(g, p, false))
                shown |= 1u << p;
            else
                EXPECT_TRUE(GroupHidden(g, p, true)) << "group " << p << " partly hidden";
        }
        return shown;
    }

    Instance instance;
    HostWindow window;
    NSView* view = nullptr;
    IGraphics* g = nullptr;
};

// Sets of shown knob groups, one bit per parameter index (as ShownGroups gives them).
constexpr unsigned Bit(ParamIndex paramIdx)
{
    return 1u << paramIdx;
}
constexpr unsigned kFreqShown = Bit(kFrequencyIn);
constexpr unsigned kAttackSustainSensShown = Bit(kAttackIn) | Bit(kSustainIn) | Bit(kSensitivityIn);
constexpr unsigned kThreshReleaseLinkShown = Bit(kThresholdIn) | Bit(kReleaseIn) | Bit(kStereoLinkLsIn);

struct ModeCase
{
    int mode;
    const char* text;
    unsigned shown;
};

class VisibilityPerModeTest : public GroupVisibilityTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(VisibilityPerModeTest, OpensWithTheGroupsOfTheMode)
{
    const ModeCase& c = GetParam();
    HostSet(kModeIn, static_cast<float>(c.mode));
    Open();
    EXPECT_EQ(Caption(kModeIn), std::string(c.text) + " ");
    EXPECT_EQ(ShownGroups(), c.shown);
    EXPECT_TRUE(GroupHidden(g, 0, false));
    EXPECT_TRUE(GroupHidden(g, 1, false));
    EXPECT_FALSE(g->GetControl(0)->IsHidden());

    // Pixels: the panel is white around the knobs; a column holds drawing exactly when a group in it is
    // shown.
    const auto bitmap = Snapshot(view);
    ASSERT_EQ(bitmap->pixelsWide(), 1000);
    EXPECT_EQ(NonWhitePixels(*bitmap, IRECT(0, 0, 1000, 18)), 0);
    EXPECT_EQ(NonWhitePixels(*bitmap, IRECT(185, 0, 215, 200)), 0);
    const bool columnShown[5] = {true, true,
                                 (c.shown & (Bit(kFrequencyIn) | Bit(kAttackIn) | Bit(kThresholdIn))) != 0,
                                 (c.shown & (Bit(kSustainIn) | Bit(kReleaseIn))) != 0,
                                 (c.shown & (Bit(kSensitivityIn) | Bit(kStereoLinkLsIn))) != 0};
    for (int col = 0; col < 5; ++col)
    {
        const float left = 20.f + 200.f * static_cast<float>(col);
        const int drawn = NonWhitePixels(*bitmap, IRECT(left, 20, left + 160, 180));
        if (columnShown[col])
            EXPECT_GT(drawn, 1000) << "column " << col + 1;
        else
            EXPECT_EQ(drawn, 0) << "column " << col + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, VisibilityPerModeTest,
                         ::testing::Values(ModeCase{0, "C&S", 0}, ModeCase{1, "L&H", kFreqShown},
                                           ModeCase{2, "A&S", kAttackSustainSensShown},
                                           ModeCase{3, "L&S", kThreshReleaseLinkShown}));

TEST_F(GroupVisibilityTest, ColumnsThreeToFiveArePlainWhiteInCentreSide)
{
    Open();
    const auto bitmap = Snapshot(view);
    // Everything right of Flip's column, short of the corner handle's square.
    EXPECT_EQ(NonWhitePixels(*bitmap, IRECT(400, 0, 1000, 180)), 0);
    EXPECT_EQ(NonWhitePixels(*bitmap, IRECT(400, 180, 980, 200)), 0);
}

// A host thread sets Mode, and another restores a state: the knob and caption follow at the view's next
// tick on this thread, the shown groups stay those of the last application.
TEST_F(GroupVisibilityTest, HostChangesOfModeMoveTheKnobButKeepTheGroups)
{
    Open();
    view->displayIfNeeded();
    const long frames = g->NFramesDrawn();
    view->displayIfNeeded();
    EXPECT_EQ(g->NFramesDrawn(), frames) << "an idle tick draws nothing";

    std::thread([this] { HostSet(kModeIn, 2); }).join();
    EXPECT_EQ(Caption(kModeIn), "C&S ") << "nothing moves before the tick";
    view->displayIfNeeded();
    EXPECT_DOUBLE_EQ(g->GetControlWithTag(kModeIn)->GetValue(), 2.0 / 3.0);
    EXPECT_EQ(Caption(kModeIn), "A&S ");
    EXPECT_EQ(ShownGroups(), 0u);
    EXPECT_EQ(g->NFramesDrawn(), frames + 1);

    // A saved state with Mode "L&S" and Thresh -20, restored from another thread.
    CFPropertyListRef state = nullptr;
    HostSet(kModeIn, 3);
    HostSet(kThresholdIn, -20);
    UInt32 size = sizeof(state);
    ASSERT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                   &state, &size),
              noErr);
    HostSet(kModeIn, 1);
    HostSet(kThresholdIn, -30);
    view->displayIfNeeded();
    std::thread(
        [&]
        {
            EXPECT_EQ(AudioUnitSetProperty(instance.unit, kAudioUnitProperty_ClassInfo,
                                           kAudioUnitScope_Global, 0, &state, sizeof(state)),
                      noErr);
        })
        .join();
    CFRelease(state);
    view->displayIfNeeded();
    EXPECT_EQ(Caption(kModeIn), "L&S ");
    EXPECT_EQ(Caption(kThresholdIn), "-20 dB");
    EXPECT_DOUBLE_EQ(g->GetControlWithTag(kThresholdIn)->GetValue(), 30.0 / 38.0);
    EXPECT_EQ(ShownGroups(), 0u);
}

TEST_F(GroupVisibilityTest, EditsOnTheModeKnobReapplyTheRule)
{
    Open();
    HostSet(kModeIn, 2); // the host: A&S, groups stay hidden
    view->displayIfNeeded();
    ASSERT_EQ(ShownGroups(), 0u);

    // A drag step that stays within A&S re-applies the rule.
    Drag(view, 100, 100, -2);
    EXPECT_EQ(HostGet(kModeIn), 2.f);
    EXPECT_EQ(ShownGroups(), kAttackSustainSensShown);

    // A drag into L&S (a third of the travel up).
    Drag(view, 100, 100, -240);
    EXPECT_EQ(HostGet(kModeIn), 3.f);
    EXPECT_EQ(ShownGroups(), kThreshReleaseLinkShown);
    EXPECT_EQ(Caption(kModeIn), "L&S ");

    // A double-click sets Mode back to C&S and hides all seven groups.
    DoubleClick(view, 100, 100);
    EXPECT_EQ(HostGet(kModeIn), 0.f);
    EXPECT_EQ(ShownGroups(), 0u);

    // A wheel notch: up to L&H.
    Wheel(view, 100, 100, 1);
    EXPECT_EQ(HostGet(kModeIn), 1.f);
    EXPECT_EQ(ShownGroups(), kFreqShown);
}

TEST_F(GroupVisibilityTest, HiddenKnobsTakeNoMouse)
{
    HostSet(kModeIn, 1); // L&H: Freq shown in column three, Attack and Thresh hidden above it
    Open();
    const auto before = Values();
    Drag(view, 500, 100, -64);
    const auto after = Values();
    EXPECT_GT(after[2], before[2]);
    for (int p : {0, 1, 3, 4, 5, 6, 7, 8})
        EXPECT_EQ(after[static_cast<std::size_t>(p)], before[static_cast<std::size_t>(p)]) << p;

    // Columns four and five hold only hidden knobs: nothing there reacts.
    DoubleClick(view, 700, 100);
    Drag(view, 900, 100, -64);
    EXPECT_EQ(Values(), after);
}

TEST_F(GroupVisibilityTest, RightClickAndControlClickChangeNothing)
{
    HostSet(kModeIn, 3);
    HostSet(kThresholdIn, -20);
    Open();
    const auto before = Values();
    const std::string thresh = Caption(kThresholdIn);
    for (double x : {100.0, 300.0, 500.0, 700.0, 900.0})
    {
        view->rightMouseDown(Event(NSEventTypeRightMouseDown, x, 100));
        view->mouseDragged(Event(NSEventTypeLeftMouseDragged, x, 0));
        view->rightMouseUp(Event(NSEventTypeRightMouseUp, x, 0));
        view->mouseDown(Event(NSEventTypeLeftMouseDown, x, 100, 1, NSEventModifierFlagControl));
        view->mouseDragged(Event(NSEventTypeLeftMouseDragged, x, 0, 1, NSEventModifierFlagControl));
        view->mouseUp(Event(NSEventTypeLeftMouseUp, x, 0, 1, NSEventModifierFlagControl));
        view->mouseDown(Event(NSEventTypeLeftMouseDown, x, 100, 2, NSEventModifierFlagControl));
    }
    view->displayIfNeeded();
    EXPECT_EQ(Values(), before);
    EXPECT_EQ(Caption(kThresholdIn), thresh);
    EXPECT_EQ(ShownGroups(), kThreshReleaseLinkShown);
}
} // namespace
