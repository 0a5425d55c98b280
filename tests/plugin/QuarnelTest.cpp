/*
 * Constructs the plug-in as a host would and examines what the constructor leaves behind, before
 * any reset or audio. The checks go from what a host can ask for (identity, editor size, buses,
 * presets) to the inner state: the processor, the parameter queue and the bindings that carry
 * parameter values into the processor. Pruning presets and calling setters change the plug-in,
 * which is harmless to the other tests because the fixture makes a new one for each.
 */
#include "Quarnel.h"

#include "IPlugUtilities.h"
#include "QuarnelConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
class QuarnelConstruction : public ::testing::Test
{
protected:
    QuarnelConstruction() : plug(std::make_unique<Quarnel>(iplug::InstanceInfo{WDL_String("Quarnel_View")}))
    {
    }

    std::unique_ptr<Quarnel> plug;
};

// Compares bytes, not numbers, so a sample of -0.0 would count as non-zero. Although frames is a
// reference, sizeof gives the size of the whole array.
bool AllZero(const std::array<StereoFrame, kMaxFrames>& frames)
{
    const std::array<StereoFrame, kMaxFrames> zero{};
    return std::memcmp(frames.data(), zero.data(), sizeof frames) == 0;
}

TEST_F(QuarnelConstruction, IdentityAndEditorFromTheConfiguration)
{
    // What the configuration's texts and kinds become: the codes a host and the bundle's Info.plist see.
    EXPECT_EQ(plug->GetAUType(), 0x61756678); // "aufx": an effect without MIDI input
    EXPECT_EQ(plug->GetUniqueID(), iplug::FourCC("Qk7n"));
    // The literal fixes the byte order as well: 'Q' (0x51) is the highest byte and 'n' (0x6e) the
    // lowest.
    EXPECT_EQ(plug->GetUniqueID(), 0x516b376e);
    EXPECT_EQ(plug->GetMfrID(), 0x566d7261);    // "Vmra"
    // 65540 is 0x00010004: the major version sits in the upper 16 bits, then one byte each for
    // minor and patch.
    EXPECT_EQ(plug->GetPluginVersion(), 65540); // 1.0.4
    EXPECT_STREQ(plug->GetCocoaViewFactoryClassName(),
                 "Quarnel_View"); // from the instance, not the configuration

    // The rest reaches the plug-in as the configuration gives it.
    constexpr PluginConfig config = MakeQuarnelConfig();
    EXPECT_EQ(plug->NParams(), config.nParams);
    EXPECT_STREQ(plug->GetPluginName(), config.pluginName);
    EXPECT_STREQ(plug->GetProductName(), config.productName);
    EXPECT_STREQ(plug->GetMfrName(), config.mfrName);
    EXPECT_EQ(plug->GetLatency(), config.latency);
    EXPECT_EQ(plug->DoesMIDIIn(), config.plugDoesMidiIn);
    EXPECT_EQ(plug->DoesMIDIOut(), config.plugDoesMidiOut);
    EXPECT_EQ(plug->DoesMPE(), config.plugDoesMPE);
    EXPECT_EQ(plug->DoesStateChunks(), config.plugDoesChunks);
    EXPECT_EQ(plug->GetPluginType(), config.plugType);
    EXPECT_EQ(plug->HasUI(), config.plugHasUI);
    EXPECT_EQ(plug->GetHostResizeEditor(), config.plugHostResize);
    EXPECT_EQ(plug->GetEditorWidth(), config.plugWidth);
    EXPECT_EQ(plug->GetEditorHeight(), config.plugHeight);
    EXPECT_EQ(plug->GetMinWidth(), config.plugMinWidth);
    EXPECT_EQ(plug->GetMaxWidth(), config.plugMaxWidth);
    EXPECT_EQ(plug->GetMinHeight(), config.plugMinHeight);
    EXPECT_EQ(plug->GetMaxHeight(), config.plugMaxHeight);
    EXPECT_STREQ(plug->GetBundleID(), config.bundleID);
}

