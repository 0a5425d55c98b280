/*
 * Builds the context from a configuration evaluated at compile time, leaving all controls to
 * LayoutEditor.
 */
#include "QuarnelEditor.h"

#include "IGraphicsMac.h"
#include "Quarnel.h"
#include "QuarnelConfig.h"

using namespace iplug::igraphics;

namespace
{
constexpr int kEditorFPS = 60;
constexpr float kEditorDrawScale = 1.f;
constexpr const char* kSharedResourcesSubPath = "Quarnel";
} // namespace

IGraphics* MakeEditorGraphics::operator()() const
{
    constexpr PluginConfig config = MakeQuarnelConfig();
    auto* graphics =
        new IGraphicsMac(*mPlug, config.plugWidth, config.plugHeight, kEditorFPS, kEditorDrawScale);
    // The bundle identifier must be set before LayoutEditor loads the font and SVGs, since
    // resources are looked up by it.
    graphics->SetBundleID(config.bundleID);
    graphics->SetSharedResourcesSubPath(kSharedResourcesSubPath);
    return graphics;
}
