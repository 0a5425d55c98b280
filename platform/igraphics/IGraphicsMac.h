// The macOS graphics context: finds resources through the bundle identifier and opens a view for the
// host. Drawing is the toolkit's software back end.
#pragma once

#include "IGraphics.h"

class NSView;

namespace iplug::igraphics
{
class IGraphicsView;

class IGraphicsMac : public IGraphics
{
public:
    IGraphicsMac(IGEditorDelegate& dlg, int w, int h, int fps = DEFAULT_FPS, float scale = 1.f);
    ~IGraphicsMac() override;

    bool PlatformSupportsMultiTouch() const override { return false; }
    // Bundle resources, then <Music>/<sub-path>/Resources, then the bare path.
    std::string LocateResource(const char* fileName, const char* type) const override;

    // The open view, or null.
    NSView* GetView() const;

protected:
    void* OpenPlatformView(void* pParent) override;
    void ClosePlatformView() override;
    void PlatformResize() override;
    float PlatformScreenScale() const override;

private:
    IGraphicsView* mGraphicsView = nullptr;
};
} // namespace iplug::igraphics
