#include "number_reader.h"

#include "printable.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

bool startsWithNanParen(const char *p, const char *last)
{
    return last - p >= 4 && (p[0] | 0x20) == 'n' && (p[1] | 0x20) == 'a' &&
           (p[2] | 0x20) == 'n' && p[3] == '(';
}

// Whether the binary exponent of a hex number, if it has one, is a 'p', an
// optional sign and a digit, as strtod reads it: libstdc++'s from_chars also
// takes "p+-1" as p-1.
bool hexExponentWellFormed(const char *digits, const char *last)
{
    const char *p = digits;
    while (p != last && (*p | 0x20) != 'p') {
        ++p;
    }
    if (p == last) {
        return true;
    }
    ++p;
    if (p != last && (*p == '+' || *p == '-')) {
        ++p;
    }
    return p != last && *p >= '0' && *p <= '9';
}

// The slow path, for the two cases where from_chars and strtod differ: a value
// out of range (from_chars gives no value, strtod gives +-inf or the rounded
// denormal/zero) and nan(...) (strtod keeps the payload). The tool never sets
// a locale, so strtod reads the "C" syntax here.
bool parseWithStrtod(const char *first, const char *last, double *value)
{
    const std::string copy(first, last);
    char *end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) {
        return false;
    }
    *value = v;
    return true;
}

}  // namespace

bool parseNumber(const char *first, const char *last, double *value)
{
    // from_chars takes neither a '+' nor a "0x" prefix, so the sign is taken
    // off here and put back by negation, which is exact (also for NaN's sign).
    const char *p = first;
    bool negative = false;
    if (p != last && (*p == '+' || *p == '-')) {
        negative = (*p == '-');
        ++p;
    }
    if (p == last || *p == '+' || *p == '-') {
        return false;
    }

    double v = 0.0;
    std::from_chars_result r;
    if (last - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x') {
        const char *digits = p + 2;
        // from_chars would accept a sign or "inf" here; strtod would not.
        if (digits == last || !(isHexDigit(*digits) || *digits == '.') ||
            !hexExponentWellFormed(digits, last)) {
            return false;
        }
        r = std::from_chars(digits, last, v, std::chars_format::hex);
    } else {
        if (startsWithNanParen(p, last)) {
            return parseWithStrtod(first, last, value);
        }
        r = std::from_chars(p, last, v, std::chars_format::general);
    }
    if (r.ptr != last) {
        return false;
    }
    if (r.ec == std::errc::result_out_of_range) {
        return parseWithStrtod(first, last, value);
    }
    if (r.ec != std::errc()) {
        return false;
    }
    *value = negative ? -v : v;
    return true;
}

namespace {

enum CharClass : unsigned char { kField, kSpace, kNewline, kDelimiter };

struct ClassTable {
    unsigned char c[256];
    constexpr ClassTable() : c()
    {
        for (int i = 0; i < 256; ++i) c[i] = kField;
        c[(unsigned char)' '] = c[(unsigned char)'\t'] = c[(unsigned char)'\r'] = kSpace;
        c[(unsigned char)'\v'] = c[(unsigned char)'\f'] = kSpace;
        c[(unsigned char)'\n'] = kNewline;
        c[(unsigned char)','] = c[(unsigned char)';'] = kDelimiter;
    }
};

constexpr ClassTable kClasses;

inline unsigned char classOf(char ch)
{
    return kClasses.c[(unsigned char)ch];
}

std::string where(size_t line, size_t column)
{
    return "input line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

}  // namespace

bool readNumbers(const char *text, size_t size, std::vector<double> &values, std::string &error,
                 size_t firstLine)
{
    const char *p = text;
    const char *const end = text + size;
    // A UTF-8 byte order mark, as some spreadsheet exports write, is not data.
    if (firstLine == 1 && size >= 3 && (unsigned char)p[0] == 0xEF &&
        (unsigned char)p[1] == 0xBB && (unsigned char)p[2] == 0xBF) {
        p += 3;
    }
    values.reserve(values.size() + size / 8);

    // What came last on the current line: nothing, a number, or a delimiter
    // (whose position is kept to name the empty field after it).
    enum { kLineStart, kAfterNumber, kAfterDelimiter } previous = kLineStart;
    const char *lineStart = p;
    const char *afterDelimiter = p;
    size_t line = firstLine;
    auto emptyField = [&](const char *at) {
        error = where(line, (size_t)(at - lineStart) + 1) + "empty field";
        return false;
    };

    while (p != end) {
        switch (classOf(*p)) {
        case kSpace:
            ++p;
            break;
        case kNewline:
            if (previous == kAfterDelimiter) return emptyField(afterDelimiter);
            previous = kLineStart;
            ++line;
            lineStart = ++p;
            break;
        case kDelimiter:
            if (previous != kAfterNumber) {
                return emptyField(previous == kLineStart ? lineStart : afterDelimiter);
            }
            previous = kAfterDelimiter;
            afterDelimiter = ++p;
            break;
        default: {
            const char *first = p;
            while (p != end && classOf(*p) == kField) ++p;
            double v;
            if (!parseNumber(first, p, &v)) {
                error = where(line, (size_t)(first - lineStart) + 1) + "not a number: '" +
                        printable(first, p, 40) + "'";
                return false;
            }
            values.push_back(v);
            previous = kAfterNumber;
            break;
        }
        }
    }
    if (previous == kAfterDelimiter) return emptyField(afterDelimiter);
    return true;
}
