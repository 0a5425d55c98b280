// Feeds arbitrary class-information dictionaries to the restore, through the SetProperty handler of a
// plug-in with the real configuration and parameters. A restore either stores nine finite values within
// their ranges (noErr) or changes nothing (kAudioUnitErr_InvalidPropertyValue); anything else aborts.
#include "IPlugAU.h"
#include "ParamSetup.h"
#include "QuarnelConfig.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace
{
// The plug-in under test: the audio and reset callbacks do nothing, because only the parameters
// and the state restore matter here.
class FuzzPlug : public iplug::IPlugAU
{
public:
    explicit FuzzPlug(const iplug::InstanceInfo& info) : IPlugAU(info, MakeQuarnelConfig())
    {
        SetupParams(*this);
    }
    void AudioBlockCallback(double**, double**, int) override {}
    void ResetCallback() override {}
};

// The eight words of an interface block, then the object.
struct Block
{
    // Pointers of 8 bytes make this 64 bytes, a multiple of 16, so storage follows the words with
    // no padding between.
    void* words[8];
    alignas(16) unsigned char storage[sizeof(FuzzPlug)];
};

// The first four names stand in the order of identity in MakeState, which pairs the two arrays by
// index.
const char* const kKeys[] = {"version", "type", "subtype", "manufacturer", "name", "data", "other", ""};

// The caller owns the returned string. It is null when the random bytes are not valid UTF-8, and
// Put copes with that.
CFStringRef Key(FuzzedDataProvider& in)
{
    if (in.ConsumeBool())
        return CFStringCreateWithCString(nullptr, in.PickValueInArray(kKeys), kCFStringEncodingUTF8);
    const std::string text = in.ConsumeRandomLengthString(16);
    return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
}

std::vector<UInt8> Doubles(FuzzedDataProvider& in, std::size_t count)
{
    std::vector<UInt8> bytes;
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto bits = std::bit_cast<uint64_t>(in.ConsumeFloatingPoint<double>());
        for (int b = 0; b < 8; ++b)
            bytes.push_back(static_cast<UInt8>(bits >> (8 * b)));
    }
    return bytes;
}

// Makes a property-list value of a random type, owned by the caller, or null when random text is
// not valid UTF-8. depth stops the recursion: arrays at depth 0 and 1 can hold items, one at depth
// 2 stays empty.
CFTypeRef Value(FuzzedDataProvider& in, int depth)
{
    switch (in.ConsumeIntegralInRange(0, 8))
    {
    case 0:
    {
        const auto value = in.ConsumeIntegral<SInt32>();
        return CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    }
    case 1:
    {
        const auto value = in.ConsumeIntegral<SInt64>();
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
    }
    case 2:
    {
        const auto value = in.ConsumeFloatingPoint<double>();
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
    }
    case 3:
    {
        const std::string text = in.ConsumeRandomLengthString(80);
        return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
    }
    case 4:
    {
        const std::vector<UInt8> bytes =
            in.ConsumeBytes<UInt8>(in.ConsumeIntegralInRange<std::size_t>(0, 100));
        return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    }
    case 5:
    {
        // Nine doubles, perhaps more or fewer, from the fuzz bytes: non-finite values among them.
        const std::vector<UInt8> bytes = Doubles(in, in.ConsumeIntegralInRange<std::size_t>(8, 10));
        return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    }
    case 6:
    {
        CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        if (depth < 2)
        {
            for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
            {
                if (CFTypeRef item = Value(in, depth + 1))
                {
                    // The array retains the item, so the reference made by Value is released right
                    // after.
                    CFArrayAppendValue(array, item);
                    CFRelease(item);
                }
            }
        }
        return array;
    }
    case 7:
        return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                         &kCFTypeDictionaryValueCallBacks);
    default:
    {
        // A code the unit accepts.
        const SInt32 codes[] = {0x61756678, 0x516B376E, 0x566D7261, 65540, 1};
        const SInt32 value = in.PickValueInArray(codes);
        return CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    }
    }
}

// Takes over the caller's references to key and value and releases both, stored or not; the
// dictionary keeps its own. With either one null nothing is stored, and a key already present gets
// the new value.
void Put(CFMutableDictionaryRef dict, CFStringRef key, CFTypeRef value)
{
    if (key && value)
        CFDictionarySetValue(dict, key, value);
    if (key)
        CFRelease(key);
    if (value)
        CFRelease(value);
}

CFMutableDictionaryRef MakeState(FuzzedDataProvider& in)
{
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    if (in.ConsumeBool())
    {
        // Start from the unit's own identity, so that the data is reached often.
        const SInt32 identity[4] = {65540, 0x61756678, 0x516B376E, 0x566D7261};
        for (int i = 0; i < 4; ++i)
            Put(dict, CFStringCreateWithCString(nullptr, kKeys[i], kCFStringEncodingUTF8),
                CFNumberCreate(nullptr, kCFNumberSInt32Type, &identity[i]));
        Put(dict, CFStringCreateWithCString(nullptr, "name", kCFStringEncodingUTF8),
            CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8));
    }
    // These entries can replace the identity ones, since Put overwrites a key already there; the
    // loop also ends once the input is used up.
    for (int n = in.ConsumeIntegralInRange(0, 8); n > 0 && in.remaining_bytes() > 0; --n)
    {
        // Read in its own statement: the order in which call arguments are evaluated is not fixed,
        // and the same input must give the same dictionary everywhere.
        CFStringRef key = Key(in);
        Put(dict, key, Value(in, 0));
    }
    return dict;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "restore_fuzzer: %s\n", what);
    std::abort();
}
} // namespace

namespace iplug
{
IPlugAU* CreatePlugin(void* storage)
{
    InstanceInfo info{WDL_String("Fuzz_View")};
    return storage ? new (storage) FuzzPlug(info) : new FuzzPlug(info);
}
} // namespace iplug

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made on the first input and kept for the whole run, so each input starts from the parameter
    // values the one before left behind.
    static Block* block = []
    {
        auto* b = new Block{};
        iplug::CreatePlugin(b->storage);
        return b;
    }();
    static const auto setProperty = reinterpret_cast<AudioUnitSetPropertyProc>(
        reinterpret_cast<void (*)()>(iplug::IPlugAU::AUMethodLookup(kAudioUnitSetPropertySelect)));
    iplug::IPlugAU* plug = iplug::IPlugAU::FromFactoryBlock(block);

    FuzzedDataProvider in(data, size);
    std::vector<double> before;
    for (int i = 0; i < plug->NParams(); ++i)
        before.push_back(plug->GetParam(i)->Value());

    CFMutableDictionaryRef state = MakeState(in);
    const CFPropertyListRef ref = state;
    // The property's value is the reference itself, so the call gets its address and the size of a
    // pointer.
    const OSStatus status =
        setProperty(block, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &ref, sizeof ref);
    CFRelease(state);

    if (status != noErr && status != kAudioUnitErr_InvalidPropertyValue)
        Fail("unexpected status");
    for (int i = 0; i < plug->NParams(); ++i)
    {
        const iplug::IParam& param = *plug->GetParam(i);
        const double value = param.Value();
        // A NaN would pass both range comparisons, so the finite test is needed beside them.
        if (!std::isfinite(value) || value < param.GetMin() || value > param.GetMax())
            Fail("a value outside its range was stored");
        // Comparing bits also tells 0.0 from -0.0, which == would treat as equal.
        if (status != noErr &&
            std::bit_cast<uint64_t>(value) != std::bit_cast<uint64_t>(before[static_cast<std::size_t>(i)]))
            Fail("a refused restore changed a value");
    }
    return 0;
}
