#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "cli/number_reader.h"
#include "tests/support/bits.h"
#include "tests/support/signals.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kMinDenormal = 0x1p-1074;

bool parse(const std::string &token, double *value)
{
    return parseNumber(token.data(), token.data() + token.size(), value);
}

// strtod on the token, and whether it read all of it.
bool strtodReadsAll(const std::string &token, double *value)
{
    char *end = nullptr;
    *value = std::strtod(token.c_str(), &end);
    return !token.empty() && end == token.c_str() + token.size();
}

struct Good {
    const char *token;
    double expected;
};

TEST(cliNumberReader, ReadsTheSyntaxOfStrtod)
{
    const Good cases[] = {
        {"0", 0.0}, {"-0", -0.0}, {"+1.5", 1.5}, {"-2.25", -2.25}, {".5", 0.5}, {"5.", 5.0},
        {"1E+2", 100.0}, {"1e-2", 0.01}, {"00012", 12.0}, {"+.25e1", 2.5},
        {"0x1.8p3", 12.0}, {"-0X1P-2", -0.25}, {"0x.8", 0.5}, {"0xAbC", 2748.0},
        {"+0x10", 16.0}, {"0x1.fffffffffffffp1023", 1.7976931348623157e308},
        {"inf", kInf}, {"-Infinity", -kInf}, {"+INF", kInf},
        // Out of range: strtod gives the overflowed infinity or the underflowed zero.
        {"1e400", kInf}, {"-1e400", -kInf}, {"1.7976931348623159e308", kInf},
        {"0x1p1024", kInf}, {"1e-400", 0.0}, {"-1e-400", -0.0}, {"2e-324", 0.0},
        {"1e99999999999999999999", kInf}, {"0e99999999999999999999", 0.0},
        // Denormals, including the rounding at the very bottom.
        {"2.4703282292062328e-324", kMinDenormal}, {"3e-324", kMinDenormal},
        {"4.9406564584124654e-324", kMinDenormal}, {"0x1p-1075", 0.0},
        {"0x1.8p-1074", 0x1p-1073}, {"1e-320", 0x7e8 * kMinDenormal},
    };
    for (const Good &c : cases) {
        SCOPED_TRACE(c.token);
        double v = -7.0, s = 0.0;
        ASSERT_TRUE(parse(c.token, &v));
        ASSERT_TRUE(strtodReadsAll(c.token, &s));
        EXPECT_EQ(bitsOf(v), bitsOf(s));
        EXPECT_EQ(bitsOf(v), bitsOf(c.expected));
    }
}

TEST(cliNumberReader, ReadsNanWithItsSignAndPayloadAsStrtodDoes)
{
    const char *tokens[] = {"nan", "NaN", "-nan", "+NAN", "nan()", "nan(123)", "-nan(0x7)",
                            "nan(abc_9)"};
    for (const char *t : tokens) {
        SCOPED_TRACE(t);
        double v = 0.0, s = 0.0;
        ASSERT_TRUE(parse(t, &v));
        ASSERT_TRUE(strtodReadsAll(t, &s));
        EXPECT_TRUE(std::isnan(v));
        EXPECT_EQ(std::signbit(v), t[0] == '-');
        EXPECT_EQ(bitsOf(v), bitsOf(s));
    }
}

