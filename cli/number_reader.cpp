/*
 * Turns text into doubles: parseNumber converts one number, and NumberScanner runs a state machine
 * over text that arrives in pieces. feed passes pieces to scan, which finds field and line
 * boundaries by byte class and calls startField, endReadField and endLine there; the members carry
 * an unfinished field from one piece to the next. A comma met inside a field before the separator
 * is known is held, then either kept as a decimal comma or scanned again as a delimiter. finish
 * must follow the last feed, since it settles a held comma, the last field and the last line.
 */
#include "cli/number_reader.h"

#include "cli/printable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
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
    // 'p' is no hex digit, so the first one found starts the exponent. "1p+-1" fails at the last
    // test: after the '+' stands a '-', not a digit.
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
    // strtod needs a terminating NUL, which the range [first, last) does not promise.
    const std::string copy(first, last);
    char *end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    // A partial match is no number: of "nan(1" strtod takes "nan" and stops before the
    // parenthesis.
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
    // from_chars takes a '-' itself, so "+-1" would pass without this test. An empty range and a
    // lone sign end here too.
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
    // Tested before the range error: from_chars moves ptr past the whole pattern even when the
    // value overflows, so "1e999x" is refused here and "1e999" goes on to strtod.
    if (r.ptr != last) {
        return false;
    }
    if (r.ec == std::errc::result_out_of_range) {
        // The range passed includes the sign, so no negation is due: "-1e999" comes back as -inf.
        return parseWithStrtod(first, last, value);
    }
    if (r.ec != std::errc()) {
        return false;
    }
    *value = negative ? -v : v;
    return true;
}

namespace {

// The order counts: scan tests classOf(...) <= kTextByte to run over an unread field, so the two
// classes that may stand inside a field come first.
enum ByteClass : unsigned char {
    kNumberByte,   // may be part of a number: digits, letters, + - . ( ) _
    kTextByte,     // other printable ASCII and bytes from 0x80: text, no number
    kControlByte,  // no text at all
    kSpace,
    kNewline,
    kDelimiter,
};

struct ClassTable {
    unsigned char c[256];
    constexpr ClassTable() : c()
    {
        // Sets a default class that the lines below overwrite; that is how tab and line break,
        // though below 0x20, leave the control class.
        for (int i = 0; i < 256; ++i) c[i] = (i < 0x20 || i == 0x7f) ? kControlByte : kTextByte;
        for (int i = '0'; i <= '9'; ++i) c[i] = kNumberByte;
        // Letters are number bytes for the sake of "inf", "nan", "0x" and exponents; other words
        // are left for parseNumber to refuse.
        for (int i = 'a'; i <= 'z'; ++i) c[i] = c[i - 'a' + 'A'] = kNumberByte;
        c[(unsigned char)'+'] = c[(unsigned char)'-'] = c[(unsigned char)'.'] = kNumberByte;
        c[(unsigned char)'('] = c[(unsigned char)')'] = c[(unsigned char)'_'] = kNumberByte;
        c[(unsigned char)' '] = c[(unsigned char)'\t'] = c[(unsigned char)'\r'] = kSpace;
        c[(unsigned char)'\v'] = c[(unsigned char)'\f'] = kSpace;
        c[(unsigned char)'\n'] = kNewline;
        c[(unsigned char)','] = c[(unsigned char)';'] = kDelimiter;
    }
};

constexpr ClassTable kClasses;

inline unsigned char classOf(char ch)
{
    // Where char is signed, a byte from 0x80 is negative and would index before the table without
    // the cast.
    return kClasses.c[(unsigned char)ch];
}

std::string where(size_t line, size_t column)
{
    return "input line " + std::to_string(line) + ", character " + std::to_string(column) + ": ";
}

bool isLetterOrQuote(char c)
{
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '"' || c == '\'';
}

std::string fieldCount(size_t n)
{
    return std::to_string(n) + (n == 1 ? " field" : " fields");
}

}  // namespace

NumberScanner::NumberScanner(const InputLayout &layout)
    : layout_(layout), headerPending_(layout.header)
{
}

bool NumberScanner::fail(size_t column, const std::string &what, std::string &error) const
{
    error = where(line_, column) + what;
    return false;
}

