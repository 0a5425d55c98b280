/*
 * Turns each row of ParamSpecTable into a framework parameter. SetupParams walks the table by
 * index, SetupParam derives flags, shape and label from the row, and a second pass attaches the
 * display functions. Rows with value texts get a text per value instead of a number precision.
 */
#include "ParamSetup.h"

#include "ParamDisplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace
{
// Parameters whose value runs on an exponential shape although their unit is not "Hz".
constexpr std::array<ParamIndex, 3> kExpShapeParams{kAttackIn, kSustainIn, kReleaseIn};

struct DisplayFuncEntry
{
    ParamIndex paramIdx;
    void (*func)(double value, WDL_String& text);
};

// Parameters whose text comes from a display function rather than from the value and the label.
constexpr std::array<DisplayFuncEntry, 2> kDisplayFuncs{{
    {kFrequencyIn, FormatFrequency},
    {kAttackIn, FormatAttack},
}};

iplug::IParam& ParamAt(iplug::IEditorDelegate& delegate, int paramIdx)
{
    iplug::IParam* param = delegate.GetParam(paramIdx);
    // Stops the setup at the first missing parameter; those before it stay set up. Thrown inside
    // Quarnel's constructor, it makes FactoryOpen return kAudioUnitErr_FailedInitialization.
    if (!param)
        throw std::out_of_range("parameter index");
    return *param;
}

// Attaches each piece of texts between '|' separators to the values 0, 1, 2 ...; runs of separators
// count as one and a separator at either end adds no text.
void AttachValueTexts(iplug::IParam& param, const char* texts)
{
    const std::string copy(texts);
    const std::string_view all(copy);
    int value = 0;
    std::size_t pos = 0;
    while (pos < all.size())
    {
        if (all[pos] == '|')
        {
            ++pos;
            continue;
        }
        // The last piece may have no separator after it: find then gives npos, which min turns
        // into the end of the text. "|Low||High" attaches Low to 0 and High to 1.
        const std::size_t end = std::min(all.find('|', pos), all.size());
        const std::string piece(all.substr(pos, end - pos));
        param.SetDisplayText(value++, piece.c_str());
        pos = end;
    }
}
} // namespace

void SetupParam(iplug::IParam& param, ParamIndex paramIdx, const ParamSpec& spec)
{
    const bool hasValueTexts = spec.valueTexts && spec.valueTexts[0] != '\0';
    int flags = iplug::IParam::kFlagsNone;
    if (!spec.automatable)
        flags |= iplug::IParam::kFlagCannotAutomate;
    if (hasValueTexts)
        flags |= iplug::IParam::kFlagStepped;

    // The unit must not be null here, whereas valueTexts may be null or empty.
    const bool isHz = std::strcmp(spec.unit, "Hz") == 0;
    const bool expShape =
        isHz || std::find(kExpShapeParams.begin(), kExpShapeParams.end(), paramIdx) != kExpShapeParams.end();
    const char* label = isHz ? "" : spec.unit;
    const iplug::IParam::ShapeLinear linear;
    const iplug::IParam::ShapeExp exponential;
    const iplug::IParam::Shape& shape = expShape ? static_cast<const iplug::IParam::Shape&>(exponential)
                                                 : static_cast<const iplug::IParam::Shape&>(linear);

    param.InitDouble(spec.name, spec.defaultValue, spec.rangeMin, spec.rangeMax, spec.step, label, flags,
                     spec.group, shape, iplug::IParam::kUnitCustom, nullptr);

    if (hasValueTexts)
    {
        AttachValueTexts(param, spec.valueTexts);
        return;
    }
    // The number of decimals follows the step, with the fraction cut off: 0.01 gives 2, 0.5 gives
    // 0. A step of 0 has no logarithm and skips the call.
    if (spec.step > 0.0f)
        param.SetDisplayPrecision(static_cast<int>(-std::log10(spec.step)));
}

void SetupParams(iplug::IEditorDelegate& delegate)
{
    // k is both the parameter index and the row number, so the table must keep the order of
    // ParamIndex.
    for (int k = 0; k < kParamCount; ++k)
        SetupParam(ParamAt(delegate, k), static_cast<ParamIndex>(k),
                   ParamSpecTable[static_cast<std::size_t>(k)]);
    for (const DisplayFuncEntry& entry : kDisplayFuncs)
        ParamAt(delegate, entry.paramIdx).SetDisplayFunc(entry.func);
}
