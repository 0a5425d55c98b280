/*
 * Checks the editor delegate base class through a subclass that records each parameter report.
 * Changes from the host, a reset and the editor all have to end in ParamChangeCallback, and the
 * recorded pairs show both the order of the reports and the value held at that moment.
 */
#include "IPlugEditorDelegate.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
class RecordingDelegate : public iplug::IEditorDelegate
{
public:
    RecordingDelegate() : IEditorDelegate(3)
    {
        for (int i = 0; i < NParams(); ++i)
            GetParam(i)->InitDouble("p", 0.0, 0.0, 10.0, 1.0);
    }

    void ParamChangeCallback(int paramIdx) override
    {
        // The value is read during the callback, so a report sent before the new value was stored
        // would show the old one.
        calls.emplace_back(paramIdx, GetParam(paramIdx)->Value());
    }

    std::vector<std::pair<int, double>> calls;
};

TEST(IEditorDelegate, MakesTheParameterObjects)
{
    RecordingDelegate delegate;
    EXPECT_EQ(delegate.NParams(), 3);
    EXPECT_NE(delegate.GetParam(2), nullptr);
    // Valid indices are 0 to 2; one past the end and negative indices give null.
    EXPECT_EQ(delegate.GetParam(3), nullptr);
    EXPECT_EQ(delegate.GetParam(-1), nullptr);
    EXPECT_EQ(delegate.OpenWindow(nullptr), nullptr);
}

TEST(IEditorDelegate, ThreeArgumentChangePassesTheIndexOn)
{
    RecordingDelegate delegate;
    delegate.OnParamChange(1, iplug::kHost);
    delegate.OnParamChange(2, iplug::kUI, 17);
    // The source and the offset 17 leave no trace in the report, and the values stay 0.0 because a
    // change report does not set anything.
    EXPECT_EQ(delegate.calls, (std::vector<std::pair<int, double>>{{1, 0.0}, {2, 0.0}}));
}

TEST(IEditorDelegate, ResetReportsEveryParameterInIndexOrder)
{
    RecordingDelegate delegate;
    delegate.OnParamReset(iplug::kPresetRecall);
    EXPECT_EQ(delegate.calls, (std::vector<std::pair<int, double>>{{0, 0.0}, {1, 0.0}, {2, 0.0}}));
}

TEST(IEditorDelegate, EditFromUIStoresBeforeReporting)
{
    RecordingDelegate delegate;
    delegate.SendParameterValueFromUI(1, 0.34); // 3.4 -> 3.4 (not stepped)
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].first, 1);
    EXPECT_DOUBLE_EQ(delegate.calls[0].second, 3.4);
    // There is no parameter 7, so the edit is dropped without a report and the count stays at 1.
    delegate.SendParameterValueFromUI(7, 0.5);
    EXPECT_EQ(delegate.calls.size(), 1u);
}
} // namespace
