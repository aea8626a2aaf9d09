// How the Wine reports write numbers and text: by our own code, so that the
// Linux and the Windows runs write the same bytes for the same values
// (no C library formatting, whose output differs between the two).
#ifndef VELSIFT_REPORT_FORMAT_H
#define VELSIFT_REPORT_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

inline std::string decimal(unsigned long long value)
{
    char digits[24];
    int length = 0;
    do {
        digits[length++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::string text;
    while (length > 0) text += digits[--length];
    return text;
}

inline std::string hexBits(double value)
{
    static const char kHex[] = "0123456789abcdef";
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i) {
        text[(size_t)i] = kHex[bits & 15u];
        bits >>= 4;
    }
    return text;
}

// Text as one report field: printable ASCII stays, everything else is escaped.
inline std::string quoted(const std::string &text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c >= 32 && c < 127) {
            out += (char)c;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15u];
        }
    }
    return out + "\"";
}

// An N x K column-major matrix as N lines of K bit patterns.
inline std::string matrixLines(const double *data, size_t rows, size_t cols)
{
    std::string text;
    text.reserve(rows * (cols * 17 + 1));
    for (size_t i = 0; i < rows; ++i) {
        for (size_t k = 0; k < cols; ++k) {
            if (k > 0) text += ' ';
            text += hexBits(data[k * rows + i]);
        }
        text += '\n';
    }
    return text;
}

#endif