TEST(cliNumberReader, RefusesWhatStrtodDoesNotReadInFull)
{
    const char *tokens[] = {"", "+", "-", "+-1", "-+1", "++1", "1e", "1e+", ".", "e5",
                            "0x", "0x-1", "0x+1", "-0x", "0xp1", "0x1p", "0x1.8p+", "0xinf",
                            "0xnan", "infinit", "infinityy", "nana", "nan(", "nan(1",
                            "nan(1)x", "nan(1 2)", "1.2.3", "1,2", "1 ", "abc", "1d",
                            "1e5x", "--1", "0x1q", "\xd9\xa1",
                            // a sign too many in a binary exponent
                            "0x1p+-1", "-0X.8P+-1", "0x1p-+1", "0x1p--1", "0x1p++1"};
    for (const char *t : tokens) {
        SCOPED_TRACE(t);
        double v = -7.0, s;
        EXPECT_FALSE(parse(t, &v));
        EXPECT_EQ(v, -7.0);  // untouched
        EXPECT_FALSE(strtodReadsAll(t, &s));
    }
    // Whitespace separates numbers, so it is no part of one, even where strtod
    // would skip it; and a NUL byte ends strtod's reading, so it is refused too.
    double v;
    EXPECT_FALSE(parse(" 1", &v));
    EXPECT_FALSE(parse(std::string("1\0" "2", 3), &v));
}

// Random texts of every kind: the exact %.17g and %a of random bit patterns,
// long decimals with exponents around both ends of the range, and hex with
// more digits than a double holds.
TEST(cliNumberReader, AgreesWithStrtodOnRandomText)
{
    uint64_t state = 2024;
    char text[512];
    int checked = 0;
    for (int i = 0; i < 40000; ++i) {
        const uint64_t r = nextRandom(state);
        switch (i % 4) {
        case 0:
            std::snprintf(text, sizeof text, "%.17g", fromBits(r));
            break;
        case 1:
            std::snprintf(text, sizeof text, "%a", fromBits(r));
            break;
        case 2: {
            int len = 0;
            len += std::snprintf(text + len, sizeof text - len, "%s", (r & 1) ? "-" : "");
            const int digits = 1 + (int)((r >> 1) % 40);
            for (int d = 0; d < digits; ++d) {
                text[len++] = (char)('0' + nextRandom(state) % 10);
                if (d == 0) text[len++] = '.';
            }
            std::snprintf(text + len, sizeof text - len, "e%d", (int)((r >> 8) % 801) - 400);
            break;
        }
        default: {
            int len = std::snprintf(text, sizeof text, "%s0x", (r & 1) ? "-" : "+");
            const int digits = 1 + (int)((r >> 1) % 24);
            for (int d = 0; d < digits; ++d) {
                text[len++] = "0123456789abcdefABCDEF"[nextRandom(state) % 22];
                if (d == 0) text[len++] = '.';
            }
            std::snprintf(text + len, sizeof text - len, "p%d", (int)((r >> 8) % 2301) - 1150);
            break;
        }
        }
        double v = 0.0, s = 0.0;
        SCOPED_TRACE(text);
        ASSERT_TRUE(strtodReadsAll(text, &s));
        ASSERT_TRUE(parse(text, &v));
        ASSERT_EQ(bitsOf(v), bitsOf(s));
        ++checked;
    }
    EXPECT_EQ(checked, 40000);
}

struct Text {
    std::string input;
    std::vector<double> values;  // all values, or those before the error
    const char *error;           // nullptr: accepted
};

