// The framework's parameter object: a double value in real units, stored atomically, with a shape that
// maps it to and from a normalised position, value texts and a display function.
#pragma once

#include "IPlugConstants.h"
#include "WDL_String.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug
{
class IParam
{
public:
    enum EParamType
    {
        kTypeNone,
        kTypeBool,
        kTypeInt,
        kTypeEnum,
        kTypeDouble
    };

    // Unit codes; 21 is the custom unit named by the label.
    enum EParamUnit
    {
        kUnitPercentage,
        kUnitSeconds,
        kUnitMilliseconds,
        kUnitSamples,
        kUnitDB,
        kUnitLinearGain,
        kUnitPan,
        kUnitPhase,
        kUnitDegrees,
        kUnitMeters,
        kUnitRate,
        kUnitRatio,
        kUnitFrequency,
        kUnitOctaves,
        kUnitCents,
        kUnitAbsCents,
        kUnitSemitones,
        kUnitMIDINote,
        kUnitMIDICtrlNum,
        kUnitBPM,
        kUnitBeats,
        kUnitCustom
    };

    enum EDisplayType
    {
        kDisplayLinear,
        kDisplayLog,
        kDisplayExp,
        kDisplaySquared,
        kDisplaySquareRoot,
        kDisplayCubed,
        kDisplayCubeRoot
    };

    enum EFlags
    {
        kFlagsNone = 0,
        kFlagCannotAutomate = 0x1,
        kFlagStepped = 0x2,
        kFlagNegateDisplay = 0x4,
        kFlagSignDisplay = 0x8,
        kFlagMeta = 0x10
    };

    using DisplayFunc = std::function<void(double, WDL_String&)>;

    // Maps between a value and its normalised position 0..1.
    struct Shape
    {
        virtual ~Shape() = default;
        virtual Shape* Clone() const = 0;
        virtual void Init(const IParam&) {}
        virtual EDisplayType GetDisplayType() const = 0;
        virtual double NormalizedToValue(double value, const IParam& param) const = 0;
        virtual double ValueToNormalized(double value, const IParam& param) const = 0;
    };

    // n = (v - min) / (max - min)
    struct ShapeLinear : public Shape
    {
        Shape* Clone() const override { return new ShapeLinear(*this); }
        EDisplayType GetDisplayType() const override { return kDisplayLinear; }
        double NormalizedToValue(double value, const IParam& param) const override;
        double ValueToNormalized(double value, const IParam& param) const override;
    };

    // v = exp(n * ln(max / lo) + ln(lo)), lo = min when min > 0, else 1e-8
    struct ShapeExp : public Shape
    {
        Shape* Clone() const override { return new ShapeExp(*this); }
        void Init(const IParam& param) override;
        EDisplayType GetDisplayType() const override { return kDisplayLog; }
        double NormalizedToValue(double value, const IParam& param) const override;
        double ValueToNormalized(double value, const IParam& param) const override;
        double mMul = 1.0;
        double mAdd = 1.0;
    };

    IParam();
    ~IParam();
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    // Texts are copied (at most 31 characters each); the value becomes the default, stepped and clamped.
    void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                    const char* label = "", int flags = 0, const char* group = "",
                    const Shape& shape = ShapeLinear{}, EParamUnit unit = kUnitCustom,
                    DisplayFunc displayFunc = nullptr);

    // Value texts are kept in the order they were attached.
    void SetDisplayText(double value, const char* text);
    void SetDisplayPrecision(int precision);
    void SetDisplayFunc(DisplayFunc func) { mDisplayFunction = std::move(func); }

    // Current value in real units; Set steps (when stepped) and clamps before the one atomic store.
    double Value() const { return mValue.load(std::memory_order_acquire); }
    void Set(double value);
    void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
    void SetToDefault() { Set(mDefault); }
    double GetNormalized() const { return ToNormalized(Value()); }

    double ToNormalized(double value) const;        // clamped to 0..1
    double FromNormalized(double normalized) const; // stepped and clamped
    double Constrain(double value) const;           // stepped when stepped, then clamped

    double GetDefault(bool normalized = false) const
    {
        return normalized ? ToNormalized(mDefault) : mDefault;
    }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetStep() const { return mStep; }
    double GetRange() const { return mMax - mMin; }
    int GetFlags() const { return mFlags; }
    bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
    bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
    int GetDisplayPrecision() const { return mDisplayPrecision; }
    EParamType Type() const { return mType; }
    EParamUnit Unit() const { return mUnit; }
    EDisplayType DisplayType() const { return mShape ? mShape->GetDisplayType() : kDisplayLinear; }
    const Shape* GetShape() const { return mShape.get(); }

    const char* GetName() const { return mName; }
    const char* GetLabel() const { return mLabel; }
    const char* GetGroup() const { return mParamGroup; }

    // Display text of a value: the display function, else the value text of exactly that value, else the
    // number with the display precision (never "-0"); at most 32 characters.
    void GetDisplay(WDL_String& display, bool withDisplayText = true) const
    {
        GetDisplay(Value(), false, display, withDisplayText);
    }
    void GetDisplay(double value, bool normalized, WDL_String& display, bool withDisplayText = true) const;
    // The display text followed by a blank and the label.
    void GetDisplayWithLabel(WDL_String& display, bool withDisplayText = true) const;

    int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
    const char* GetDisplayText(double value) const; // "" when no text is attached to exactly that value
    const char* GetDisplayTextAtIdx(int idx, double* pValue = nullptr) const;
    bool MapDisplayText(const char* text, double* pValue) const;
    // A value text gives its value; any other text is read by atof, then stepped and clamped.
    double StringToValue(const char* text) const;

private:
    struct DisplayText
    {
        double mValue;
        char mText[kMaxParamNameLength];
    };

    EParamType mType = kTypeNone;
    EParamUnit mUnit = kUnitCustom;
    std::atomic<double> mValue{0.0};
    double mMin = 0.0;
    double mMax = 1.0;
    double mStep = 1.0;
    double mDefault = 0.0;
    int mDisplayPrecision = 0;
    int mFlags = 0;
    char mName[kMaxParamNameLength] = {};
    char mLabel[kMaxParamNameLength] = {};
    char mParamGroup[kMaxParamNameLength] = {};
    std::unique_ptr<Shape> mShape;
    DisplayFunc mDisplayFunction;
    std::vector<DisplayText> mDisplayTexts;
};
} // namespace iplug
