/* Audio data types: stream formats, buffers and time stamps. */
#ifndef QUARNEL_COREAUDIOTYPES_H
#define QUARNEL_COREAUDIOTYPES_H

#include <MacTypes.h>

#ifdef __cplusplus
// Describes PCM streams, the buffers that carry them and the time stamps that go with them, as
// plain structs that C and C++ share. Two C++ helpers turn a few properties of a linear PCM stream
// into a complete description: FillOutASBDForLPCM works out the byte sizes and takes the flag word
// from CalculateLPCMFlags. The assertions at the end fix sizes and offsets, so a reordered or
// resized field stops the build instead of shifting data between separately built binaries.
extern "C"
{
#endif

    typedef UInt32 AudioFormatID;
    typedef UInt32 AudioFormatFlags;

    // For uncompressed audio the sizes depend on each other: mBytesPerPacket equals mBytesPerFrame
    // times mFramesPerPacket. With the non-interleaved flag set, the byte counts cover a single
    // channel, while mChannelsPerFrame still gives the channels of the whole stream.
    typedef struct AudioStreamBasicDescription
    {
        Float64 mSampleRate;
        AudioFormatID mFormatID;
        AudioFormatFlags mFormatFlags;
        UInt32 mBytesPerPacket;
        UInt32 mFramesPerPacket;
        UInt32 mBytesPerFrame;
        UInt32 mChannelsPerFrame;
        UInt32 mBitsPerChannel;
        UInt32 mReserved;
    } AudioStreamBasicDescription;

    enum
    {
        // Written as a number because the value of a multi-character literal is
        // implementation-defined; the first letter sits in the highest byte.
        kAudioFormatLinearPCM = 0x6C70636D /* 'lpcm' */
    };

    enum
    {
        kAudioFormatFlagIsFloat = (1U << 0),
        kAudioFormatFlagIsBigEndian = (1U << 1),
        kAudioFormatFlagIsSignedInteger = (1U << 2),
        kAudioFormatFlagIsPacked = (1U << 3),
        kAudioFormatFlagIsAlignedHigh = (1U << 4),
        kAudioFormatFlagIsNonInterleaved = (1U << 5),
        kAudioFormatFlagIsNonMixable = (1U << 6),

        kLinearPCMFormatFlagIsFloat = kAudioFormatFlagIsFloat,
        kLinearPCMFormatFlagIsBigEndian = kAudioFormatFlagIsBigEndian,
        kLinearPCMFormatFlagIsSignedInteger = kAudioFormatFlagIsSignedInteger,
        kLinearPCMFormatFlagIsPacked = kAudioFormatFlagIsPacked,
        kLinearPCMFormatFlagIsAlignedHigh = kAudioFormatFlagIsAlignedHigh,
        kLinearPCMFormatFlagIsNonInterleaved = kAudioFormatFlagIsNonInterleaved,
        kLinearPCMFormatFlagIsNonMixable = kAudioFormatFlagIsNonMixable,

        // Zero means little-endian: the big-endian bit stays clear, so or-ing this in changes
        // nothing and only states the intent.
        kAudioFormatFlagsNativeEndian = 0,
        kAudioFormatFlagsNativeFloatPacked =
            kAudioFormatFlagIsFloat | kAudioFormatFlagsNativeEndian | kAudioFormatFlagIsPacked
    };

    // mDataByteSize counts bytes, not frames. Four bytes of padding precede mData, since the
    // pointer needs eight-byte alignment.
    typedef struct AudioBuffer
    {
        UInt32 mNumberChannels;
        UInt32 mDataByteSize;
        void* mData;
    } AudioBuffer;

    /* mBuffers holds mNumberBuffers entries; allocate offsetof(AudioBufferList, mBuffers) + n *
     * sizeof(AudioBuffer). */
    typedef struct AudioBufferList
    {
        UInt32 mNumberBuffers;
        // The declared length of one is only a placeholder, so sizeof covers a single entry: two
        // buffers need 8 + 2 * 16 = 40 bytes, not 24.
        AudioBuffer mBuffers[1];
    } AudioBufferList;

    typedef UInt32 SMPTETimeType;
    typedef UInt32 SMPTETimeFlags;

    typedef struct SMPTETime
    {
        SInt16 mSubframes;
        SInt16 mSubframeDivisor;
        UInt32 mCounter;
        SMPTETimeType mType;
        SMPTETimeFlags mFlags;
        SInt16 mHours;
        SInt16 mMinutes;
        SInt16 mSeconds;
        SInt16 mFrames;
    } SMPTETime;

    typedef UInt32 AudioTimeStampFlags;
    enum
    {
        kAudioTimeStampNothingValid = 0,
        kAudioTimeStampSampleTimeValid = (1U << 0),
        kAudioTimeStampHostTimeValid = (1U << 1),
        kAudioTimeStampRateScalarValid = (1U << 2),
        kAudioTimeStampWordClockTimeValid = (1U << 3),
        kAudioTimeStampSMPTETimeValid = (1U << 4),
        // Both bits together, value 3; test for it by comparing the masked result with 3, since a
        // non-zero result may mean only one is set.
        kAudioTimeStampSampleHostTimeValid = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid
    };

    // A time field counts only if its bit is set in mFlags; check the bit before reading the
    // field.
    typedef struct AudioTimeStamp
    {
        Float64 mSampleTime;
        UInt64 mHostTime;
        Float64 mRateScalar;
        UInt64 mWordClockTime;
        SMPTETime mSMPTETime;
        AudioTimeStampFlags mFlags;
        UInt32 mReserved;
    } AudioTimeStamp;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The format flags of linear PCM with these properties.
inline AudioFormatFlags CalculateLPCMFlags(UInt32 inValidBitsPerChannel, UInt32 inTotalBitsPerChannel,
                                           bool inIsFloat, bool inIsBigEndian,
                                           bool inIsNonInterleaved = false)
{
    // Exactly one of float and signed integer is set, so unsigned integer samples cannot be
    // expressed here.
    AudioFormatFlags flags = inIsFloat ? kAudioFormatFlagIsFloat : kAudioFormatFlagIsSignedInteger;
    if (inIsBigEndian)
        flags |= kAudioFormatFlagIsBigEndian;
    // Samples that fill their container are packed; otherwise the valid bits sit at the high end.
    // Signed 24 bits in a 32-bit container give 4 | 16 = 20.
    flags |= inValidBitsPerChannel == inTotalBitsPerChannel ? kAudioFormatFlagIsPacked
                                                            : kAudioFormatFlagIsAlignedHigh;
    if (inIsNonInterleaved)
        flags |= kAudioFormatFlagIsNonInterleaved;
    return flags;
}

// Fills a linear PCM description: one frame per packet; a non-interleaved buffer holds one channel.
inline void FillOutASBDForLPCM(AudioStreamBasicDescription& outASBD, Float64 inSampleRate,
                               UInt32 inChannelsPerFrame, UInt32 inValidBitsPerChannel,
                               UInt32 inTotalBitsPerChannel, bool inIsFloat, bool inIsBigEndian,
                               bool inIsNonInterleaved = false)
{
    // Stereo 32-bit samples take 2 * 4 = 8 bytes interleaved and 4 non-interleaved. The division
    // drops a remainder, so the container size must be a multiple of 8 bits.
    const UInt32 bytesPerFrame = (inIsNonInterleaved ? 1 : inChannelsPerFrame) * (inTotalBitsPerChannel / 8);
    outASBD.mSampleRate = inSampleRate;
    outASBD.mFormatID = kAudioFormatLinearPCM;
    outASBD.mFormatFlags = CalculateLPCMFlags(inValidBitsPerChannel, inTotalBitsPerChannel, inIsFloat,
                                              inIsBigEndian, inIsNonInterleaved);
    outASBD.mBytesPerPacket = bytesPerFrame;
    outASBD.mFramesPerPacket = 1;
    outASBD.mBytesPerFrame = bytesPerFrame;
    outASBD.mChannelsPerFrame = inChannelsPerFrame;
    // Holds the valid bits, not the container size: 24 in 32 stores 24 here, while the byte counts
    // use 4 bytes per sample.
    outASBD.mBitsPerChannel = inValidBitsPerChannel;
    outASBD.mReserved = 0;
}
#endif

QUARNEL_STATIC_ASSERT(sizeof(AudioStreamBasicDescription) == 40, "AudioStreamBasicDescription layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioStreamBasicDescription, mFormatID) == 8,
                      "AudioStreamBasicDescription layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioStreamBasicDescription, mReserved) == 36,
                      "AudioStreamBasicDescription layout");
QUARNEL_STATIC_ASSERT(sizeof(AudioBuffer) == 16, "AudioBuffer layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioBuffer, mData) == 8, "AudioBuffer layout");
QUARNEL_STATIC_ASSERT(sizeof(AudioBufferList) == 24, "AudioBufferList layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioBufferList, mBuffers) == 8, "AudioBufferList layout");
QUARNEL_STATIC_ASSERT(sizeof(SMPTETime) == 24, "SMPTETime layout");
QUARNEL_STATIC_ASSERT(sizeof(AudioTimeStamp) == 64, "AudioTimeStamp layout");
QUARNEL_STATIC_ASSERT(offsetof(AudioTimeStamp, mSMPTETime) == 32, "AudioTimeStamp layout");
// Four eight-byte fields end at 32, and the 24-byte SMPTETime brings mFlags to 56.
QUARNEL_STATIC_ASSERT(offsetof(AudioTimeStamp, mFlags) == 56, "AudioTimeStamp layout");
QUARNEL_STATIC_ASSERT(kAudioFormatLinearPCM == 0x6C70636D, "'lpcm'");
// 1 + 8 + 32 = 41, the flags of packed native float with one buffer per channel.
QUARNEL_STATIC_ASSERT((kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                       kAudioFormatFlagIsNonInterleaved) == 41,
                      "canonical effect format flags");

#endif
