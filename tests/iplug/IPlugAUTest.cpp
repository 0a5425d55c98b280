/*
 * Tests the plug-in base classes directly, without opening a component through a host. Each
 * plug-in is a TestPlug built from TestConfig, sometimes with one or two fields changed first. The
 * tests then look at what the constructor derived from the config, at the channel and bus records,
 * and at the order in which a parameter edit reaches host and plug-in. TestPlug writes that order
 * into its events list as text.
 */
#include "IPlugAU.h"

#include "IPlugUtilities.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// The baseline that the expected values below depend on. The channel string holds two layouts, and
// the first is the widest: one input bus of 2 channels and two output buses of 2, so 2 inputs and
// 4 outputs. The editor limits are given larger first on purpose, 1600 before 400 and 600 before
// 150.
PluginConfig TestConfig()
{
    return PluginConfig{3,
                        2,
                        "2-2.2 2-2",
                        "Plug",
                        "Product",
                        "Maker",
                        iplug::PackVersion(2, 3, 4),
                        iplug::FourCC("Abcd"),
                        iplug::FourCC("Mkr1"),
                        64,
                        false,
                        false,
                        true,
                        true,
                        iplug::kEffect,
                        true,
                        800,
                        300,
                        1600,
                        400,
                        600,
                        150,
                        true,
                        "com.maker.audiounit.Plug"};
}

// Records what reaches the plug-in's and the host's sides, in order.
class TestPlug : public iplug::IPlugAU
{
public:
    explicit TestPlug(const PluginConfig& config = TestConfig())
        : IPlugAU(iplug::InstanceInfo{WDL_String("Plug_View")}, config)
    {
        // A range of 0 to 4 in whole steps makes rounding visible: a normalized value between
        // steps is stored as a different number than was sent.
        for (int i = 0; i < NParams(); ++i)
            GetParam(i)->InitDouble("p", 0.0, 0.0, 4.0, 1.0, "", iplug::IParam::kFlagStepped);
    }

    // Counts runs of the derived destructor, which a delete through a base pointer has to reach.
    ~TestPlug() override { ++sDestroyed; }

    void AudioBlockCallback(double**, double**, int) override {}
    void ResetCallback() override {}
    // Reads the parameter at the time of the call, so the event also shows whether the new value
    // was already stored.
    void ParamChangeCallback(int idx) override { events.push_back("change " + Value(idx)); }
    void BeginInformHostOfParamChange(int idx) override { events.push_back("begin " + std::to_string(idx)); }
    void InformHostOfParamChange(int idx, double normalized) override
    {
        // std::to_string prints six decimals, so 0.5 appears as 0.500000 in the expected texts.
        events.push_back("host " + Value(idx) + " " + std::to_string(normalized));
    }
    void EndInformHostOfParamChange(int idx) override { events.push_back("end " + std::to_string(idx)); }

    std::string Value(int idx) { return std::to_string(idx) + "=" + std::to_string(GetParam(idx)->Value()); }

    std::vector<std::string> events;
    static inline int sDestroyed = 0;
};

TEST(IPluginBase, IdentityNamesAndEditorFromTheConfig)
{
    TestPlug plug;
    EXPECT_EQ(plug.NParams(), 3);
    // The first character goes into the highest byte: "Abcd" is 41 62 63 64 in ASCII.
    EXPECT_EQ(plug.GetUniqueID(), 0x41626364);
    EXPECT_EQ(plug.GetMfrID(), 0x4d6b7231);
    // Version 2.3.4 is packed with the major number in the upper 16 bits and one byte each for
    // minor and patch.
    EXPECT_EQ(plug.GetPluginVersion(), 0x00020304);
    EXPECT_STREQ(plug.GetPluginName(), "Plug");
    EXPECT_STREQ(plug.GetProductName(), "Product");
    EXPECT_STREQ(plug.GetMfrName(), "Maker");
    EXPECT_STREQ(plug.GetBundleID(), "com.maker.audiounit.Plug");
    // This name comes from the InstanceInfo given by TestPlug's constructor, not from the config.
    EXPECT_STREQ(plug.GetCocoaViewFactoryClassName(), "Plug_View");
    EXPECT_TRUE(plug.DoesStateChunks());
    EXPECT_TRUE(plug.DoesMPE());
    EXPECT_EQ(plug.GetLatency(), 64);
    EXPECT_TRUE(plug.GetHostResizeEditor());
    EXPECT_EQ(plug.GetEditorWidth(), 800);
    EXPECT_EQ(plug.GetEditorHeight(), 300);
    // Limits given in the wrong order are kept in order.
    EXPECT_EQ(plug.GetMinWidth(), 400);
    EXPECT_EQ(plug.GetMaxWidth(), 1600);
    EXPECT_EQ(plug.GetMinHeight(), 150);
    EXPECT_EQ(plug.GetMaxHeight(), 600);
    // No instance is attached until SetComponentInstance is called.
    EXPECT_EQ(plug.GetComponentInstance(), nullptr);
}

