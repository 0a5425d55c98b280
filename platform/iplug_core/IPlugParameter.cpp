/*
 * Keeps a parameter's value in real units and converts it to a 0..1 position through a shape, and
 * to or from text for display. InitDouble sets up range, step and shape, on which the conversions
 * depend. Afterwards new values enter through Set, which runs Constrain before the single atomic
 * store, so readers never see an unclamped value.
 */
#include "IPlugParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace iplug
{
static_assert(IParam::kUnitCustom == 21);
static_assert(std::atomic<double>::is_always_lock_free, "parameter values are one atomic 64-bit store");

namespace
{
constexpr double kExpShapeFloor = 1e-8;
constexpr int kMaxDisplayPrecision = 6;
constexpr int kMaxDisplayLength = 32;

// Copies at most kMaxParamNameLength - 1 characters and terminates.
void CopyName(char (&dest)[kMaxParamNameLength], const char* src)
{
    // strncpy writes no terminator when src fills the limit; the zeroed last byte supplies it.
    std::memset(dest, 0, sizeof dest);
    if (src)
        std::strncpy(dest, src, sizeof dest - 1);
}

// Decimals a step needs: 0 for a whole step, at most kMaxDisplayPrecision.
int PrecisionForStep(double step)
{
    double scaled = std::fabs(step);
    for (int decimals = 0; decimals < kMaxDisplayPrecision; ++decimals)
    {
        // The tolerance absorbs rounding errors from the repeated multiplication. A step of 0.25
        // goes 0.25, 2.5, 25 and returns 2.
        if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, scaled))
            return decimals;
        scaled *= 10.0;
    }
    return kMaxDisplayPrecision;
}
} // namespace

double IParam::ShapeLinear::NormalizedToValue(double value, const IParam& param) const
{
    return param.GetMin() + value * (param.GetMax() - param.GetMin());
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const
{
    return (value - param.GetMin()) / (param.GetMax() - param.GetMin());
}

void IParam::ShapeExp::Init(const IParam& param)
{
    // The logarithm needs a positive lower bound. For 20..20000, mMul is ln(1000), so position 0.5
    // gives about 632.5, the geometric middle.
    const double lo = param.GetMin() > 0.0 ? param.GetMin() : kExpShapeFloor;
    mMul = std::log(param.GetMax() / lo);
    mAdd = std::log(lo);
}

double IParam::ShapeExp::NormalizedToValue(double value, const IParam&) const
{
    return std::exp(value * mMul + mAdd);
}

double IParam::ShapeExp::ValueToNormalized(double value, const IParam&) const
{
    return (std::log(value) - mAdd) / mMul;
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

IParam::~IParam() = default;

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit,
                        DisplayFunc displayFunc)
{
    // Cloned before any member changes, so a failed allocation leaves the parameter as it was.
    std::unique_ptr<Shape> ownShape(shape.Clone());
    mType = kTypeDouble;
    CopyName(mName, name);
    CopyName(mLabel, label);
    CopyName(mParamGroup, group);
    mMin = minVal;
    mMax = maxVal;
    mStep = step;
    mFlags = flags;
    mUnit = unit;
    mDisplayPrecision = PrecisionForStep(step);
    mDisplayFunction = std::move(displayFunc);
    mShape = std::move(ownShape);
    // Init reads the range, so mMin and mMax must already be set; Constrain below also needs the
    // step and flags.
    mShape->Init(*this);
    mDefault = Constrain(defaultVal);
    mValue.store(mDefault, std::memory_order_release);
}

void IParam::SetDisplayText(double value, const char* text)
{
    DisplayText entry{value, {}};
    CopyName(entry.mText, text);
    // Entries are appended without a duplicate check, and lookups return the first match, so the
    // earlier text wins.
    mDisplayTexts.push_back(entry);
}

void IParam::SetDisplayPrecision(int precision)
{
    mDisplayPrecision = std::max(precision, 0);
}

void IParam::Set(double value)
{
    mValue.store(Constrain(value), std::memory_order_release);
}

double IParam::Constrain(double value) const
{
    // Steps count from zero, not from mMin: with step 0.5, 0.74 becomes 1.48, rounds to 1 and
    // gives 0.5. Clamping comes last, so a limit that is off the grid is still reachable.
    if (GetStepped() && mStep > 0.0)
        value = std::round(value / mStep) * mStep;
    // The argument order matters for NaN: both comparisons fail and the result is mMin.
    return std::max(mMin, std::min(value, mMax));
}

double IParam::ToNormalized(double value) const
{
    // With ShapeExp a value of 0 has a logarithm of minus infinity; the clamp turns that into
    // position 0.
    return std::clamp(mShape->ValueToNormalized(value, *this), 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const
{
    return Constrain(mShape->NormalizedToValue(std::clamp(normalized, 0.0, 1.0), *this));
}

void IParam::GetDisplay(double value, bool normalized, WDL_String& display, bool withDisplayText) const
{
    if (normalized)
        value = FromNormalized(value);

    if (mDisplayFunction)
    {
        mDisplayFunction(value, display);
        return;
    }

    if (withDisplayText)
    {
        const char* text = GetDisplayText(value);
        if (text[0] != '\0')
        {
            display.Set(text);
            return;
        }
    }

    if (mDisplayPrecision == 0)
    {
        // Clamped before the cast because converting a double outside the int range is undefined;
        // NaN is shown as 0.
        const double rounded = std::round(value);
        // "%d" of the rounded value: a value that rounds to zero prints as "0", never "-0".
        const int whole = (rounded == 0.0 || std::isnan(rounded))
                              ? 0
                              : static_cast<int>(std::clamp(rounded, -2147483648.0, 2147483647.0));
        display.SetFormatted(kMaxDisplayLength, "%d", whole);
    }
    else
    {
        // Plain "%.*f": only the whole-number form drops the sign of a value that rounds to zero.
        display.SetFormatted(kMaxDisplayLength, "%.*f", mDisplayPrecision, value);
    }
}

void IParam::GetDisplayWithLabel(WDL_String& display, bool withDisplayText) const
{
    GetDisplay(display, withDisplayText);
    display.Append(" ");
    display.Append(mLabel);
}

const char* IParam::GetDisplayText(double value) const
{
    for (const DisplayText& entry : mDisplayTexts)
    {
        // The match is exact. With step 0.1, Constrain turns 0.3 into 3 * 0.1, which differs from
        // 0.3 in the last bit, so a text attached to 0.3 is not found.
        if (entry.mValue == value)
            return entry.mText;
    }
    return "";
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* pValue) const
{
    if (idx < 0 || idx >= NDisplayTexts())
        return nullptr;
    const DisplayText& entry = mDisplayTexts[static_cast<std::size_t>(idx)];
    if (pValue)
        *pValue = entry.mValue;
    return entry.mText;
}

bool IParam::MapDisplayText(const char* text, double* pValue) const
{
    if (!text)
        return false;
    for (const DisplayText& entry : mDisplayTexts)
    {
        if (std::strcmp(entry.mText, text) == 0)
        {
            if (pValue)
                *pValue = entry.mValue;
            return true;
        }
    }
    // On a miss pValue is left untouched.
    return false;
}

double IParam::StringToValue(const char* text) const
{
    double value = 0.0;
    // A matched text returns its value as attached, without Constrain.
    if (MapDisplayText(text, &value))
        return value;
    // Text without a leading number reads as 0, as does null, and is then clamped: in a range of
    // 20..20000 it gives 20.
    return Constrain(text ? std::atof(text) : 0.0);
}
} // namespace iplug