// Counts the field and decides whether it is read. Without a chosen column or a table, one line of
// several fields passes and so does one field a line; a mixture is refused as soon as it shows.
bool NumberScanner::startField(size_t column, std::string &error)
{
    ++fields_;
    fieldColumn_ = column;
    if (layout_.column != 0) {
        reading_ = (fields_ == layout_.column);
        return true;
    }
    reading_ = true;
    if (layout_.table) return true;
    // A table's first line may have been taken for a row: several lines show it.
    const size_t tableLine = (fields_ == 1) ? severalFieldsLine_
                             : (fields_ == 2 && dataLines_ > 0) ? line_ : 0;
    if (tableLine != 0) {
        error = "input line " + std::to_string(tableLine) +
                " has more than one field: choose the column to read with --column C";
        return false;
    }
    if (fields_ == 2) severalFieldsLine_ = line_;
    return true;
}

// An empty field counts towards the column number, and is a fault only where its value would be
// read.
bool NumberScanner::emptyField(size_t column, std::string &error)
{
    ++fields_;
    if (layout_.column == 0 || fields_ == layout_.column) return fail(column, "empty field", error);
    return true;
}

bool NumberScanner::notANumber(const std::string &field, std::string &error) const
{
    std::string what = "not a number: '" + printable(field.data(), field.data() + field.size(), 40) + "'";
    // Words where the first numbers would be are most likely column names.
    if (!layout_.header && dataLines_ == 0 && lineNumbers_ == 0 && !field.empty() &&
        isLetterOrQuote(field[0])) {
        what += " (a first line of column names needs --header)";
    }
    return fail(fieldColumn_, what, error);
}

bool NumberScanner::endReadField(const char *first, const char *last, std::vector<double> &values,
                                 std::string &error)
{
    // The field began in an earlier piece: its rest is joined on, and first and last then point
    // into partial_, so partial_ must not be cleared before their last use. finish passes null
    // pointers, with nothing to append.
    if (!partial_.empty()) {
        if (first != last) partial_.append(first, last);
        first = partial_.data();
        last = first + partial_.size();
    }
    double v;
    bool read;
    if (separator_ == kSemicolon && std::find(first, last, ',') != last) {
        const std::string field(first, last);
        const char *refusal = nullptr;
        if (std::count(first, last, ',') > 1) refusal = "two commas";
        if (std::find(first, last, '.') != last) refusal = "both ',' and '.'";
        if (refusal != nullptr) {
            error = "input line " + std::to_string(line_) + ", field " + std::to_string(fields_) +
                    ": '" + printable(first, last, 40) + "' holds " + refusal +
                    ": with ';' between fields, ',' is the decimal comma";
            return false;
        }
        std::string decimal = field;
        decimal[decimal.find(',')] = '.';
        read = parseNumber(decimal.data(), decimal.data() + decimal.size(), &v);
    } else {
        read = parseNumber(first, last, &v);
    }
    if (!read) return notANumber(std::string(first, last), error);
    values.push_back(v);
    ++lineNumbers_;
    partial_.clear();
    return true;
}

// Saves what replayAsDelimiter needs to go back: the comma's position in the whole text, and how
// many bytes of partial_ come before it, 0 for an unread field.
void NumberScanner::holdComma(size_t at, size_t partialBefore)
{
    holding_ = true;
    heldText_ = ",";
    heldPosition_ = at;
    heldPartial_ = partialBefore;
}

// Goes back to the held comma and scans from there with ',' as a delimiter. For "1,5 2", partial_
// shrinks from "1," to "1"; scanning ",5" then stores 1 and leaves "5" in progress for the caller
// to continue.
bool NumberScanner::replayAsDelimiter(std::vector<double> &values, std::string &error)
{
    // Set before scan runs: with the separator decided, the comma is not held a second time, and
    // the recursion stops at one level.
    separator_ = kCommaOrSemicolon;
    holding_ = false;
    partial_.resize(heldPartial_);
    std::string text;
    text.swap(heldText_);
    // Nothing but the field's bytes was scanned since the comma: the state
    // before it is the state now, but for partial_.
    const size_t resume = position_;
    // Error columns are computed from position_, so it stands at the comma during the rescan and
    // is put back afterwards, because scan advances it.
    position_ = heldPosition_;
    const bool ok = scan(text.data(), text.size(), values, error);
    position_ = resume;
    return ok;
}