TEST_F(QuarnelConstruction, BusesAndChannelCounts)
{
    EXPECT_EQ(plug->MaxNBuses(iplug::kInput), 1);
    EXPECT_EQ(plug->MaxNBuses(iplug::kOutput), 2);
    // The count has to hold before configurations 0 and 1 are dereferenced.
    ASSERT_EQ(plug->NIOConfigs(), 2);
    EXPECT_EQ(plug->GetIOConfig(0)->GetTotalNChannels(iplug::kInput), 2);
    EXPECT_EQ(plug->GetIOConfig(0)->GetTotalNChannels(iplug::kOutput), 4);
    EXPECT_EQ(plug->GetIOConfig(1)->GetTotalNChannels(iplug::kInput), 2);
    EXPECT_EQ(plug->GetIOConfig(1)->GetTotalNChannels(iplug::kOutput), 2);
    EXPECT_EQ(plug->GetChannelData(iplug::kInput).size(), 2u);
    // Four output channels exist from the start, enough for configuration 0, the larger of the
    // two.
    EXPECT_EQ(plug->GetChannelData(iplug::kOutput).size(), 4u);
    EXPECT_EQ(plug->GetSampleRate(), 48000.0);
    EXPECT_EQ(plug->GetBlockSize(), 512);
}

TEST_F(QuarnelConstruction, OneUninitialisedPresetSlotThatPruningRemoves)
{
    ASSERT_EQ(plug->NPresets(), 1);
    EXPECT_FALSE(plug->GetPreset(0)->mInitialized);
    EXPECT_STREQ(plug->GetPreset(0)->mName, "empty");
    plug->PruneUninitializedPresets();
    EXPECT_EQ(plug->NPresets(), 0);
    // With no preset left the name must be an empty string; EXPECT_STREQ would tell a null pointer
    // from it.
    EXPECT_STREQ(plug->GetCurrentPresetName(), "");
}

TEST_F(QuarnelConstruction, ProcessorWaitsForItsFirstReset)
{
    EXPECT_TRUE(plug->mNeedsInit);
    // The constructor does not hand its default rate on: the plug-in already reports 48000 while
    // the processor still holds 1.0.
    EXPECT_EQ(plug->mProcessor.sampleRate, 1.0);
    EXPECT_EQ(plug->mProcessor.frameIndex, 0);
    EXPECT_TRUE(AllZero(plug->mProcessor.inputFrames));
    EXPECT_TRUE(AllZero(plug->mProcessor.outputFramesA));
    EXPECT_TRUE(AllZero(plug->mProcessor.outputFramesB));
}

TEST_F(QuarnelConstruction, QueueIsEmptyWithTenSlots)
{
    EXPECT_EQ(plug->mParamIndexQueue.buffer.GetSize(), 40);
    EXPECT_NE(plug->mParamIndexQueue.buffer.Get(), nullptr);
    // Equal read and write positions mean that nothing is waiting. The buffer above is allocated
    // already, before a first index is pushed.
    EXPECT_EQ(plug->mParamIndexQueue.writeIndex.load(), 0u);
    EXPECT_EQ(plug->mParamIndexQueue.readIndex.load(), 0u);
}

TEST_F(QuarnelConstruction, BindingKBelongsToParameterKAndWritesTheOwnProcessor)
{
    ASSERT_EQ(plug->mParamBindings.size(), static_cast<std::size_t>(kParamCount));
    for (int k = 0; k < kParamCount; ++k)
    {
        SCOPED_TRACE(k);
        const ParamBinding& binding = plug->mParamBindings[static_cast<std::size_t>(k)];
        EXPECT_STREQ(binding.spec.name, plug->GetParam(k)->GetName());
        EXPECT_STREQ(binding.spec.identifier, ParamSpecTable[static_cast<std::size_t>(k)].identifier);
        // An empty setter ends the test here instead of being called below.
        ASSERT_TRUE(binding.setter);

        // The setter must refer to mProcessor, not to the temporary list's processor or a copy.
        std::vector<unsigned char> before(sizeof(GraphState));
        // The snapshot is taken anew in each round, because the setters of earlier rounds have
        // already changed the state. Raw bytes spare GraphState a comparison operator.
        std::memcpy(before.data(), &plug->mProcessor.graphState, before.size());
        // The setter must change at least one byte, so the value has to differ from what the state
        // holds; half below the maximum gives 19999.5 for Freq. The check shows that this
        // processor was written, not which of its fields.
        binding.setter(ParamSpecTable[static_cast<std::size_t>(k)].rangeMax - 0.5f);
        EXPECT_NE(std::memcmp(before.data(), &plug->mProcessor.graphState, before.size()), 0);
    }
}

} // namespace