TEST(IPluginBase, TextsOfTheConfigAreCopied)
{
    std::string name = "Plug";
    PluginConfig config = TestConfig();
    config.pluginName = name.c_str();
    TestPlug plug(config);
    // Overwrites the text the config pointed to. A plug-in that had kept the pointer would no
    // longer read "Plug".
    name = "Changed";
    EXPECT_STREQ(plug.GetPluginName(), "Plug");
}

TEST(IPluginBase, PresetSlotsStartEmptyAndUninitialised)
{
    TestPlug plug;
    ASSERT_EQ(plug.NPresets(), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_STREQ(plug.GetPreset(i)->mName, "empty");
        EXPECT_FALSE(plug.GetPreset(i)->mInitialized);
    }
    EXPECT_STREQ(plug.GetCurrentPresetName(), "empty");
    // Two slots have indices 0 and 1, so 2 is out of range and gives null.
    EXPECT_EQ(plug.GetPreset(2), nullptr);
    // Both slots are still uninitialised, so pruning removes them both. The current preset name
    // must then be an empty string and not a null pointer.
    plug.PruneUninitializedPresets();
    EXPECT_EQ(plug.NPresets(), 0);
    EXPECT_EQ(plug.GetPreset(0), nullptr);
    EXPECT_STREQ(plug.GetCurrentPresetName(), "");
}

// One row of the type table: plug-in kind, MIDI input, and the expected four-character type.
struct AUTypeCase
{
    int plugType;
    bool midiIn;
    const char* code;
};

class IPlugAUType : public ::testing::TestWithParam<AUTypeCase>
{
};

TEST_P(IPlugAUType, FromKindAndMidiInput)
{
    PluginConfig config = TestConfig();
    // GetParam here is the fixture's and returns the AUTypeCase, not a plug-in parameter.
    config.plugType = GetParam().plugType;
    config.plugDoesMidiIn = GetParam().midiIn;
    TestPlug plug(config);
    const char* code = GetParam().code;
    EXPECT_EQ(static_cast<OSType>(plug.GetAUType()), quarnel::ParseFourCharCode(code));
}

// MIDI input changes the type of an effect from aufx to aumf, while an instrument is aumu either
// way.
INSTANTIATE_TEST_SUITE_P(Kinds, IPlugAUType,
                         ::testing::Values(AUTypeCase{iplug::kEffect, false, "aufx"},
                                           AUTypeCase{iplug::kEffect, true, "aumf"},
                                           AUTypeCase{iplug::kInstrument, false, "aumu"},
                                           AUTypeCase{iplug::kInstrument, true, "aumu"},
                                           AUTypeCase{iplug::kMIDIEffect, true, "aumi"}));

TEST(IPlugProcessor, DefaultsUntilTheHostSetsThem)
{
    TestPlug plug;
    EXPECT_EQ(plug.GetSampleRate(), 48000.0);
    EXPECT_EQ(plug.GetBlockSize(), 512);
    EXPECT_FALSE(plug.GetBypassed());
    plug.SetSampleRate(44100.0);
    EXPECT_EQ(plug.GetSampleRate(), 44100.0);
}

