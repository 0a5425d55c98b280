#include "IGraphicsEditorDelegate.h"

namespace iplug::igraphics
{
IGEditorDelegate::IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

IGEditorDelegate::~IGEditorDelegate() = default;

void* IGEditorDelegate::OpenWindow(void*)
{
    return nullptr;
}

void IGEditorDelegate::CloseWindow() {}

void IGEditorDelegate::SendParameterValueFromDelegate(int, double, bool) {}
} // namespace iplug::igraphics
