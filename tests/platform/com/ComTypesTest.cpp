// Identifiers, strings and bounded arrays of the component layer.
#include "Bstr.h"
#include "Guid.h"
#include "SafeArray.h"
#include "Variant.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Guid, FormatsUpperCaseAndParsesEitherCase) {
    constexpr GUID iadc = MakeGuid("{F7388FAE-85F1-11D6-B688-444553540001}");
    // MakeGuid splits the text at compile time: the first 8 hex digits become Data1, the next two
    // groups Data2 and Data3, and the last 16 digits the bytes of Data4, "B6" first and "01" last.
    EXPECT_EQ(iadc.Data1, 0xF7388FAEu);
    EXPECT_EQ(iadc.Data2, 0x85F1);
    EXPECT_EQ(iadc.Data3, 0x11D6);
    EXPECT_EQ(iadc.Data4[0], 0xB6);
    EXPECT_EQ(iadc.Data4[7], 0x01);
    EXPECT_EQ(GuidToString(iadc), "{F7388FAE-85F1-11D6-B688-444553540001}");
    GUID parsed;
    ASSERT_TRUE(GuidFromString("{f7388fae-85f1-11d6-b688-444553540001}", &parsed));
    EXPECT_EQ(parsed, iadc);
}

TEST(Guid, RejectsMalformedTextAndKeepsTheTarget) {
    // Rejected in turn: empty text, no braces, 11 and 13 digits in the last group, '+' as
    // separator, a non-hex 'G', no closing brace, a hyphen moved one place, and a Cyrillic letter
    // in place of a hex digit.
    const char* bad[] = {"", "F7388FAE-85F1-11D6-B688-444553540001", "{F7388FAE-85F1-11D6-B688-44455354000}",
                         "{F7388FAE-85F1-11D6-B688-4445535400011}", "{F7388FAE+85F1-11D6-B688-444553540001}",
                         "{G7388FAE-85F1-11D6-B688-444553540001}", "{F7388FAE-85F1-11D6-B688-444553540001",
                         "{F7388FAE-85F1-11D6B-688-444553540001}", "{Ф7388FAE-85F1-11D6-B688-444553540001}"};
    for (const char* text : bad) {
        // The target is seeded with a known value so the check at 140 proves a failed parse leaves
        // it unchanged.
        GUID g = IID_IDispatch;
        EXPECT_FALSE(GuidFromString(QString::fromUtf8(text), &g)) << text;
        EXPECT_EQ(g, IID_IDispatch) << text;
    }
}

TEST(Bstr, CarriesItsLengthIncludingEmbeddedNuls) {
    const char16_t text[] = u"ab\0cd";
    BstrPtr s(SysAllocStringLen(text, 5));
    ASSERT_TRUE(s);
    // The length counts the embedded NUL: 5 characters, and the byte length 10 is 5 characters of
    // 2 bytes each.
    EXPECT_EQ(SysStringLen(s.get()), 5u);
    EXPECT_EQ(SysStringByteLen(s.get()), 10u);
    EXPECT_EQ(s.get()[5], 0);  // terminated after the length
    EXPECT_EQ(QStringFromBstr(s.get()), QString::fromUtf16(text, 5));
    // A null BSTR counts as empty text: length 0 and an empty QString.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_TRUE(QStringFromBstr(nullptr).isEmpty());
    BstrPtr cyrillic(BstrFromQString(QStringLiteral("мг/л")));
    EXPECT_EQ(QStringFromBstr(cyrillic.get()), QStringLiteral("мг/л"));
}

TEST(SafeArray, TwoDimensionalArraysKeepDimensionOneContiguous) {
    // Each bound is {element count, lower bound}, so {3, 0} gives 0..2 for dimension 1 and {4, 1}
    // gives 1..4 for dimension 2.
    const SAFEARRAYBOUND bounds[2] = {{3, 0}, {4, 1}};  // (0..2, 1..4)
    SafeArrayPtr a(SafeArrayCreate(VT_I2, 2, bounds));
    ASSERT_TRUE(a);
    std::int32_t low = 0, high = 0;
    EXPECT_EQ(SafeArrayGetDim(a.get()), 2u);
    ASSERT_EQ(SafeArrayGetLBound(a.get(), 2, &low), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(a.get(), 2, &high), S_OK);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 4);
    // Only dimensions 1 and 2 exist, so dimension 3 is DISP_E_BADINDEX.
    EXPECT_EQ(SafeArrayGetUBound(a.get(), 3, &high), DISP_E_BADINDEX);
    for (std::int32_t j = 1; j <= 4; ++j)
        for (std::int32_t k = 0; k <= 2; ++k) {
            // Indices are given dimension 1 first; the stored value 10 * j + k encodes both, so
            // (2, 1) stores 12.
            const std::int32_t at[2] = {k, j};
            const std::int16_t v = std::int16_t(10 * j + k);
            ASSERT_EQ(SafeArrayPutElement(a.get(), at, &v), S_OK);
        }
    // Dimension 1 varies fastest: the offset is k + 3 * (j - 1), so data[3] is (0, 2), holding 20.
    const auto* data = static_cast<const std::int16_t*>(a->pvData);
    EXPECT_EQ(data[0], 10);  // (0,1)
    EXPECT_EQ(data[2], 12);  // (2,1)
    EXPECT_EQ(data[3], 20);  // (0,2): the next column follows
    // 3 lies past dimension 1's upper bound of 2.
    const std::int32_t outside[2] = {3, 1};
    std::int16_t v = 0;
    EXPECT_EQ(SafeArrayGetElement(a.get(), outside, &v), DISP_E_BADINDEX);
}

