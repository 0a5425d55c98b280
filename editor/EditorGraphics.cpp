/*
 * Creates the macOS graphics context at the plug-in's size and sets its bundle identifier and
 * shared-resources sub-path before returning it, ready for the layout to load resources.
 */
#include "QuarnelEditor.h"

#include "IGraphicsEditorDelegate.h"
#include "IGraphicsMac.h"

using namespace iplug::igraphics;

namespace
{
constexpr int kEditorFPS = 60;
constexpr float kEditorDrawScale = 1.f;
constexpr const char* kSharedResourcesSubPath = "Quarnel";
} // namespace

IGraphics* MakeEditorGraphics::operator()() const
{
    auto* graphics = new IGraphicsMac(*mPlug, mWidth, mHeight, kEditorFPS, kEditorDrawScale);
    graphics->SetBundleID(mBundleID);
    graphics->SetSharedResourcesSubPath(kSharedResourcesSubPath);
    return graphics;
}
