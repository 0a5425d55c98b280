// The linear PCM description helpers of the CoreAudio types.
#include <CoreAudio/CoreAudioTypes.h>

#include <gtest/gtest.h>

namespace
{
// One set of arguments for the helper with the flags and frame size expected from it; what labels
// a failure.
struct LpcmCase
{
    const char* what;
    UInt32 channels, validBits, totalBits;
    bool isFloat, bigEndian, nonInterleaved;
    AudioFormatFlags flags;
    UInt32 bytesPerFrame;
};

// Flags are sums: 41 is float 1, packed 8 and non-interleaved 32; 14 is big-endian 2, signed
// integer 4 and packed 8; 52 is signed integer 4, aligned high 16 and non-interleaved 32. A
// non-interleaved frame counts one channel, so it takes 4 bytes where the interleaved one takes 2
// * 4 = 8.
const LpcmCase kCases[] = {
    {"canonical effect format", 2, 32, 32, true, false, true, 41, 4},
    {"interleaved float", 2, 32, 32, true, false, false, 9, 8},
    {"16-bit big-endian integer", 2, 16, 16, false, true, false, 14, 4},
    {"24 bits aligned high in 32", 1, 24, 32, false, false, true, 52, 4},
};

TEST(StreamFormat, FillOutASBDForLPCM)
{
    for (const LpcmCase& c : kCases)
    {
        AudioStreamBasicDescription d{};
        // A non-zero start shows that the helper clears this field.
        d.mReserved = 7;
        FillOutASBDForLPCM(d, 44100.0, c.channels, c.validBits, c.totalBits, c.isFloat, c.bigEndian,
                           c.nonInterleaved);
        EXPECT_EQ(d.mSampleRate, 44100.0) << c.what;
        EXPECT_EQ(d.mFormatID, kAudioFormatLinearPCM) << c.what;
        EXPECT_EQ(d.mFormatFlags, c.flags) << c.what;
        EXPECT_EQ(d.mBytesPerPacket, c.bytesPerFrame) << c.what;
        EXPECT_EQ(d.mFramesPerPacket, 1u) << c.what;
        EXPECT_EQ(d.mBytesPerFrame, c.bytesPerFrame) << c.what;
        EXPECT_EQ(d.mChannelsPerFrame, c.channels) << c.what;
        EXPECT_EQ(d.mBitsPerChannel, c.validBits) << c.what;
        EXPECT_EQ(d.mReserved, 0u) << c.what;
    }
}
} // namespace