TEST(SafeArray, StringElementsAreCopiedAndOwned) {
    SafeArrayPtr a(SafeArrayCreateVector(VT_BSTR, 0, 2));
    ASSERT_TRUE(a);
    BstrPtr put(BstrFromQString("one"));
    const std::int32_t first = 0;
    // The put copies the string, so freeing the caller's string at 190 leaves the array's element
    // intact.
    ASSERT_EQ(SafeArrayPutElement(a.get(), &first, put.get()), S_OK);
    put.reset();  // the array holds its own copy
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(a.get(), &copy), S_OK);
    SafeArrayPtr owned(copy);
    BSTR got = nullptr;
    // Each element read is a fresh string owned by the caller, so gotOwner frees it.
    ASSERT_EQ(SafeArrayGetElement(owned.get(), &first, &got), S_OK);
    BstrPtr gotOwner(got);
    EXPECT_EQ(QStringFromBstr(got), "one");
    const std::int32_t second = 1;
    ASSERT_EQ(SafeArrayGetElement(owned.get(), &second, &got), S_OK);
    EXPECT_EQ(got, nullptr);  // untouched elements are the empty text
}

TEST(SafeArray, RefusesBadShapesAndSizes) {
    // 0x40000000 by 0x40000000 is 2^60 elements of 2 bytes each, so creation is refused.
    const SAFEARRAYBOUND huge[2] = {{0x40000000u, 0}, {0x40000000u, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I2, 2, huge), nullptr);
    const SAFEARRAYBOUND one{1, 0};
    EXPECT_EQ(SafeArrayCreate(VT_I2, 3, &one), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_DISPATCH, 1, &one), nullptr);
    // With 2 elements from 0x7FFFFFFF, the upper bound 0x7FFFFFFF + 2 - 1 = 0x80000000 exceeds
    // INT32_MAX.
    const SAFEARRAYBOUND wraps{2, 0x7FFFFFFF};  // upper bound past 32 bits
    EXPECT_EQ(SafeArrayCreate(VT_I2, 1, &wraps), nullptr);
    // Bounds INT32_MIN .. INT32_MIN - 1: the upper bound cannot be stored either.
    EXPECT_EQ(SafeArrayCreateVector(VT_BOOL, std::numeric_limits<std::int32_t>::min(), 0), nullptr);
    // An array without elements: bounds 0 .. -1.
    SafeArrayPtr empty(SafeArrayCreateVector(VT_BSTR, 0, 0));
    // Zero elements are allowed; the upper bound is lower + count - 1 = -1.
    ASSERT_TRUE(empty);
    std::int32_t high = 0;
    ASSERT_EQ(SafeArrayGetUBound(empty.get(), 1, &high), S_OK);
    EXPECT_EQ(high, -1);
    // A locked array is not destroyed.
    void* data = nullptr;
    // Accessing the data locks the array, so destroying it fails until the unaccess at 223; after
    // that the SafeArrayPtr can destroy it.
    ASSERT_EQ(SafeArrayAccessData(empty.get(), &data), S_OK);
    EXPECT_EQ(SafeArrayDestroy(empty.get()), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(empty.get()), S_OK);
}

TEST(Variant, ClearFreesWhatItOwns) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = BstrFromQString("text");
    VARIANT copy;
    VariantInit(&copy);
    // The copy gets its own string, so clearing v at 235 frees only v's string and sets v to
    // VT_EMPTY while copy stays readable.
    ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
    EXPECT_NE(copy.bstrVal, v.bstrVal);
    VariantClear(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(QStringFromBstr(copy.bstrVal), "text");
    VariantClear(&copy);
}
