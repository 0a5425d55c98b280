// Numbers: an integer (up to 64 bits) or a double, with conversions that report a loss; and the booleans.
#include "CFRuntime.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using quarnel::cf::Cast;

// The storage width and class behind the many CFNumberType names. It decides how many bytes are
// read or written through a caller's pointer.
enum class Kind
{
    kInvalid,
    kInt8,
    kInt16,
    kInt32,
    kInt64,
    kFloat32,
    kFloat64
};

// Folds C type names and fixed-width names together: long, long long, CFIndex and NSInteger all
// count as 64-bit integers here, and CGFloat as a double. An unknown type gives kInvalid, which
// the callers refuse before touching memory.
Kind KindOf(CFNumberType type)
{
    switch (type)
    {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        return Kind::kInt8;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        return Kind::kInt16;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        return Kind::kInt32;
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
        return Kind::kInt64;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return Kind::kFloat32;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
        return Kind::kFloat64;
    default:
        return Kind::kInvalid;
    }
}

// The way back from KindOf is not one to one: a number created as kCFNumberIntType reports
// kCFNumberSInt32Type.
CFNumberType CanonicalType(Kind kind)
{
    switch (kind)
    {
    case Kind::kInt8:
        return kCFNumberSInt8Type;
    case Kind::kInt16:
        return kCFNumberSInt16Type;
    case Kind::kInt32:
        return kCFNumberSInt32Type;
    case Kind::kInt64:
        return kCFNumberSInt64Type;
    case Kind::kFloat32:
        return kCFNumberFloat32Type;
    default:
        return kCFNumberFloat64Type;
    }
}

bool IsFloat(Kind kind)
{
    return kind == Kind::kFloat32 || kind == Kind::kFloat64;
}

// Copies bytes instead of dereferencing a cast pointer, so the caller's buffer needs neither the
// alignment nor the declared type of T.
template <typename T> T Load(const void* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <typename T> void Store(void* p, T value)
{
    std::memcpy(p, &value, sizeof(T));
}

// A double holds 2^63 exactly but not the largest SInt64, 2^63 - 1, which rounds up to 2^63. Range
// tests are therefore half-open: from -2^63 inclusive to 2^63 exclusive.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Integer from an integer: exact when in range, else clamped and reported lossy.
template <typename T> bool StoreInteger(void* out, SInt64 value)
{
    const bool inRange = value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
    // The clamped value is written even when the result is false: 300 stored as SInt8 becomes 127,
    // and -300 becomes -128.
    const SInt64 clamped = inRange ? value
                                   : (value < 0 ? static_cast<SInt64>(std::numeric_limits<T>::min())
                                                : static_cast<SInt64>(std::numeric_limits<T>::max()));
    Store(out, static_cast<T>(clamped));
    return inRange;
}

// Integer from a double: exact when whole and in range, else truncated (or clamped) and reported lossy.
template <typename T> bool StoreIntegerFromDouble(void* out, double value)
{
    if (std::isnan(value))
    {
        Store(out, T{0});
        return false;
    }
    const double truncated = std::trunc(value);
    // Converting a double beyond the SInt64 range to an integer is undefined in C++, so these
    // values, infinities included, go straight to the limits of T before any cast.
    if (truncated < -kTwoTo63 || truncated >= kTwoTo63)
    {
        Store(out, value < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max());
        return false;
    }
    // StoreInteger must stay the left operand: it does the writing, and && would skip it if the
    // comparison came first and failed. 3.7 stores 3 and returns false because 3.0 != 3.7; 300.5
    // as SInt8 stores 127 and returns false.
    return StoreInteger<T>(out, static_cast<SInt64>(truncated)) && truncated == value;
}
} // namespace

struct __CFNumber : quarnel::cf::Object
{
    static constexpr CFTypeID kTypeID = quarnel::cf::kNumberTypeID;
    explicit __CFNumber(Kind k) : Object(kTypeID), kind(k) {}

    // Compares by numeric value, not by kind, so an SInt8 5, an SInt64 5 and a double 5.0 are all
    // equal.
    bool Equals(const Object& other) const override
    {
        if (other.typeID != kTypeID)
            return false;
        const auto& n = static_cast<const __CFNumber&>(other);
        if (!IsFloat(kind) && !IsFloat(n.kind))
            return integer == n.integer;
        if (IsFloat(kind) && IsFloat(n.kind))
            return real == n.real;
        const SInt64 i = IsFloat(kind) ? n.integer : integer;
        const double d = IsFloat(kind) ? real : n.real;
        // The double is turned into an integer, not the reverse, since large integers lose digits
        // as doubles: 9007199254740993 would round to 9007199254740992.0 and wrongly match it. The
        // range test comes first to keep the cast defined.
        return d >= -kTwoTo63 && d < kTwoTo63 && std::trunc(d) == d && static_cast<SInt64>(d) == i;
    }

    CFHashCode Hash() const override
    {
        // Equal numbers of different kinds hash alike: whole doubles hash as integers.
        if (!IsFloat(kind))
            return static_cast<CFHashCode>(integer);
        // Must stay in step with Equals, or equal numbers could be missed as dictionary keys: 3
        // and 3.0 both hash as 3. Fractions, huge values, infinities and NaN fail this test and
        // are hashed by their bytes.
        if (real >= -kTwoTo63 && real < kTwoTo63 && std::trunc(real) == real)
            return static_cast<CFHashCode>(static_cast<SInt64>(real));
        const double normalised = real == 0.0 ? 0.0 : real;
        return quarnel::cf::HashBytes(&normalised, sizeof normalised);
    }

