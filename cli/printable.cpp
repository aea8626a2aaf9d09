/*
 * Copies the text byte by byte up to the limit, masking control bytes; quoted() takes the default
 * limit, so its closing quote follows any "...".
 */
#include "cli/printable.h"

std::string printable(const char *first, const char *last, size_t maxLength)
{
    std::string s;
    for (const char *p = first; p != last && s.size() < maxLength; ++p) {
        const unsigned char ch = (unsigned char)*p;
        s += (ch < 0x20 || ch == 0x7f) ? '?' : *p;
    }
    if ((size_t)(last - first) > maxLength) {
        s += "...";
    }
    return s;
}

std::string quoted(const std::string &text)
{
    return "'" + printable(text.data(), text.data() + text.size()) + "'";
}
