// One stereo value: every signal and every per-lane filter memory of the processor.
#pragma once

struct StereoFrame
{
    double left;
    double right;
};
