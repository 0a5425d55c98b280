/*
 * Builds a recording plug-in and the factory that lets a test open it as an Audio Unit through the
 * public component API. TestUnit asks for an instance of the registered component, Factory
 * allocates a raw block, and Open constructs the plug-in inside it. TestUnit then reads the object
 * pointer back through a property, so a test can compare what the host did with what the callbacks
 * recorded. Static flags and counters are shared by all instances, so a test that changes a flag
 * affects later ones until it is put back.
 */
#include "AUTestPlug.h"

#include "ParamSetup.h"
#include "QuarnelConfig.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

TestAUPlug::TestAUPlug(const iplug::InstanceInfo& info) : IPlugAU(info, MakeQuarnelConfig())
{
    // Throwing here means ~TestAUPlug does not run, so neither sConstructed nor sDestroyed changes
    // for a failed construction.
    if (sFailConstruction)
        throw std::runtime_error("construction fails");
    SetupParams(*this);
    ++sConstructed;
}

TestAUPlug::~TestAUPlug()
{
    // The base destructor runs after this body and must not find the pretend editor pointer.
    mGraphics = nullptr;
    ++sDestroyed;
}

void TestAUPlug::OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset)
{
    // Recorded before the base call, so the offset is kept even if that call throws.
    changeOffsets.push_back(sampleOffset);
    IPlugAU::OnParamChange(paramIdx, source, sampleOffset);
}

void TestAUPlug::ParamChangeCallback(int paramIdx)
{
    // A throwing change leaves no entry, and changes and changeValues stay the same length.
    if (sThrowOnChange)
        throw std::runtime_error("change fails");
    changes.push_back(paramIdx);
    changeValues.push_back(GetParam(paramIdx)->Value());
}

void TestAUPlug::AudioBlockCallback(double** inputs, double** outputs, int nFrames)
{
    for (int c = 0; c < MaxNChannels(iplug::kOutput); ++c)
    {
        // An input sample of 0.5 on channel 1 comes out as 1.0 on output 1 and as 2.0 on output 3,
        // so swapped channels show up in the result.
        for (int i = 0; i < nFrames; ++i)
            outputs[c][i] = inputs[c % 2][i] * (c + 1);
    }
    if (!sRecordBlocks)
        return;
    // The inner braces make a vector with one element, the current sample rate.
    Block block{nFrames, {}, {GetSampleRate()}};
    for (int c = 0; c < MaxNChannels(iplug::kOutput); ++c)
        block.outputConnected.push_back(IsChannelConnected(iplug::kOutput, c));
    blocks.push_back(std::move(block));
    calls.push_back("block");
}

void TestAUPlug::ResetCallback()
{
    calls.push_back("reset");
}

void TestAUPlug::OnActivate(bool active)
{
    calls.push_back(active ? "activate" : "deactivate");
}

void TestAUPlug::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
    sent.push_back({paramIdx, value, normalized});
}

void TestAUPlug::SetEditorOpen(bool open)
{
    // Never dereferenced: SendParameterValueFromDelegate is overridden and the destructor clears it.
    static int editor;
    mGraphics = open ? reinterpret_cast<iplug::igraphics::IGraphics*>(&editor) : nullptr;
}

namespace iplug
{
// With storage the object is built in place and the caller must end it by a destructor call, not
// by delete. Without storage it comes from the heap.
IPlugAU* CreatePlugin(void* storage)
{
    InstanceInfo info{WDL_String("Test_View")};
    if (storage)
        return new (storage) TestAUPlug(info);
    return new TestAUPlug(info);
}
} // namespace iplug

namespace
{
// Eight words, then the object.
struct FactoryBlock
{
    // Must stay the first member: the host gets its address and hands it back as self, which Open
    // and Close cast to the whole block.
    AudioComponentPlugInInterface plugIn;
    void* words[4];
    alignas(16) unsigned char storage[sizeof(TestAUPlug)];
};
static_assert(offsetof(FactoryBlock, storage) == 8 * sizeof(void*));

OSStatus Open(void* self, AudioComponentInstance instance)
{
    auto* block = static_cast<FactoryBlock*>(self);
    try
    {
        iplug::IPlugAU* plug = iplug::CreatePlugin(block->storage);
        plug->SetComponentInstance(instance);
        plug->PruneUninitializedPresets();
        // Set last, as the mark that tells Close there is an object to destroy. If construction
        // throws, it stays null.
        block->words[3] = plug;
        return noErr;
    }
    catch (...)
    {
        // An exception must not leave a callback the host calls, so it becomes a status.
        return kAudioUnitErr_FailedInitialization;
    }
}

OSStatus Close(void* self)
{
    auto* block = static_cast<FactoryBlock*>(self);
    // The object lives inside malloc memory, so its virtual destructor is called by hand before
    // the block is freed.
    if (block->words[3])
        iplug::IPlugAU::FromFactoryBlock(self)->~IPlugAU();
    std::free(block);
    return noErr;
}

AudioComponentPlugInInterface* Factory(const AudioComponentDescription*)
{
    auto* block = static_cast<FactoryBlock*>(std::malloc(sizeof(FactoryBlock)));
    if (!block)
        return nullptr;
    block->plugIn = {Open, Close, iplug::IPlugAU::AUMethodLookup, nullptr};
    // malloc leaves memory unset, and Close relies on a null word when Open failed or did not run.
    block->words[0] = block->words[1] = block->words[2] = block->words[3] = nullptr; // word 8: constructed
    return &block->plugIn;
}
} // namespace

AudioComponent TestComponent()
{
    // The static initialiser registers the component once per process; later calls return the same
    // handle.
    static AudioComponent component = []
    {
        const AudioComponentDescription desc{0x61756678, 0x54657374 /* 'Test' */, 0x54657374, 0, 0};
        return AudioComponentRegister(&desc, CFSTR("Test: Plug"), 1, Factory);
    }();
    return component;
}

TestUnit::TestUnit()
{
    if (AudioComponentInstanceNew(TestComponent(), &unit) != noErr)
        throw std::runtime_error("open failed");
    void* object = nullptr;
    UInt32 size = sizeof object;
    if (AudioUnitGetProperty(unit, iplug::IPlugAU::kPlugObjectPropertyID, kAudioUnitScope_Global, 0, &object,
                             &size) != noErr)
        throw std::runtime_error("no plug-in object");
    // The void pointer is first cast to IPlugAU and then down to the test class, so the compiler
    // can apply a base offset if there is one.
    plug = static_cast<TestAUPlug*>(static_cast<iplug::IPlugAU*>(object));
}

TestUnit::~TestUnit()
{
    // Disposing the instance leads to Close, so plug dangles from here on.
    AudioComponentInstanceDispose(unit);
}

AudioStreamBasicDescription FloatFormat(UInt32 channels, Float64 sampleRate)
{
    AudioStreamBasicDescription format{};
    // 32-bit native floats, little-endian and non-interleaved: each channel has its own buffer, so
    // a frame is 4 bytes whatever the channel count.
    FillOutASBDForLPCM(format, sampleRate, channels, 32, 32, true, false, true);
    return format;
}
