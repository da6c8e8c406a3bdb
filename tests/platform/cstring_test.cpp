// CString / CStringA: formatting in the C locale, editing members and width conversions.
#include "platform/cstring.h"

#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row is formatted when the array is built and then compared, so a failure names the row by
// its label. For example, "%05d" with -42 counts the sign in the width of five and puts the zeros
// after it, giving "-0042". "%*.*f" with 8 and 2 gives "3.14" padded on the left to eight
// characters.
TEST(CStringFormat, WritesLikePrintfForEachConversion)
{
    struct Case {
        const char* name;
        CStringA got;
        const char* want;
    };
    CStringA a;
    // Each call formats into a fresh CStringA, so no row sees text left over from an earlier one.
    auto fmt = [](auto... args) {
        CStringA s;
        s.Format(args...);
        return s;
    };
    const Case cases[] = {
        {"int", fmt("%d", 42), "42"},
        {"width and zero pad", fmt("%05d", -42), "-0042"},
        {"left align", fmt("%-4d|", 7), "7   |"},
        {"negative int as %x wraps at 32 bits", fmt("%x", -1), "ffffffff"},
        {"64-bit", fmt("%lld", static_cast<long long>(1) << 40), "1099511627776"},
        {"unsigned short", fmt("%u", static_cast<unsigned short>(65535)), "65535"},
        {"fixed", fmt("%.3f", 2.0 / 3.0), "0.667"},
        {"general", fmt("%g", 1.5), "1.5"},
        {"exponent", fmt("%e", 1500.0), "1.500000e+03"},
        {"star width and precision", fmt("%*.*f", 8, 2, 3.14159), "    3.14"},
        {"char", fmt("%c%c", 'o', 'k'), "ok"},
        {"percent", fmt("100%%"), "100%"},
        {"narrow text", fmt("<%s>", "abc"), "<abc>"},
        {"text precision and width", fmt("[%5.2s]", CStringA("abcdef")), "[   ab]"},
        {"missing argument writes nothing", fmt("%d,%d", 1), "1,"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.str(), c.want) << c.name;
}

TEST(CStringFormat, WideFormatTakesTextOfBothWidths)
{
    CString s;
    // In the wide Format, %s takes wide CString text and %S takes narrow char text, so one call
    // can mix both widths.
    s.Format(u"%s=%d;%S", CString(u"speed"), 300, "mm");
    EXPECT_EQ(s.str(), u"speed=300;mm");
    // AppendFormat adds to the existing text instead of replacing it. 0.25 at one decimal is an
    // exact tie, and the expected "0.2" is what printf gives for it.
    s.AppendFormat(u"%.1f", 0.25);
    EXPECT_EQ(s.str(), u"speed=300;mm0.2");
}

TEST(CStringFormat, NumbersIgnoreTheProcessLocale)
{
    // The guard switches the process to a comma-decimal locale for this scope. When none can be
    // made, Active is false and the test stops at the assert.
    corvane_test::ScopedCommaDecimalLocale comma;
    ASSERT_TRUE(comma.Active()) << "no comma-decimal locale can be made here (the locales package gives localedef)";
    CString wide;
    wide.Format(u"%.1f", 1.5);
    CStringA narrow;
    // %f with no precision prints six decimals, so 0.5 becomes "0.500000".
    narrow.Format("%g|%f", 1.5, 0.5);
    EXPECT_EQ(wide.str(), u"1.5");
    EXPECT_EQ(narrow.str(), "1.5|0.500000");
}

TEST(CString, EditingMembersClampAndReport)
{
    CString s(u"  Knife,Pen ");
    s.Trim();
    EXPECT_EQ(s.str(), u"Knife,Pen");
    // Indices count from zero: in "Knife,Pen" the comma is at 5, "Pen" starts at 6, and the last
    // 'n' is at 8.
    EXPECT_EQ(s.Find(u','), 5);
    EXPECT_EQ(s.Find(u"Pen"), 6);
    EXPECT_EQ(s.Find(u"x"), -1);
    EXPECT_EQ(s.ReverseFind(u'n'), 8);
    EXPECT_EQ(s.Left(5).str(), u"Knife");
    EXPECT_EQ(s.Right(3).str(), u"Pen");
    EXPECT_EQ(s.Mid(6).str(), u"Pen");
    // Counts past the end are clamped and do not throw: Left(100) gives the whole text and
    // Mid(100) gives an empty one.
    EXPECT_EQ(s.Left(100).str(), s.str());
    EXPECT_EQ(s.Mid(100).str(), u"");
    // Replace returns the number of matches replaced: "Knife,Pen" has two 'n's, and inserted text
    // is not searched again.
    EXPECT_EQ(s.Replace(u"n", u"nn"), 2);
    EXPECT_EQ(s.str(), u"Knnife,Penn");
    EXPECT_EQ(s.Remove(u'n'), 4);
    // Only ASCII letters change case here; é stays as it is.
    EXPECT_EQ(CString(u"Pen-é").MakeUpper().str(), u"PEN-é");
    EXPECT_EQ(CString(u"abc").CompareNoCase(u"ABC"), 0);
    EXPECT_LT(CString(u"abc").Compare(u"abd"), 0);
    // GetAt accepts 0 to GetLength()-1. An index equal to the length, or a negative one, throws
    // CInvalidArgException.
    EXPECT_THROW(s.GetAt(s.GetLength()), CInvalidArgException);
    EXPECT_THROW(s.GetAt(-1), CInvalidArgException);
}

TEST(CString, BufferEditEndsAtTheTerminator)
{
    CStringA s;
    // ReleaseBuffer with no length measures up to the first NUL, so the length becomes 3, not the
    // 16 reserved.
    char* p = s.GetBuffer(16);
    std::snprintf(p, 16, "%s", "abc");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.str(), "abc");
}

TEST(CString, ConvertsBetweenWidthsThroughTheAnsiPage)
{
    CString wide(u"刀A");
    CStringA ansi(wide);
    EXPECT_EQ(ansi.str(), "\xB5\xB6"
                          "A");  // GBK
    EXPECT_EQ(CString(ansi).str(), u"刀A");
    EXPECT_EQ(CString::FromUtf8("é/x").ToUtf8(), "é/x");
}

}  // namespace
