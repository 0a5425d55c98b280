// The plug-in's identity, names, preset slots and editor size, built from its PluginConfig.
#pragma once

#include "IGraphicsEditorDelegate.h"
#include "IPlugConfig.h"
#include "IPlugStructs.h"
#include "WDL_String.h"

#include <cstdint>
#include <vector>

namespace iplug
{
class IPluginBase : public igraphics::IGEditorDelegate
{
public:
    explicit IPluginBase(const PluginConfig& config);
    ~IPluginBase() override;

    int32_t GetUniqueID() const { return mUniqueID; }
    int32_t GetMfrID() const { return mMfrID; }
    int32_t GetPluginVersion() const { return mVersion; }
    const char* GetPluginName() const { return mPluginName.Get(); }
    const char* GetProductName() const { return mProductName.Get(); }
    const char* GetMfrName() const { return mMfrName.Get(); }
    const char* GetBundleID() const { return mBundleID.Get(); }
    int GetPluginType() const { return mPluginType; }
    bool DoesStateChunks() const { return mStateChunks; }

    bool HasUI() const { return mHasUI; }
    bool GetHostResizeEditor() const { return mHostResize; }
    int GetEditorWidth() const { return mEditorWidth; }
    int GetEditorHeight() const { return mEditorHeight; }
    // Limits are kept in order: the smaller of the two given values is the minimum.
    int GetMinWidth() const { return mMinWidth; }
    int GetMaxWidth() const { return mMaxWidth; }
    int GetMinHeight() const { return mMinHeight; }
    int GetMaxHeight() const { return mMaxHeight; }

    int NPresets() const { return static_cast<int>(mPresets.size()); }
    const IPreset* GetPreset(int idx) const;
    int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
    // "" when there is no preset.
    const char* GetCurrentPresetName() const;
    // Removes every slot that was never initialised; the current preset becomes the first one left.
    void PruneUninitializedPresets();
    // Makes the preset current: by index, or the first whose name equals name. False, with nothing
    // changed, when there is no such preset (an empty name names none).
    bool RestorePreset(int idx);
    bool RestorePreset(const char* name);

protected:
    std::vector<IPreset> mPresets;
    int mCurrentPresetIdx = 0;

private:
    int32_t mUniqueID;
    int32_t mMfrID;
    int32_t mVersion;
    WDL_String mPluginName;
    WDL_String mProductName;
    WDL_String mMfrName;
    WDL_String mBundleID;
    int mPluginType;
    bool mStateChunks;
    bool mHasUI;
    bool mHostResize;
    int mEditorWidth;
    int mEditorHeight;
    int mMinWidth;
    int mMaxWidth;
    int mMinHeight;
    int mMaxHeight;
};
} // namespace iplug