// Checks the finished line and resets the per-line state. Blank and comment lines have no fields,
// so they skip the column and width tests but still advance line_.
bool NumberScanner::endLine(std::string &error)
{
    if (lineMixed_) {
        error = "input line " + std::to_string(line_) +
                " separates fields with ';' and then ',', where the header separates them "
                "with ',': decimal commas need ';' between the header's fields too";
        return false;
    }
    lineDelimiters_ = 0;
    lineSemicolonFirst_ = false;
    if (layout_.column != 0 && fields_ > 0 && fields_ < layout_.column) {
        error = "input line " + std::to_string(line_) + " has " + fieldCount(fields_) +
                ", too few for --column " + std::to_string(layout_.column);
        return false;
    }
    if (layout_.table && layout_.column == 0 && fields_ > 0 && where_ != kHeader) {
        if (width_ == 0) width_ = fields_;
        if (fields_ != width_) {
            error = "input line " + std::to_string(line_) + " has " + fieldCount(fields_) +
                    ", not the " + std::to_string(width_) + " of the first";
            return false;
        }
    }
    if (where_ == kHeader) headerPending_ = false;
    if (fields_ > 0) ++dataLines_;
    ++line_;
    fields_ = 0;
    lineNumbers_ = 0;
    where_ = kLineStart;
    return true;
}

// Runs the state machine over one piece. A branch that changes where_ may leave p in place, so
// that the next turn handles the same byte in the new state; a turn that did neither would loop
// forever.
bool NumberScanner::scan(const char *text, size_t size, std::vector<double> &values,
                         std::string &error)
{
    const char *p = text;
    const char *const end = text + size;
    auto columnOf = [&](const char *at) { return position_ + (size_t)(at - text) - lineStart_ + 1; };
    auto controlByte = [&](const char *at) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", (unsigned)(unsigned char)*at);
        return fail(columnOf(at), std::string("not text: byte ") + hex, error);
    };

    while (p != end) {
        if (where_ == kField) {
            const char *q = p;
            if (reading_) {
                while (q != end && classOf(*q) == kNumberByte) ++q;
                // Counts the bytes kept from earlier pieces too, so an endless field is refused
                // instead of being gathered piece by piece.
                const bool tooLong = partial_.size() + (size_t)(q - p) > kMaxFieldBytes;
                if (holding_) heldText_.append(p, q);
                // A held comma that no ';' follows at the field's end was a
                // delimiter.
                if (holding_ && (tooLong || (q != end && *q != ';'))) {
                    if (!replayAsDelimiter(values, error)) return false;
                    p = q;
                    continue;
                }
                if (tooLong) {
                    return fail(fieldColumn_,
                                "a field longer than " + std::to_string(kMaxFieldBytes) + " bytes",
                                error);
                }
                if (q == end) {
                    partial_.append(p, q);
                    break;
                }
                if (*q == ',' && (separator_ == kSemicolon || (separator_ == kUndecided && !holding_))) {
                    if (separator_ == kUndecided) holdComma(position_ + (size_t)(q - text), partial_.size() + (size_t)(q - p));
                    partial_.append(p, ++q);
                    p = q;
                    continue;
                }
                if (holding_) {  // ended by ';'
                    // The comma is already in partial_ and stays there as a decimal comma: "1,5;2"
                    // gives 1.5 and 2.
                    separator_ = kSemicolon;
                    holding_ = false;
                    heldText_.clear();
                }
                const unsigned char c = classOf(*q);
                if (c == kTextByte || c == kControlByte) {
                    // Refused at once: the rest of the field is not waited for.
                    std::string field = partial_;
                    field.append(p, q);
                    field += (c == kTextByte && (unsigned char)*q < 0x80) ? *q : '?';
                    return notANumber(field, error);
                }
                if (!endReadField(p, q, values, error)) return false;
            } else {
                while (q != end && classOf(*q) <= kTextByte) ++q;
                if (holding_) {
                    // An unread field is not stored, save for the text from a held comma on, which
                    // a rescan would need. Beyond the limit the comma is taken for a delimiter.
                    heldText_.append(p, q);
                    if (heldText_.size() > kMaxFieldBytes || (q != end && *q != ';')) {
                        if (!replayAsDelimiter(values, error)) return false;
                        p = q;
                        continue;
                    }
                    if (q != end) {  // ended by ';'
                        separator_ = kSemicolon;
                        holding_ = false;
                        heldText_.clear();
                    }
                }
                if (q == end) break;
                if (*q == ',' && separator_ != kCommaOrSemicolon) {
                    // A decimal comma of a field not read, or one held.
                    if (separator_ == kUndecided) holdComma(position_ + (size_t)(q - text), 0);
                    p = q + 1;
                    continue;
                }
                if (classOf(*q) == kControlByte) return controlByte(q);
            }
            // The byte that ended the field is left in place for the switch below, which treats it
            // as space, delimiter or line break.
            where_ = kAfterField;
            p = q;
            continue;
        }
        if (where_ == kComment || where_ == kHeader) {
            const char *const from = p;
            while (p != end && classOf(*p) != kNewline && classOf(*p) != kControlByte) ++p;
            // The first ',' or ';' of the header settles the separator before data comes, even if
            // the header spans several pieces.
            if (where_ == kHeader && separator_ == kUndecided) {
                for (const char *d = from; d != p; ++d) {
                    if (*d == ',' || *d == ';') {
                        separator_ = *d == ';' ? kSemicolon : kCommaOrSemicolon;
                        headerComma_ = *d == ',';
                        break;
                    }
                }
            }
            if (p == end) break;
            if (classOf(*p) == kControlByte) return controlByte(p);
            if (!endLine(error)) return false;
            lineStart_ = position_ + (size_t)(++p - text);
            continue;
        }
        const unsigned char c = classOf(*p);
        if (where_ == kLineStart && c != kSpace && c != kNewline) {
            // Comes before the header test, so that comments above the header do not use it up.
            if (*p == '#') {
                where_ = kComment;
                ++p;
                continue;
            }
            if (headerPending_) {
                where_ = kHeader;
                continue;
            }
        }
        switch (c) {
        case kSpace:
            ++p;
            break;
        case kNewline:
            // A delimiter with nothing but whitespace before the line break leaves an empty last
            // field, as in "1, ".
            if (where_ == kAfterDelimiter && !emptyField(emptyColumn_, error)) return false;
            if (!endLine(error)) return false;
            lineStart_ = position_ + (size_t)(++p - text);
            break;
        case kDelimiter:
            if (*p == ',' && separator_ == kSemicolon) {
                // With ';' between fields a leading ',' belongs to the number: ",5" is read as
                // ".5". p stays, so that the kField branch collects the comma.
                if (!startField(columnOf(p), error)) return false;  // a decimal comma first
                where_ = kField;
                break;
            }
            if (headerComma_) {
                // Under a header with ',', the line "1;2,5" sets lineSemicolonFirst_ at the ';'
                // and lineMixed_ at the ',', and endLine refuses it.
                if (lineDelimiters_ == 0) lineSemicolonFirst_ = *p == ';';
                if (*p == ',' && lineSemicolonFirst_) lineMixed_ = true;
                ++lineDelimiters_;
            }
            if (separator_ == kUndecided) separator_ = *p == ';' ? kSemicolon : kCommaOrSemicolon;
            if (where_ == kLineStart && !emptyField(1, error)) return false;
            if (where_ == kAfterDelimiter && !emptyField(emptyColumn_, error)) return false;
            where_ = kAfterDelimiter;
            emptyColumn_ = columnOf(++p);
            break;
        default:
            if (!startField(columnOf(p), error)) return false;
            where_ = kField;
            break;
        }
    }
    position_ += size;
    return true;
}