    const Kind kind;
    // Only one of the two fields is meaningful: integer for the integer kinds, real for both float
    // kinds. The other stays zero.
    SInt64 integer = 0;
    double real = 0.0;
};

struct __CFBoolean : quarnel::cf::Object
{
    static constexpr CFTypeID kTypeID = quarnel::cf::kBooleanTypeID;
    // The two instances below have static storage and must never be deleted, which is what the
    // immortal flag marks.
    explicit __CFBoolean(bool v) : Object(kTypeID), value(v) { immortal = true; }
    const bool value;
};

namespace
{
__CFBoolean gTrue(true);
__CFBoolean gFalse(false);
} // namespace

extern "C"
{
    const CFBooleanRef kCFBooleanTrue = &gTrue;
    const CFBooleanRef kCFBooleanFalse = &gFalse;

    CFTypeID CFBooleanGetTypeID(void)
    {
        return quarnel::cf::kBooleanTypeID;
    }

    Boolean CFBooleanGetValue(CFBooleanRef boolean)
    {
        const __CFBoolean* b = Cast<__CFBoolean>(boolean);
        return b != nullptr && b->value;
    }

    CFTypeID CFNumberGetTypeID(void)
    {
        return quarnel::cf::kNumberTypeID;
    }

    // The pointer must lead to as many bytes as the type implies. Integers of every width are
    // widened to SInt64 and a Float32 to double, both without loss; the kind remembers the width
    // given at creation.
    CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr)
    {
        const Kind kind = KindOf(theType);
        if (kind == Kind::kInvalid || valuePtr == nullptr)
            return nullptr;
        auto* number = new __CFNumber(kind);
        switch (kind)
        {
        case Kind::kInt8:
            number->integer = Load<SInt8>(valuePtr);
            break;
        case Kind::kInt16:
            number->integer = Load<SInt16>(valuePtr);
            break;
        case Kind::kInt32:
            number->integer = Load<SInt32>(valuePtr);
            break;
        case Kind::kInt64:
            number->integer = Load<SInt64>(valuePtr);
            break;
        case Kind::kFloat32:
            number->real = Load<Float32>(valuePtr);
            break;
        default:
            number->real = Load<Float64>(valuePtr);
            break;
        }
        return number;
    }

    CFNumberType CFNumberGetType(CFNumberRef number)
    {
        const __CFNumber* n = Cast<__CFNumber>(number);
        return n != nullptr ? CanonicalType(n->kind) : 0;
    }

    Boolean CFNumberIsFloatType(CFNumberRef number)
    {
        const __CFNumber* n = Cast<__CFNumber>(number);
        return n != nullptr && IsFloat(n->kind);
    }

    // False has two meanings: nothing was written (not a number, unknown type or null pointer), or
    // a value was written but it was rounded, truncated or clamped.
    Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr)
    {
        const __CFNumber* n = Cast<__CFNumber>(number);
        const Kind target = KindOf(theType);
        if (n == nullptr || target == Kind::kInvalid || valuePtr == nullptr)
            return false;
        const bool fromFloat = IsFloat(n->kind);
        switch (target)
        {
        case Kind::kInt8:
            return fromFloat ? StoreIntegerFromDouble<SInt8>(valuePtr, n->real)
                             : StoreInteger<SInt8>(valuePtr, n->integer);
        case Kind::kInt16:
            return fromFloat ? StoreIntegerFromDouble<SInt16>(valuePtr, n->real)
                             : StoreInteger<SInt16>(valuePtr, n->integer);
        case Kind::kInt32:
            return fromFloat ? StoreIntegerFromDouble<SInt32>(valuePtr, n->real)
                             : StoreInteger<SInt32>(valuePtr, n->integer);
        case Kind::kInt64:
            return fromFloat ? StoreIntegerFromDouble<SInt64>(valuePtr, n->real)
                             : StoreInteger<SInt64>(valuePtr, n->integer);
        case Kind::kFloat32:
        {
            if (fromFloat)
            {
                // A finite double beyond the Float32 range is replaced by an infinity of the same
                // sign, as casting it directly would be undefined. An infinite or NaN source skips
                // this branch and converts without being reported as a loss.
                if (std::isfinite(n->real) && std::fabs(n->real) > std::numeric_limits<Float32>::max())
                {
                    Store(valuePtr, std::copysign(std::numeric_limits<Float32>::infinity(),
                                                  static_cast<Float32>(n->real > 0 ? 1 : -1)));
                    return false;
                }
                const auto value = static_cast<Float32>(n->real);
                Store(valuePtr, value);
                // Widening back shows whether digits were lost: 0.5 survives, 0.1 does not. NaN
                // needs its own test because it never equals itself.
                return std::isnan(n->real) || static_cast<double>(value) == n->real;
            }
            const auto value = static_cast<Float32>(n->integer);
            Store(valuePtr, value);
            // 16777217 becomes 16777216.0 as a Float32, so the way back differs and the result is
            // false. Integers near the SInt64 maximum round up to 2^63, which must be ruled out
            // before the cast back.
            return static_cast<double>(value) < kTwoTo63 && static_cast<SInt64>(value) == n->integer;
        }
        default:
        {
            if (fromFloat)
            {
                Store(valuePtr, n->real);
                return true;
            }
            const auto value = static_cast<Float64>(n->integer);
            Store(valuePtr, value);
            // A double holds integers exactly up to 2^53; beyond that the same round trip finds
            // the ones that were rounded.
            return value < kTwoTo63 && static_cast<SInt64>(value) == n->integer;
        }
        }
    }
}
