// Host threads change parameters and restore states while the editor runs on this thread: the editor
// follows at its ticks and no control is touched from another thread (run under the thread sanitizer).
#include "EditorTestSupport.h"

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace editor_test;

TEST(EditorThreadsTest, HostChangesWhileTheEditorRuns)
{
    Instance instance;
    ASSERT_NE(instance.plug, nullptr);
    HostWindow window;
    NSView* view = OpenEditor(instance.unit, window);
    ASSERT_NE(view, nullptr);

    // The snapshot is taken before the second thread starts and released only after the join,
    // because that thread reads it for each restore.
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof(state);
    ASSERT_EQ(AudioUnitGetProperty(instance.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                   &state, &size),
              noErr);

    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            // Mode cycles through 0 to 3 and Thresh climbs from -50 to -13, since i % 38 is at
            // most 37. The state goes back in at i = 0, 100 and so on up to 1900, 20 times in all.
            for (int i = 0; i < 2000; ++i)
            {
                AudioUnitSetParameter(instance.unit, kModeIn, kAudioUnitScope_Global, 0,
                                      static_cast<float>(i % 4), 0);
                AudioUnitSetParameter(instance.unit, kThresholdIn, kAudioUnitScope_Global, 0,
                                      static_cast<float>(-50 + i % 38), 0);
                if (i % 100 == 0)
                    AudioUnitSetProperty(instance.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global,
                                         0, &state, sizeof(state));
            }
            done = true;
        });
    int ticks = 0;
    // The host thread may finish early, so the loop still runs at least ten ticks.
    while (!done || ticks < 10)
    {
        view->displayIfNeeded();
        Drag(view, 300, 100, ticks % 2 ? -200 : 200); // the user moves Flip meanwhile
        ++ticks;
    }
    host.join();
    CFRelease(state);

    // A host write may land after the loop's last tick. With the thread joined, this write and one
    // more tick settle the editor, so the values below can be compared exactly.
    AudioUnitSetParameter(instance.unit, kModeIn, kAudioUnitScope_Global, 0, 3, 0);
    view->displayIfNeeded();
    IGraphics* g = instance.plug->GetUI();
    for (int p = 0; p < 9; ++p)
        EXPECT_EQ(g->GetControlWithTag(p)->GetValue(), instance.plug->GetParam(p)->GetNormalized()) << p;
    EXPECT_STREQ(static_cast<ITextControl*>(g->GetControl(2))->GetStr(), "L&S ");
}
} // namespace