bool NumberScanner::feed(const char *text, size_t size, std::vector<double> &values,
                         std::string &error)
{
    if (!headDone_) {
        // Gathers the first three bytes across pieces, as a byte order mark may be cut; until then
        // nothing is scanned.
        while (size > 0 && head_.size() < 3) {
            head_ += *text++;
            --size;
        }
        if (head_.size() < 3) return true;
        headDone_ = true;
        // A UTF-8 byte order mark, as some spreadsheet exports write, is not data.
        if (head_ == "\xEF\xBB\xBF") {
            // The line starts after the mark, so that the first byte behind it is reported as
            // character 1.
            position_ = lineStart_ = 3;
        } else if (!scan(head_.data(), head_.size(), values, error)) {
            return false;
        }
    }
    return scan(text, size, values, error);
}

bool NumberScanner::finish(std::vector<double> &values, std::string &error)
{
    if (!headDone_) {
        headDone_ = true;
        if (!scan(head_.data(), head_.size(), values, error)) return false;
    }
    // No ';' can follow now, so the held comma was a delimiter: the text "1,5" gives 1 and 5. This
    // comes first because the rescan may leave a field in partial_ or an open delimiter, which the
    // next steps settle.
    if (holding_ && !replayAsDelimiter(values, error)) return false;
    if (where_ == kField && reading_) {
        const char *const none = nullptr;  // the whole field is in partial_
        if (!endReadField(none, none, values, error)) return false;
    }
    if (where_ == kAfterDelimiter && !emptyField(emptyColumn_, error)) return false;
    // Also runs after a final line break, where the line has no fields and passes. An empty text
    // ends here without a fault and adds no numbers.
    return endLine(error);
}

bool readNumbers(const char *text, size_t size, std::vector<double> &values, std::string &error,
                 const InputLayout &layout)
{
    // Guesses eight bytes of text a number to save reallocations; the vector still grows when the
    // numbers are shorter.
    values.reserve(values.size() + size / 8);
    NumberScanner scanner(layout);
    return scanner.feed(text, size, values, error) && scanner.finish(values, error);
}