TEST(cliNumberReader, ReadsSignalsAndNamesTheBadField)
{
    const Text cases[] = {
        {"", {}, nullptr},
        {"\n\r\n  \n", {}, nullptr},
        {"1 2 3", {1, 2, 3}, nullptr},
        {"1,2,3\n", {1, 2, 3}, nullptr},
        {"1;2;3", {1, 2, 3}, nullptr},
        {"1\n2\n3\n", {1, 2, 3}, nullptr},
        {"1\r\n2\r\n3\r\n", {1, 2, 3}, nullptr},
        {"1 , 2\t;3 4\n\n", {1, 2, 3, 4}, nullptr},
        {"\n1\n\n2\n", {1, 2}, nullptr},
        {"\xEF\xBB\xBF" "1,2", {1, 2}, nullptr},
        {"-0x1p1,+inf,1e400\n", {-2, kInf, kInf}, nullptr},
        {"1,,2", {1}, "input line 1, character 3: empty field"},
        {",1", {}, "input line 1, character 1: empty field"},
        {"  ;1", {}, "input line 1, character 1: empty field"},
        {"1, ,2", {1}, "input line 1, character 3: empty field"},
        {"1,\n2", {1}, "input line 1, character 3: empty field"},
        {"1\n2,\r\n3", {1, 2}, "input line 2, character 3: empty field"},
        {"# c\n2;3;", {2, 3}, "input line 2, character 5: empty field"},
        {"1\n2\n  x7 8", {1, 2}, "input line 3, character 3: not a number: 'x7'"},
        {"1 2 abc", {1, 2}, "input line 1, character 5: not a number: 'abc'"},
        {"value\n1\n", {},
         "input line 1, character 1: not a number: 'value' (a first line of column names needs --header)"},
        {"# x\r\n\r\n3,1e", {3}, "input line 3, character 3: not a number: '1e'"},
        {"\xEF\xBB\xBFx", {}, "input line 1, character 1: not a number: 'x' (a first line of column names needs --header)"},
        {"5\x01", {}, "input line 1, character 1: not a number: '5?'"},
        {std::string(50, '7') + "z", {},
         "input line 1, character 1: not a number: '7777777777777777777777777777777777777777...'"},
    };
    for (const Text &c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<double> values;
        std::string error;
        const bool ok = readNumbers(c.input.data(), c.input.size(), values, error);
        EXPECT_EQ(ok, c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
        ASSERT_EQ(values.size(), c.values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(bitsOf(values[i]), bitsOf(c.values[i]));
        }
    }
}

const char *const kTable = " has more than one field: choose the column to read with --column C";

struct LaidOut {
    std::string input;
    InputLayout layout;
    std::vector<double> values;  // all values, or those before the error
    std::string error;           // "": accepted
};

const LaidOut kLayouts[] = {
    // Without a column: one row, or one column; several lines of several
    // fields are a table, named by the first line with more than one field.
    {"1,2,3,4\n", {}, {1, 2, 3, 4}, ""},
    {"# exported\n  # by hand\n1 2 3\n\n", {}, {1, 2, 3}, ""},
    {"1,10\n2,20\n3,15\n4,30", {}, {1, 10}, std::string("input line 1") + kTable},
    {"1\n2\n3,4", {}, {1, 2, 3}, std::string("input line 3") + kTable},
    {"# t,v\n\n1\t10\n", {}, {1, 10}, ""},
    {"1;2\n\n#\n3\n", {}, {1, 2}, std::string("input line 1") + kTable},
    {"1 #2\n", {}, {1}, "input line 1, character 3: not a number: '#'"},
    // A column of a table: the other fields may hold any text, even be empty.
    {"t,v\n0,1.5\n1,-2\n", {2, true}, {1.5, -2}, ""},
    {"\xEF\xBB\xBF# note\ntime;value\n2020-01-01; 7\n2020-01-02 ;8 ;x\n", {2, true}, {7, 8}, ""},
    {"a b\tc\n,,3\n", {3, false}, {}, "input line 1, character 5: not a number: 'c' (a first line of column names needs --header)"},
    {",,3\n\n x , ,  4 ,\n", {3, false}, {3, 4}, ""},
    {"1,2\n3\n", {2, false}, {2}, "input line 2 has 1 field, too few for --column 2"},
    {"1,2\n3,,\n", {3, false}, {}, "input line 1 has 2 fields, too few for --column 3"},
    {"1,2\n3,", {2, false}, {2}, "input line 2, character 3: empty field"},
    {"1,,2\n", {2, false}, {}, "input line 1, character 3: empty field"},
    {"1,x\x01y,2\n", {1, false}, {1}, "input line 1, character 4: not text: byte 0x01"},
    {"1,2\n", {1, false}, {1}, ""},
    // A header is the first line that is neither blank nor a comment.
    {"\n# c\nx,y\n5\n", {0, true}, {5}, ""},
    {"x,y\n", {1, true}, {}, ""},
    {"x\x7fy\n5\n", {0, true}, {}, "input line 1, character 2: not text: byte 0x7F"},
    {"# \x02\n", {}, {}, "input line 1, character 3: not text: byte 0x02"},
    {"t\nv\n", {0, true}, {}, "input line 2, character 1: not a number: 'v'"},
    // Where ';' separates fields, ',' is a decimal comma: a ';' first, or a
    // number with one ',' that a ';' ends. A field it could misread is refused.
    {"a;b\n0;1,5\n2;-2,25e1\n", {2, true}, {1.5, -22.5}, ""},
    {"0;1,5\n1;2,5\n", {2, false}, {1.5, 2.5}, ""},
    {"1,5;2,5\n3,5;4\n", {2, false}, {2.5, 4}, ""},
    {"x,y;1\n,5;2\n", {2, false}, {1, 2}, ""},
    {"1,5;2;,5\n", {}, {1.5, 2, 0.5}, ""},
    {"x;1,2,5\n", {2, false}, {},
     "input line 1, field 2: '1,2,5' holds two commas: with ';' between fields, ',' is the decimal comma"},
    {"x;y\n0;1.000,5\n", {2, true}, {},
     "input line 2, field 2: '1.000,5' holds both ',' and '.': with ';' between fields, ',' is the "
     "decimal comma"},
    {"1.5,2;3\n", {3, false}, {}, "input line 1 has 2 fields, too few for --column 3"},
    // Under a header of ',' a line of ';' then ',' is another layout: refused.
    {"t,v\n0;1,5\n", {2, true}, {1},
     "input line 2 separates fields with ';' and then ',', where the header separates them with "
     "',': decimal commas need ';' between the header's fields too"},
    {"t,v\n0;1\n2, 3;4\n", {2, true}, {1, 3}, ""},
    // A ',' first, that no ';' ends: both separate fields, as they always do.
    {"1,5 2,5\n", {}, {1, 5, 2, 5}, ""},
    {"1,5@;2\n", {}, {1}, "input line 1, character 3: not a number: '5@'"},
    {"1,2,3;4\n", {}, {1, 2, 3, 4}, ""},
    {"x,1,5;2\n", {2, false}, {1}, ""},
};

TEST(cliNumberReader, ReadsARowAColumnOrOneColumnOfATable)
{
    for (const LaidOut &c : kLayouts) {
        SCOPED_TRACE(c.input + " column " + std::to_string(c.layout.column));
        std::vector<double> values;
        std::string error;
        const bool ok = readNumbers(c.input.data(), c.input.size(), values, error, c.layout);
        EXPECT_EQ(ok, c.error.empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(values, c.values);
    }
}

// A byte that no number holds ends the reading where it stands, and a field
// read as a number has a bounded length, so that an endless text without
// line breaks is refused as soon as it goes wrong.
TEST(cliNumberReader, RefusesABadByteAtOnceAndBoundsAField)
{
    const std::string longest = "1." + std::string(kMaxFieldBytes - 2, '0');
    const Text cases[] = {
        {std::string(3, '\0'), {}, "input line 1, character 1: not a number: '?'"},
        {"7 12\xC3\xA9" "34", {7}, "input line 1, character 3: not a number: '12?'"},
        {"1 2\n3\"", {1, 2}, "input line 1 has more than one field: choose the column to read with "
                         "--column C"},
        {"\"3\"", {}, "input line 1, character 1: not a number: '\"' (a first line of column names needs --header)"},
        {longest + " 2", {1, 2}, nullptr},
        {"5 " + longest + "0", {5}, "input line 1, character 3: a field longer than 4096 bytes"},
    };
    for (const Text &c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        std::vector<double> values;
        std::string error;
        const bool ok = readNumbers(c.input.data(), c.input.size(), values, error);
        EXPECT_EQ(ok, c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(values, c.values);
    }
    // Fed a piece at a time, the scanner refuses in the first piece with the
    // bad byte, without waiting for the end of the field or the line.
    NumberScanner scanner;
    std::vector<double> values;
    std::string error;
    const std::string zeros(100, '\0');
    EXPECT_FALSE(scanner.feed(zeros.data(), zeros.size(), values, error));
    EXPECT_EQ(error, "input line 1, character 1: not a number: '?'");
    NumberScanner digits;
    const std::string piece(1000, '9');
    int fed = 0;
    while (fed < 100 && digits.feed(piece.data(), piece.size(), values, error)) ++fed;
    EXPECT_EQ(fed, 4);
    EXPECT_EQ(error, "input line 1, character 1: a field longer than 4096 bytes");
}

// However the text is cut into pieces (inside a number, a byte order mark, a
// comment, between a delimiter and its empty field), the scanner reads what
// the whole text gives, and refuses with the same message.
TEST(cliNumberReader, ReadsTheSameInPiecesOfAnySize)
{
    std::vector<LaidOut> texts(std::begin(kLayouts), std::end(kLayouts));
    texts.push_back({"\xEF\xBB\xBF-0x1.8p3,1e-400;nan(7)\r\n", {}, {-12, 0, 0}, ""});
    texts.push_back({"1,\n2", {}, {1}, "input line 1, character 3: empty field"});
    texts.push_back({"1\n2\n" + std::string(50, '7') + "z", {}, {1, 2}, ""});
    for (const LaidOut &c : texts) {
        std::vector<double> whole;
        std::string wholeError;
        const bool wholeOk = readNumbers(c.input.data(), c.input.size(), whole, wholeError, c.layout);
        for (size_t piece = 1; piece <= c.input.size(); ++piece) {
            SCOPED_TRACE(c.input + " in pieces of " + std::to_string(piece));
            NumberScanner scanner(c.layout);
            std::vector<double> values;
            std::string error;
            bool ok = true;
            for (size_t at = 0; ok && at < c.input.size(); at += piece) {
                ok = scanner.feed(c.input.data() + at, std::min(piece, c.input.size() - at), values,
                                  error);
            }
            ok = ok && scanner.finish(values, error);
            EXPECT_EQ(ok, wholeOk);
            EXPECT_EQ(error, wholeError);
            ASSERT_EQ(values.size(), whole.size());
            for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(bitsOf(values[i]), bitsOf(whole[i]));
        }
    }
}

}  // namespace

// A table (--noise): every field row by row, every line as wide as the first.
TEST(cliNumberReader, ReadsATableOfEqualLines)
{
    struct TableCase {
        std::string input;
        std::vector<double> values;
        size_t width;
        std::string error;
    };
    const TableCase cases[] = {
        {"1,2\n3,4\n", {1, 2, 3, 4}, 2, ""},
        {"# members\n1;2;3\n\n4 5 6", {1, 2, 3, 4, 5, 6}, 3, ""},
        {"7\n8\n", {7, 8}, 1, ""},
        {"", {}, 0, ""},
        {"1,2\n3\n", {1, 2, 3}, 2, "input line 2 has 1 field, not the 2 of the first"},
        {"1,2\n3,4,5\n", {1, 2, 3, 4, 5}, 2, "input line 2 has 3 fields, not the 2 of the first"},
        {"1,,2\n", {1}, 0, "input line 1, character 3: empty field"},
    };
    for (const TableCase &c : cases) {
        SCOPED_TRACE(c.input);
        InputLayout layout;
        layout.table = true;
        NumberScanner scanner(layout);
        std::vector<double> values;
        std::string error;
        const bool ok = scanner.feed(c.input.data(), c.input.size(), values, error) &&
                        scanner.finish(values, error);
        EXPECT_EQ(ok, c.error.empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(values, c.values);
        if (ok) {
            EXPECT_EQ(scanner.width(), c.width);
        }
    }
}
