// Numbers: conversions between the number types, false whenever the value is lost.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// A value of any number type, held as the widest type of its kind.
struct Value
{
    // Selects the C type that Make casts the value to, and so how many bytes it writes.
    CFNumberType type;
    // Must hold more bits than a double, or a value such as kBig would be rounded before the
    // conversion under test begins.
    long double value;
};

// Turns a table value into a CFNumber: it casts to the C type behind v.type, copies those bytes
// into a buffer and lets CFNumberCreate read them back as that type. The caller releases the
// result.
CFNumberRef Make(const Value& v)
{
    // Eight bytes fit the widest types handled, SInt64 and Float64.
    unsigned char bytes[8] = {};
    // The cast at each call fixes the type of x, so sizeof x copies just the bytes that the number
    // type calls for.
    auto put = [&](auto x) { std::memcpy(bytes, &x, sizeof x); };
    switch (v.type)
    {
    case kCFNumberSInt8Type:
        put(static_cast<SInt8>(v.value));
        break;
    case kCFNumberSInt16Type:
        put(static_cast<SInt16>(v.value));
        break;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        put(static_cast<SInt32>(v.value));
        break;
    case kCFNumberSInt64Type:
    // Treating long as SInt64 assumes a platform whose long has 64 bits.
    case kCFNumberLongType:
        put(static_cast<SInt64>(v.value));
        break;
    case kCFNumberFloat32Type:
        put(static_cast<Float32>(v.value));
        break;
    // Serves Float64 and Double. Any other type added to the table without its own case would be
    // written as a Float64 too.
    default:
        put(static_cast<Float64>(v.value));
        break;
    }
    return CFNumberCreate(nullptr, v.type, bytes);
}

// Counterpart of Make: fetches the number as the given type and widens it for comparison. The
// bytes are read even when ok is false, because the table also fixes what a lossy conversion
// writes.
long double Read(CFNumberRef n, CFNumberType type, bool& ok)
{
    // Zeroed first, so a call that wrote nothing would read as 0 and not as leftover stack bytes.
    unsigned char bytes[8] = {};
    ok = CFNumberGetValue(n, type, bytes);
    // The argument only carries the type; its value is overwritten by the copy.
    auto get = [&](auto x)
    {
        std::memcpy(&x, bytes, sizeof x);
        return static_cast<long double>(x);
    };
    switch (type)
    {
    case kCFNumberSInt8Type:
        return get(SInt8{});
    case kCFNumberSInt16Type:
        return get(SInt16{});
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        return get(SInt32{});
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
        return get(SInt64{});
    case kCFNumberFloat32Type:
        return get(Float32{});
    default:
        return get(Float64{});
    }
}

struct Conversion
{
    // Becomes part of the test's name, so it has to be unique and made of characters GoogleTest
    // accepts there.
    const char* name;
    Value from;
    CFNumberType to;
    bool lossless;
    long double expected; // what is written, lossless or not
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Conversion& c, std::ostream* os)
{
    *os << c.name;
}

class CFNumberConversion : public testing::TestWithParam<Conversion>
{
};

TEST_P(CFNumberConversion, WritesTheValueAndReportsLoss)
{
    const Conversion& c = GetParam();
    CFNumberRef n = Make(c.from);
    ASSERT_NE(n, nullptr);
    bool ok = false;
    const long double got = Read(n, c.to, ok);
    EXPECT_EQ(ok, c.lossless);
    EXPECT_EQ(got, c.expected);
    CFRelease(n);
}

constexpr long double kBig = 9007199254740993.0L; // 2^53 + 1: no double holds it

