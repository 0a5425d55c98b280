/*
 * Keeps the plug-in's identity, editor limits and preset slots, and tracks the current preset by
 * index. Both RestorePreset forms and GetCurrentPresetName rely on GetPreset, whose null result
 * stands for a missing slot. Selecting a preset moves only the index; parameter values are left to
 * the caller.
 */
#include "IPluginBase.h"

#include <algorithm>
#include <cstring>

namespace iplug
{
IPluginBase::IPluginBase(const PluginConfig& config)
    : IGEditorDelegate(config.nParams), mPresets(static_cast<std::size_t>(std::max(config.nPresets, 0))),
      mUniqueID(config.uniqueID), mMfrID(config.mfrID), mVersion(config.vendorVersion),
      mPluginName(config.pluginName), mProductName(config.productName), mMfrName(config.mfrName),
      mBundleID(config.bundleID), mPluginType(config.plugType), mStateChunks(config.plugDoesChunks),
      mHasUI(config.plugHasUI), mHostResize(config.plugHostResize), mEditorWidth(config.plugWidth),
      mEditorHeight(config.plugHeight), mMinWidth(std::min(config.plugMinWidth, config.plugMaxWidth)),
      mMaxWidth(std::max(config.plugMinWidth, config.plugMaxWidth)),
      mMinHeight(std::min(config.plugMinHeight, config.plugMaxHeight)),
      mMaxHeight(std::max(config.plugMinHeight, config.plugMaxHeight))
{
}

IPluginBase::~IPluginBase() = default;

const IPreset* IPluginBase::GetPreset(int idx) const
{
    if (idx < 0 || idx >= NPresets())
        return nullptr;
    return &mPresets[static_cast<std::size_t>(idx)];
}

const char* IPluginBase::GetCurrentPresetName() const
{
    const IPreset* preset = GetPreset(mCurrentPresetIdx);
    return preset ? preset->mName : "";
}

void IPluginBase::PruneUninitializedPresets()
{
    // Removal shifts later slots down, so the old index could name another preset. With no slot
    // left, index 0 is out of range and GetCurrentPresetName gives "".
    std::erase_if(mPresets, [](const IPreset& preset) { return !preset.mInitialized; });
    mCurrentPresetIdx = 0;
}

bool IPluginBase::RestorePreset(int idx)
{
    if (!GetPreset(idx))
        return false;
    mCurrentPresetIdx = idx;
    return true;
}

bool IPluginBase::RestorePreset(const char* name)
{
    if (!name || name[0] == '\0')
        return false;
    for (int i = 0; i < NPresets(); ++i)
    {
        // Slots still carrying the default name match too, so "empty" selects the lowest slot of
        // that name.
        if (std::strcmp(mPresets[static_cast<std::size_t>(i)].mName, name) == 0)
            return RestorePreset(i);
    }
    return false;
}
} // namespace iplug
