// A heap buffer of bytes, resized on request; the storage of the parameter index queue.
#pragma once

#include <cstdlib>
#include <cstring>

class WDL_HeapBuf
{
public:
    WDL_HeapBuf() = default;
    ~WDL_HeapBuf() { std::free(mData); }
    WDL_HeapBuf(const WDL_HeapBuf&) = delete;
    WDL_HeapBuf& operator=(const WDL_HeapBuf&) = delete;

    // Returns the buffer, or null when the memory could not be obtained (the old contents then stay).
    void* Resize(int newSize)
    {
        if (newSize <= 0)
        {
            std::free(mData);
            mData = nullptr;
            mSize = 0;
            return nullptr;
        }
        void* grown = std::realloc(mData, static_cast<std::size_t>(newSize));
        if (!grown)
            return nullptr;
        mData = grown;
        mSize = newSize;
        return mData;
    }

    void* Get() const { return mData; }
    int GetSize() const { return mSize; }

private:
    void* mData = nullptr;
    int mSize = 0;
};