TEST(IPlugProcessor, ChannelRecordsStartNotConnectedWithBlockSizedBuffers)
{
    TestPlug plug;
    ASSERT_EQ(plug.GetChannelData(iplug::kInput).size(), 2u);
    ASSERT_EQ(plug.GetChannelData(iplug::kOutput).size(), 4u);
    for (const iplug::IChannelData& channel : plug.GetChannelData(iplug::kOutput))
    {
        EXPECT_FALSE(channel.mConnected);
        EXPECT_EQ(channel.mBuffer.size(), 512u);
    }
    // Start 2 with count 5 would reach channel 6, so the range has to be cut at the last record.
    plug.SetChannelConnections(iplug::kOutput, 2, 5, true); // only channels 2 and 3 exist
    EXPECT_FALSE(plug.IsChannelConnected(iplug::kOutput, 1));
    EXPECT_TRUE(plug.IsChannelConnected(iplug::kOutput, 2));
    EXPECT_TRUE(plug.IsChannelConnected(iplug::kOutput, 3));
    // A query past the last channel answers false instead of reading outside the records.
    EXPECT_FALSE(plug.IsChannelConnected(iplug::kOutput, 4));

    // Growing a buffer can move its memory, so the pointer table must be refreshed too. The loop
    // compares each pointer with its buffer and then writes the last sample, index 1499.
    plug.SetBlockSize(1500);
    double** outs = plug.GetChannelBuffers(iplug::kOutput);
    for (int ch = 0; ch < 4; ++ch)
    {
        EXPECT_EQ(plug.GetChannelData(iplug::kOutput)[static_cast<std::size_t>(ch)].mBuffer.size(), 1500u);
        EXPECT_EQ(outs[ch], plug.GetChannelData(iplug::kOutput)[static_cast<std::size_t>(ch)].mBuffer.data());
        outs[ch][1499] = 1.0; // in bounds
    }
}

TEST(IPlugAU, BusRecordsOfTheWidestLayout)
{
    TestPlug plug;
    const auto& in = plug.GetBuses(iplug::kInput);
    const auto& out = plug.GetBuses(iplug::kOutput);
    ASSERT_EQ(in.size(), 1u);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(in[0].mNPlugChannels, 2);
    EXPECT_EQ(out[0].mNPlugChannels, 2);
    EXPECT_EQ(out[0].mPlugChannelStartIdx, 0);
    EXPECT_EQ(out[1].mNPlugChannels, 2);
    // The first output bus takes channels 0 and 1, so the second starts at 2.
    EXPECT_EQ(out[1].mPlugChannelStartIdx, 2);
    EXPECT_FALSE(out[1].mConnected);
    // A bus without a host format reports -1, which is distinct from a count of 0.
    EXPECT_EQ(out[1].mNHostChannels, -1);
}

TEST(IPlugAU, MalformedChannelConfigurationFailsConstruction)
{
    PluginConfig config = TestConfig();
    config.channelIOStr = "2-";
    // The braces matter: TestPlug(config) as a statement would declare a variable named config
    // instead of constructing from it.
    EXPECT_THROW(TestPlug{config}, std::invalid_argument);
}

TEST(IPlugAPIBase, EditorEditStoresInformsHostThenReportsChange)
{
    TestPlug plug;
    plug.BeginInformHostOfParamChangeFromUI(1);
    // 0.6 of the range 0 to 4 is 2.4, which steps to 2. The host is told 2 / 4 = 0.5, the value
    // stored, not the 0.6 sent. The host event already shows 2, so storing comes first, then the
    // host, then the plug-in's callback.
    plug.SendParameterValueFromUI(1, 0.6); // 2.4 -> 2
    plug.EndInformHostOfParamChangeFromUI(1);
    plug.SendParameterValueFromUI(9, 0.5); // no such parameter: nothing happens
    const std::vector<std::string> expected{"begin 1", "host 1=2.000000 0.500000", "change 1=2.000000",
                                            "end 1"};
    EXPECT_EQ(plug.events, expected);
}

TEST(IPlugAU, DestroyedThroughTheProcessorBase)
{
    static_assert(std::has_virtual_destructor_v<iplug::IPlugProcessor>);
    // The counter is static and other tests raise it, so the test compares with its value
    // beforehand.
    const int destroyed = TestPlug::sDestroyed;
    iplug::IPlugProcessor* processor = new TestPlug;
    // Deleting through a base without a virtual destructor would be undefined behaviour, hence the
    // compile-time check above.
    delete processor;
    EXPECT_EQ(TestPlug::sDestroyed, destroyed + 1) << "the derived destructor ran";
}
} // namespace
