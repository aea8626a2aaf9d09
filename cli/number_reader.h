// Reading numbers as text: one number in the syntax of C's strtod, and a whole
// signal of such numbers: one row, one column, or one column of a table.
#ifndef VELSIFT_CLI_NUMBER_READER_H
#define VELSIFT_CLI_NUMBER_READER_H

#include <cstddef>
#include <string>
#include <vector>

// True when [first, last) is exactly one number that strtod would read in
// full, with the value strtod gives (also for overflow, underflow and NaN
// payloads); *value is written only then.
bool parseNumber(const char *first, const char *last, double *value);

// Which fields of a text make up the signal.
struct InputLayout {
    // 0: every field, all of them numbers, which may stand on one line (a
    // row) or one a line (a column); a text of several lines where a line
    // holds more than one field is a table, and refused. From 1 on: field
    // `column` of every line, the other fields not read (they may hold any
    // text but control bytes).
    size_t column = 0;
    // The first line that is neither blank nor a comment is not data.
    bool header = false;
    // With column 0: a table, every field of every line read row by row,
    // every line with as many fields as the first.
    bool table = false;
};

// The longest field read as a number: far above any number a program writes
// (the exact decimal of the smallest denormal has 1077 characters), and the
// most text held of a field that continues beyond a piece read.
constexpr size_t kMaxFieldBytes = 4096;

// Reads a signal from a text given in pieces of any size, cut anywhere (also
// inside a number or a line), holding of the text only a field that continues
// into the next piece.
//
// Fields are separated by whitespace, or by one ',' or ';' with optional
// whitespace around it; two delimiters in a row, or one at the start or end of
// a line, make an empty field. The first ',' or ';' outside comments (the
// header's included) tells which: a ';' makes ';' the separator and ','
// a decimal comma in every field ("1,5" is 1.5; a field with two commas, or
// a comma and a '.', is refused); so does a read field holding one ',' that a
// ';' ends ("1,5;2"). Otherwise both separate fields, except that a ';'
// that is a data line's first delimiter, with a ',' after it, under a
// header whose first separator is ',', is refused. A line whose first byte other than whitespace
// is '#' is a comment; a UTF-8 byte order mark at the start of the text is
// skipped. A byte that can be no part of a number ends the reading as soon as
// it is seen. On the first fault feed() or finish() returns false and sets
// `error` to "input line L, character C: ..." (1-based, characters counted
// in bytes), "input line L, field F: ..." or "input line L ..."; `values`
// then holds the numbers before it, and the scanner must not be fed again.
class NumberScanner {
public:
    explicit NumberScanner(const InputLayout &layout = InputLayout());

    // Appends the numbers the piece completes.
    bool feed(const char *text, size_t size, std::vector<double> &values, std::string &error);
    // Ends the text: its last line need not end with a line break.
    bool finish(std::vector<double> &values, std::string &error);
    // A table's fields a line (0 before its first line).
    size_t width() const { return width_; }

private:
    bool scan(const char *text, size_t size, std::vector<double> &values, std::string &error);
    bool startField(size_t column, std::string &error);
    bool emptyField(size_t column, std::string &error);
    bool endReadField(const char *first, const char *last, std::vector<double> &values,
                      std::string &error);
    bool endLine(std::string &error);
    bool fail(size_t column, const std::string &what, std::string &error) const;
    bool notANumber(const std::string &field, std::string &error) const;
    void holdComma(size_t at, size_t partialBefore);
    bool replayAsDelimiter(std::vector<double> &values, std::string &error);

    enum Where : unsigned char {
        kLineStart,       // nothing but whitespace yet on this line
        kComment,         // in a comment line
        kHeader,          // in the header line
        kField,           // in a field
        kAfterField,      // after a field, before a delimiter
        kAfterDelimiter,  // after a delimiter, before the field it opens
    };

    InputLayout layout_;
    std::string head_;        // the first bytes, until they show whether a byte order mark starts the text
    bool headDone_ = false;
    bool headerPending_;
    Where where_ = kLineStart;
    size_t position_ = 0;     // of the piece's first byte in the text
    size_t lineStart_ = 0;    // position of the current line's first byte
    size_t line_ = 1;
    size_t fields_ = 0;       // fields begun on the current line, empty ones included
    size_t dataLines_ = 0;    // lines before the current one with at least one field
    size_t severalFieldsLine_ = 0;  // the first line with more than one field, 0: none yet
    bool reading_ = false;    // the field in progress is read as a number
    size_t fieldColumn_ = 0;  // where it starts
    size_t emptyColumn_ = 0;  // where the field after the last delimiter starts
    std::string partial_;     // the part of a read field in earlier pieces
    size_t width_ = 0;        // a table's fields a line
    size_t lineNumbers_ = 0;  // numbers read on the current line

    // Which delimiter separates fields, once the first ',' or ';' shows it.
    enum Separator : unsigned char { kUndecided, kCommaOrSemicolon, kSemicolon };
    Separator separator_ = kUndecided;
    // The header's ',' decided it: a data line whose first delimiter is a
    // ';' and that has a ',' after it is of another layout (decimal commas,
    // likely), which both-separate would misread: it is refused.
    bool headerComma_ = false;
    size_t lineDelimiters_ = 0;
    bool lineSemicolonFirst_ = false;
    bool lineMixed_ = false;
    // Undecided, a field holds a ',': a decimal comma if a ';' ends the
    // field, else a delimiter, and the field is read again from the comma
    // (held here, with where it stands and how much of partial_ precedes it).
    bool holding_ = false;
    std::string heldText_;
    size_t heldPosition_ = 0;
    size_t heldPartial_ = 0;
};

// Appends the numbers of the whole `text` to `values`, as a NumberScanner fed
// with it at once.
bool readNumbers(const char *text, size_t size, std::vector<double> &values, std::string &error,
                 const InputLayout &layout = InputLayout());

#endif
