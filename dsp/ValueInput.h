// One value input of a node: written by a setter, taken by the owning node at its next poll.
#pragma once

template <typename T = float> struct ValueInput
{
    T pendingValue; // value last written, in the input's real unit
    bool changed;   // set with every write, cleared when the node takes the value
};

// The times input of an envelope follower: both halves under one changed flag.
struct EnvelopeTimes
{
    float attackMs;
    float releaseMs;
};
