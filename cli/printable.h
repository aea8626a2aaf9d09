// User text as it may stand in a one-line message.
#ifndef VELSIFT_CLI_PRINTABLE_H
#define VELSIFT_CLI_PRINTABLE_H

#include <cstddef>
#include <string>

// The bytes first .. last with line breaks, escapes and other control bytes
// shown as '?' (so a message stays one line and sends nothing to the
// terminal), cut after maxLength bytes with "..." to show the cut.
std::string printable(const char *first, const char *last, size_t maxLength = 200);

// 'text', made printable.
std::string quoted(const std::string &text);

#endif