// Lossy rows fix three rules. Integers out of range stop at the nearest limit (40000 becomes
// 32767, -129 becomes -128), fractions are cut towards zero (2.5 becomes 2), and floats round or
// overflow to infinity. A Float32 holds 16777216, which is 2^24, but not 16777217, so only the
// latter reports loss. Widening 0.1f is lossless, and the expected value is therefore 0.1f and not
// 0.1.
INSTANTIATE_TEST_SUITE_P(
    Table, CFNumberConversion,
    testing::Values(
        Conversion{"SInt32ToSInt32", {kCFNumberSInt32Type, 65540}, kCFNumberSInt32Type, true, 65540},
        Conversion{
            "NegativeSInt32ToSInt64", {kCFNumberSInt32Type, -10851}, kCFNumberSInt64Type, true, -10851},
        Conversion{"IntToDouble", {kCFNumberIntType, 1635083896}, kCFNumberDoubleType, true, 1635083896},
        Conversion{
            "SInt32ToFloat32Exact", {kCFNumberSInt32Type, 16777216}, kCFNumberFloat32Type, true, 16777216},
        Conversion{
            "SInt32ToFloat32Lossy", {kCFNumberSInt32Type, 16777217}, kCFNumberFloat32Type, false, 16777216},
        Conversion{"SInt64ToDoubleLossy", {kCFNumberSInt64Type, kBig}, kCFNumberFloat64Type, false, kBig - 1},
        Conversion{
            "SInt32ToSInt16OutOfRange", {kCFNumberSInt32Type, 40000}, kCFNumberSInt16Type, false, 32767},
        Conversion{"SInt32ToSInt8Negative", {kCFNumberSInt32Type, -129}, kCFNumberSInt8Type, false, -128},
        Conversion{"WholeDoubleToSInt32", {kCFNumberFloat64Type, -30.0}, kCFNumberSInt32Type, true, -30},
        Conversion{"FractionToSInt32", {kCFNumberFloat64Type, 2.5}, kCFNumberSInt32Type, false, 2},
        Conversion{
            "HugeDoubleToSInt32", {kCFNumberFloat64Type, 1e12}, kCFNumberSInt32Type, false, 2147483647},
        Conversion{"DoubleToFloat32Exact", {kCFNumberFloat64Type, 0.5}, kCFNumberFloat32Type, true, 0.5},
        Conversion{"DoubleToFloat32Lossy",
                   {kCFNumberFloat64Type, 0.1},
                   kCFNumberFloat32Type,
                   false,
                   static_cast<long double>(0.1f)},
        Conversion{"DoubleToFloat32Overflow",
                   {kCFNumberFloat64Type, 1e300},
                   kCFNumberFloat32Type,
                   false,
                   std::numeric_limits<long double>::infinity()},
        Conversion{"Float32ToDouble",
                   {kCFNumberFloat32Type, 0.1f},
                   kCFNumberFloat64Type,
                   true,
                   static_cast<long double>(0.1f)}),
    [](const testing::TestParamInfo<Conversion>& param) { return param.param.name; });

TEST(CFNumber, TypeIsTheStorageTypeAndUnknownTypesAreRefused)
{
    const int i = 3;
    const double d = 3.0;
    CFNumberRef ni = CFNumberCreate(nullptr, kCFNumberIntType, &i);
    CFNumberRef nd = CFNumberCreate(nullptr, kCFNumberDoubleType, &d);
    // The platform-sized names given at creation are reported as the fixed-size types that store
    // them.
    EXPECT_EQ(CFNumberGetType(ni), kCFNumberSInt32Type);
    EXPECT_EQ(CFNumberGetType(nd), kCFNumberFloat64Type);
    EXPECT_FALSE(CFNumberIsFloatType(ni));
    EXPECT_TRUE(CFNumberIsFloatType(nd));
    SInt32 out = 0;
    // An unknown type is refused both when reading and when creating, and so is a null value
    // pointer.
    EXPECT_FALSE(CFNumberGetValue(ni, 99, &out));
    EXPECT_EQ(CFNumberCreate(nullptr, 0, &i), nullptr);
    EXPECT_EQ(CFNumberCreate(nullptr, kCFNumberIntType, nullptr), nullptr);
    CFRelease(ni);
    CFRelease(nd);
}

TEST(CFNumber, NanStaysNanAsFloatAndIsLostAsInteger)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberFloat64Type, &nan);
    Float32 f = 0;
    // NaN differs even from itself, so a loss check that only compared the value before and after
    // would wrongly report false here.
    EXPECT_TRUE(CFNumberGetValue(n, kCFNumberFloat32Type, &f));
    EXPECT_TRUE(std::isnan(f));
    SInt32 i = 7;
    // No integer stands for NaN, so the call must return false; what it leaves in i is not
    // checked.
    EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt32Type, &i));
    CFRelease(n);
}
} // namespace
