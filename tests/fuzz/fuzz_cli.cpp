// Fuzz target of the command line's logic, without files or processes: the
// option parser, the shared argument checks, the number reader, and the CSV
// and summary formatting of the decomposition that follows.
//
// Input bytes: the arguments, each ended by a NUL, then one more NUL; the
// rest is the text of the input file. Without a double NUL all of it is text.
//
// Properties checked on every input:
//  - every refusal of the options is a one-line message of the tool's own
//    forms; accepted options are whole numbers in their ranges, which the
//    argument logic accepts (it refuses only a signal too long);
//  - the number reader reads exactly what strtod reads, token by token, in
//    every layout (all fields, one column of a table, a header line), and
//    refuses with the line, column and text of the first fault (checked
//    against a reading of the grammar written here independently, a line at
//    a time); read a few bytes at a time from a pipe, as the tool reads, it
//    gives the same;
//  - an accepted plan matches the documented rules for every value;
//  - the decomposition's CSV reads back to the same bits, line by line and
//    column by column, and the summary has one line per column written.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstring>
#include <cstdio>

#include <velsift/velsift.h>
#include <velsift/velsift_sift.h>
#include "arguments/emd_arguments.h"
#include "cli/csv_writer.h"
#include "cli/number_reader.h"
#include "cli/options.h"
#include "cli/sift_options.h"
#include "cli/signal_input.h"
#include "cli/summary.h"
#include "cli/zeroed_buffer.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const long kMaxSampleSteps = 200000;
const size_t kMaxArguments = 24;

bool startsWith(const std::string &s, const char *prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool endsWith(const std::string &s, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

void checkOptionsMessage(const std::string &error)
{
    FUZZ_CHECK(!error.empty(), "a refusal without a message");
    FUZZ_CHECK(error.find('\n') == std::string::npos && error.find('\r') == std::string::npos,
               "the message spans lines: [%s]", error.c_str());
    static const char *const kValueMessages[] = {
        "--bc must be 0, 1 or 2",
        "--spline must be 1 (clamped), 2 (not-a-knot), 3 (natural) or 4 (pchip)",
        "--imfs must be a whole number",
        "--imfs must be at most 2147483647",
        "--imfs must be at least -2147483648",
        "--iterations must be a whole number of at least 1",
        "--iterations must be at most 2147483647",
        "--column must be a whole number of at least 1",
        "--column must be at most 2147483647",
        "empty input file name ('-' reads standard input)",
        "option '-o': empty file name ('-' writes standard output)",
        "option '--output': empty file name ('-' writes standard output)",
    };
    for (const char *m : kValueMessages) {
        if (error == m) return;
    }
    // The ensemble options' refusals begin with the option they are about.
    for (const char *option : {"--method", "--ensemble", "--noise-strength", "--seed", "--pairs",
                               "--noise", "--threads"}) {
        const std::string o = option;
        if (startsWith(error, (o + " must ").c_str()) || startsWith(error, (o + " needs ").c_str()) ||
            startsWith(error, (o + " cannot be given with --noise").c_str())) {
            return;
        }
    }
    // The stop rules' refusals begin with the option too; two of them name a
    // second option.
    for (const char *option : {"--stop", "--tolerance", "--max-passes", "--s-number", "--theta1",
                               "--theta2", "--alpha", "--max-extrema", "--max-energy-ratio",
                               "--iterations"}) {
        const std::string o = option;
        if (startsWith(error, (o + " must ").c_str()) || startsWith(error, (o + " needs --stop ").c_str()) ||
            startsWith(error, (o + " cannot be given with --").c_str())) {
            return;
        }
    }
    if (startsWith(error, "--theta1 ") && error.find(" must be at most --theta2 ") != std::string::npos) {
        return;
    }
    // --hht's own options, and the options that do not bear on it.
    if (error == "--hht must be hilbert, nht, dq or gzc" ||
        error == "--sample-rate must be a finite number above 0" ||
        error == "--sample-rate needs --hht" || error == "--marginal needs --hht" ||
        endsWith(error, " cannot be given with --hht")) {
        return;
    }
    const bool knownStart = startsWith(error, "more than one input: '") ||
                            startsWith(error, "option '") || startsWith(error, "unknown option '");
    const bool knownEnd = endsWith(error, "'") || endsWith(error, "' needs a value") ||
                          endsWith(error, "' takes no value") ||
                          endsWith(error, "' (see velsift --help)");
    FUZZ_CHECK(knownStart && knownEnd, "not one of the tool's messages: [%s]", error.c_str());
}

// --- The input grammar, read independently of number_reader.cpp -----------

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isDelimiter(char c)
{
    return c == ',' || c == ';';
}

bool isControl(char c)
{
    const unsigned char u = (unsigned char)c;
    return (u < 0x20 || u == 0x7f) && !isSpace(c) && c != '\n';
}

// The bytes strtod may read as part of a number in the "C" locale.
bool mayBeInNumber(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '+' || c == '-' || c == '.' || c == '(' || c == ')' || c == '_';
}

// What strtod reads: the whole token, or nothing.
bool strtodReads(const std::string &token, double *value)
{
    if (token.empty()) return false;
    char *end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size()) return false;  // also stops at an embedded NUL
    *value = v;
    return true;
}

std::string shownField(const std::string &token)
{
    std::string s;
    for (size_t i = 0; i < token.size() && i < 40; ++i) {
        const unsigned char ch = (unsigned char)token[i];
        s += (ch < 0x20 || ch == 0x7f) ? '?' : token[i];
    }
    if (token.size() > 40) s += "...";
    return s;
}

struct Reading {
    bool ok = true;
    std::string error;
    std::vector<double> values;
};

// Each line is cut into items, tokens and delimiters, and the items into
// fields: a token, or an empty field where a delimiter has no token before
// it on its line (at column 1 at the start of a line, else at the column after
// the previous delimiter) or after it (at the column after it). The fields
// are checked in reading order, so the first fault is the one reported:
//  - without a column, an empty field, or a token that is no number; and a
//    table: a line's second token when an earlier line had a token (named
//    by this line), or a line's first token when an earlier line had two
//    (named by that line);
//  - with a column, the field of that column as above, a control byte in any
//    other token, and a line with tokens but fewer fields than the column;
//  - a token read as a number is refused at its first byte that strtod never
//    reads (shown up to that byte, the byte as '?' unless printable ASCII),
//    or when more than kMaxFieldBytes of such bytes start it;
//  - comments (first byte other than whitespace '#') and the header line
//    (the first line neither blank nor a comment) hold no fields; a control
//    byte in them is refused;
//  - the first ',' or ';' outside comments decides the delimiters: a ';'
//    (or a ',' inside a field that ';' ends, the field at most
//    kMaxFieldBytes long, counted from its start when read, else from the
//    comma) leaves ';' alone a delimiter and makes ',' a decimal comma; a
//    read token with a comma then holds no other comma and no '.';
//  - a token that is no number on the first data line, before any number
//    of that line and without --header, starting with a letter or a quote,
//    is said to want --header.
enum class Separators { Undecided, Both, Semicolon };

// Where the first ',' or ';' of a data line (none before it in the text)
// leaves the delimiters.
Separators decidedBy(const std::string &line, const InputLayout &layout)
{
    const size_t at = line.find_first_of(",;");
    if (at == std::string::npos) return Separators::Undecided;
    if (line[at] == ';') return Separators::Semicolon;
    if (at == 0 || isSpace(line[at - 1])) return Separators::Both;
    size_t begin = at;
    while (begin > 0 && !isSpace(line[begin - 1])) --begin;
    size_t field = 1;  // the comma's field: whitespace alone separates those before it
    for (size_t i = 0; i < begin; ++i) {
        if (!isSpace(line[i]) && (i == 0 || isSpace(line[i - 1]))) ++field;
    }
    const bool read = layout.column == 0 || field == layout.column;
    size_t stop = at + 1;
    while (stop < line.size() && !isSpace(line[stop]) && !isDelimiter(line[stop]) &&
           !isControl(line[stop]) && (!read || mayBeInNumber(line[stop]))) {
        ++stop;
    }
    const size_t held = read ? stop - begin : stop - at;
    return stop < line.size() && line[stop] == ';' && held <= kMaxFieldBytes ? Separators::Semicolon
                                                                               : Separators::Both;
}

Reading readIndependently(const std::string &text, const InputLayout &layout)
{
    Reading r;
    size_t start = 0;
    if (text.size() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF) {
        start = 3;
    }
    size_t lineNumber = 1;
    size_t dataLines = 0;
    size_t twoFieldLine = 0;
    bool headerPending = layout.header;
    Separators separators = Separators::Undecided;
    bool headerComma = false;  // the header's ',' decided the separators
    auto fail = [&](size_t column, const std::string &what) {
        r.ok = false;
        r.error = "input line " + std::to_string(lineNumber) + ", character " +
                  std::to_string(column) + ": " + what;
        return r;
    };
    auto failLine = [&](const std::string &what) {
        r.ok = false;
        r.error = "input line " + what;
        return r;
    };
    auto controlByte = [&](size_t column, char c) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", (unsigned)(unsigned char)c);
        return fail(column, std::string("not text: byte ") + hex);
    };
    while (start <= text.size()) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        const std::string line = text.substr(start, stop - start);
        size_t first = 0;
        while (first < line.size() && isSpace(line[first])) ++first;
        const bool blank = first == line.size();
        const bool comment = !blank && line[first] == '#';
        if (!comment && !blank && headerPending && separators == Separators::Undecided) {
            const size_t at = line.find_first_of(",;");
            if (at != std::string::npos) {
                separators = line[at] == ';' ? Separators::Semicolon : Separators::Both;
                headerComma = line[at] == ',';
            }
        } else if (!comment && !blank && separators == Separators::Undecided) {
            separators = decidedBy(line, layout);
        }
        const bool decimalComma = separators == Separators::Semicolon;
        auto delimits = [&](char c) { return c == ';' || (c == ',' && !decimalComma); };
        if (comment || (!blank && headerPending)) {
            headerPending = headerPending && comment;
            for (size_t i = 0; i < line.size(); ++i) {
                if (isControl(line[i])) return controlByte(i + 1, line[i]);
            }
        } else if (!blank) {
            struct Field {
                size_t column;  // 1-based
                bool empty;
                std::string token;
            };
            std::vector<Field> fields;
            bool afterDelimiter = false;
            bool afterToken = false;
            size_t delimiterColumn = 0;
            for (size_t i = 0; i < line.size();) {
                if (isSpace(line[i])) {
                    ++i;
                } else if (delimits(line[i])) {
                    if (!afterToken) {
                        fields.push_back({afterDelimiter ? delimiterColumn + 1 : 1, true, ""});
                    }
                    afterDelimiter = true;
                    afterToken = false;
                    delimiterColumn = i + 1;
                    ++i;
                } else {
                    size_t j = i;
                    while (j < line.size() && !isSpace(line[j]) && !delimits(line[j])) ++j;
                    fields.push_back({i + 1, false, line.substr(i, j - i)});
                    afterToken = true;
                    afterDelimiter = false;
                    i = j;
                }
            }
            if (afterDelimiter) fields.push_back({delimiterColumn + 1, true, ""});
            size_t tokens = 0;
            size_t tokensRead = 0;
            for (size_t k = 0; k < fields.size(); ++k) {
                const Field &f = fields[k];
                const bool read = layout.column == 0 || k + 1 == layout.column;
                if (!read) {
                    for (size_t i = 0; i < f.token.size(); ++i) {
                        if (isControl(f.token[i])) return controlByte(f.column + i, f.token[i]);
                    }
                    continue;
                }
                if (f.empty) return fail(f.column, "empty field");
                ++tokens;
                if (layout.column == 0) {
                    const char *table = " has more than one field: choose the column to read "
                                        "with --column C";
                    if (tokens == 1 && twoFieldLine != 0) {
                        return failLine(std::to_string(twoFieldLine) + table);
                    }
                    if (tokens == 2 && dataLines > 0) {
                        return failLine(std::to_string(lineNumber) + table);
                    }
                    if (tokens == 2) twoFieldLine = lineNumber;
                }
                auto notANumber = [&](const std::string &shown) {
                    const char c0 = shown[0] | 0x20;
                    const bool hint = !layout.header && dataLines == 0 && tokensRead == 0 &&
                                      ((c0 >= 'a' && c0 <= 'z') || shown[0] == '"' ||
                                       shown[0] == '\'');
                    return fail(f.column, "not a number: '" + shownField(shown) + "'" +
                                              (hint ? " (a first line of column names needs "
                                                      "--header)"
                                                    : ""));
                };
                size_t bad = 0;
                while (bad < f.token.size() &&
                       (mayBeInNumber(f.token[bad]) || (decimalComma && f.token[bad] == ','))) {
                    ++bad;
                }
                if (bad > kMaxFieldBytes) {
                    return fail(f.column, "a field longer than " + std::to_string(kMaxFieldBytes) +
                                              " bytes");
                }
                if (bad < f.token.size()) {
                    const unsigned char b = (unsigned char)f.token[bad];
                    return notANumber(f.token.substr(0, bad) +
                                      ((b >= 0x20 && b < 0x7f) ? (char)b : '?'));
                }
                std::string number = f.token;
                const size_t comma = number.find(',');
                if (comma != std::string::npos) {
                    const char *holds = nullptr;
                    if (number.find(',', comma + 1) != std::string::npos) holds = "two commas";
                    if (number.find('.') != std::string::npos) holds = "both ',' and '.'";
                    if (holds != nullptr) {
                        return failLine(std::to_string(lineNumber) + ", field " +
                                        std::to_string(k + 1) + ": '" + shownField(f.token) +
                                        "' holds " + holds +
                                        ": with ';' between fields, ',' is the decimal comma");
                    }
                    number[comma] = '.';
                }
                double v;
                if (!strtodReads(number, &v)) return notANumber(f.token);
                r.values.push_back(v);
                ++tokensRead;
            }
            const size_t firstDelimiter = line.find_first_of(",;");
            if (headerComma && firstDelimiter != std::string::npos && line[firstDelimiter] == ';' &&
                line.find(',', firstDelimiter) != std::string::npos) {
                return failLine(std::to_string(lineNumber) +
                                " separates fields with ';' and then ',', where the header "
                                "separates them with ',': decimal commas need ';' between the "
                                "header's fields too");
            }
            if (layout.column != 0 && fields.size() < layout.column) {
                return failLine(std::to_string(lineNumber) + " has " +
                                std::to_string(fields.size()) +
                                (fields.size() == 1 ? " field" : " fields") +
                                ", too few for --column " + std::to_string(layout.column));
            }
            ++dataLines;
        }
        if (stop == text.size()) break;
        start = stop + 1;
        ++lineNumber;
    }
    return r;
}

void checkReading(const std::string &text, const InputLayout &layout, bool ok,
                  const std::vector<double> &values, const std::string &error)
{
    const Reading expected = readIndependently(text, layout);
    FUZZ_CHECK(ok == expected.ok, "reader says %s, expected %s [%s]", ok ? "ok" : error.c_str(),
               expected.ok ? "ok" : expected.error.c_str(), text.c_str());
    if (!ok) {
        FUZZ_CHECK(error == expected.error, "message [%s], expected [%s]", error.c_str(),
                   expected.error.c_str());
    }
    FUZZ_CHECK(values.size() == expected.values.size(), "%zu values read, expected %zu",
               values.size(), expected.values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        FUZZ_CHECK(fuzz::sameBits(values[i], expected.values[i]),
                   "value %zu: %.17g (%016llx), strtod gives %.17g (%016llx)", i, values[i],
                   (unsigned long long)fuzz::bitsOf(values[i]), expected.values[i],
                   (unsigned long long)fuzz::bitsOf(expected.values[i]));
    }
}

// The tool reads its input a chunk at a time, cut anywhere: through a pipe,
// with chunks of a few bytes, it must read exactly what the whole text gives,
// and refuse with the same message.
void checkChunkedReading(const std::string &text, const InputLayout &layout, size_t chunkBytes,
                         bool ok, const std::vector<double> &values, const std::string &error)
{
    if (text.size() > 60000) return;  // more than a pipe holds without a reader
    int fds[2];
    FUZZ_CHECK(::pipe(fds) == 0, "no pipe");
    FUZZ_CHECK(::write(fds[1], text.data(), text.size()) == (ssize_t)text.size(), "short write");
    ::close(fds[1]);
    std::vector<double> chunked;
    std::string chunkedError;
    const bool chunkedOk =
        readSignalFrom(fds[0], "standard input", chunked, chunkedError, chunkBytes, layout);
    ::close(fds[0]);
    FUZZ_CHECK(chunkedOk == ok, "in chunks of %zu: %s, whole: %s", chunkBytes,
               chunkedOk ? "ok" : chunkedError.c_str(), ok ? "ok" : error.c_str());
    FUZZ_CHECK(chunkedError == error, "in chunks of %zu: [%s], whole: [%s]", chunkBytes,
               chunkedError.c_str(), error.c_str());
    FUZZ_CHECK(chunked.size() == values.size() &&
                   (values.empty() || std::memcmp(chunked.data(), values.data(),
                                                  values.size() * sizeof(double)) == 0),
               "in chunks of %zu: %zu values, whole: %zu", chunkBytes, chunked.size(),
               values.size());
}

// --- The argument logic ----------------------------------------------------

// What parsing accepted is in range, so the argument logic refuses only a
// signal too long.
void checkOptionRanges(const Options &o)
{
    FUZZ_CHECK(o.toModifyBC >= 0 && o.toModifyBC <= 2, "--bc %d accepted", o.toModifyBC);
    FUZZ_CHECK(o.typeSpline >= 1 && o.typeSpline <= 4, "--spline %d accepted", o.typeSpline);
    FUZZ_CHECK(o.numIteration >= 1, "--iterations %d accepted", o.numIteration);
    FUZZ_CHECK(o.layout.column <= (size_t)INT_MAX, "--column %zu accepted", o.layout.column);
    // What the stop rules' options (and pchip) accept, runSift takes.
    if (runsThroughRunSift(o)) {
        EmdCallPlan plan = {};
        plan.toModifyBC = o.toModifyBC;
        plan.typeSpline = plannedSpline(o);
        plan.numIMF = 1;
        plan.numIteration = o.numIteration;
        const SiftSettings s = siftSettings(o, plan);
        double signal[1] = {0.0};
        double column[1];
        double *columns[1] = {column};
        SiftReport report = {0, 0, 0, nullptr};
        FUZZ_CHECK(o.method == Options::Method::Emd, "a stop rule accepted with an ensemble");
        FUZZ_CHECK(runSift(VELSIFT_CALL_GUARD, &s, 1, signal, columns, &report, nullptr) == 1,
                   "runSift refused the settings of --stop %d", o.stopRule);
    }
}

const char *expectedRefusal(const Options &o, size_t n)
{
    if (n > (size_t)maxSignalLength(o.toModifyBC)) return kMessageTooLong;
    return nullptr;
}

int expectedAutomaticCount(size_t n)
{
    if (n == 0) return 0;
    int k = 0;
    while (k < 63 && ((uint64_t)1 << (k + 1)) <= (uint64_t)n) ++k;
    return k < 1 ? 1 : k;
}

void checkPlan(const Options &o, size_t n, const char *message, const EmdCallPlan &plan)
{
    const char *expected = expectedRefusal(o, n);
    FUZZ_CHECK(message == expected, "argument logic says [%s], expected [%s]",
               message ? message : "accepted", expected ? expected : "accepted");
    if (message != nullptr) return;
    const int count = o.numIMF;
    FUZZ_CHECK(plan.toModifyBC == o.toModifyBC, "toModifyBC %d", plan.toModifyBC);
    FUZZ_CHECK(plan.typeSpline == plannedSpline(o), "typeSpline %d", plan.typeSpline);
    FUZZ_CHECK(plan.numIteration == o.numIteration, "numIteration %d", plan.numIteration);
    FUZZ_CHECK(plan.signalLength == (int)n, "length %d of %zu", plan.signalLength, n);
    FUZZ_CHECK(plan.autoIMF == (count == 0 ? 1 : 0), "autoIMF %d for %d", plan.autoIMF, count);
    FUZZ_CHECK(plan.printNotice == (count <= 0 ? 1 : 0), "notice %d for %d", plan.printNotice,
               count);
    FUZZ_CHECK(plan.numIMF == (count <= 0 ? expectedAutomaticCount(n) : count),
               "numIMF %d for %d and N %zu", plan.numIMF, count, n);
}

// --- Output ----------------------------------------------------------------

void checkCsv(const double *const *columns, size_t numColumns, size_t rows)
{
    std::vector<char> text(rows * numColumns * kMaxFieldChars + 1);
    char *end = formatCsvRows(columns, numColumns, 0, rows, text.data());
    FUZZ_CHECK(end >= text.data() && end <= text.data() + text.size() - 1, "formatting overran");
    size_t row = 0;
    size_t column = 0;
    const char *field = text.data();
    for (const char *p = text.data(); p != end; ++p) {
        if (*p != ',' && *p != '\n') continue;
        FUZZ_CHECK(row < rows && column < numColumns, "more fields than the matrix has");
        FUZZ_CHECK((*p == '\n') == (column + 1 == numColumns), "line %zu ends after %zu fields",
                   row, column + 1);
        double v;
        FUZZ_CHECK(parseNumber(field, p, &v), "row %zu column %zu does not read back: [%.*s]", row,
                   column, (int)(p - field), field);
        const double original = columns[column][row];
        const bool same = std::isnan(original)
                              ? (std::isnan(v) && std::signbit(v) == std::signbit(original))
                              : fuzz::sameBits(v, original);
        FUZZ_CHECK(same, "row %zu column %zu: %.17g reads back as %.17g", row, column, original, v);
        char printed[32];
        const int length = std::snprintf(printed, sizeof printed, "%.17g", original);
        FUZZ_CHECK(length == (int)(p - field) && std::memcmp(printed, field, (size_t)length) == 0,
                   "row %zu column %zu: [%.*s] is not printf's [%s]", row, column,
                   (int)(p - field), field, printed);
        field = p + 1;
        if (*p == '\n') {
            ++row;
            column = 0;
        } else {
            ++column;
        }
    }
    FUZZ_CHECK(row == rows && column == 0 && field == end, "%zu of %zu rows written", row, rows);
}

void checkDecomposition(const EmdCallPlan &plan, const std::vector<double> &signal)
{
    const size_t n = signal.size();
    const size_t numColumns = (size_t)plan.numIMF;
    ZeroedBuffer matrix;
    FUZZ_CHECK(matrix.allocate(n * numColumns), "no room for %zu x %zu", n, numColumns);
    std::vector<double *> columns(numColumns);
    for (size_t c = 0; c < numColumns; ++c) columns[c] = matrix.data() + c * n;
    std::vector<double> residue = signal;
    int written = 0;
    const int status = runEmd(VELSIFT_CALL_GUARD, plan.toModifyBC, plan.typeSpline, plan.numIMF,
                              plan.numIteration, plan.autoIMF, plan.signalLength, residue.data(),
                              &written, columns.data(), nullptr);
    FUZZ_CHECK(status == 1, "runEmd gave %d for an accepted plan", status);
    FUZZ_CHECK(written >= 1 && written <= plan.numIMF, "%d columns written", written);
    for (size_t c = (size_t)written; c < numColumns; ++c) {
        for (size_t i = 0; i < n; ++i) {
            FUZZ_CHECK(fuzz::sameBits(columns[c][i], 0.0),
                       "column %zu after the residue is not zero", c);
        }
    }
    bool finite = fuzz::allFinite(signal.data(), n);
    for (int c = 0; c < written; ++c) finite = finite && fuzz::allFinite(columns[(size_t)c], n);
    if (finite) {
        const long miss = fuzz::firstSampleNotAddingUp(signal.data(), columns.data(), written, n);
        FUZZ_CHECK(miss < 0, "the columns do not add up to the signal at sample %ld", miss);
    }
    checkCsv(columns.data(), numColumns, n);

    const std::string table = formatSummary(columns.data(), written, plan.numIMF, n);
    size_t lines = 0;
    for (char ch : table) lines += ch == '\n';
    FUZZ_CHECK(lines == (size_t)written + 2 && table.back() == '\n',
               "summary of %d columns has %zu lines", written, lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    std::vector<std::string> arguments;
    size_t textStart = 0;
    for (size_t i = 0; i + 1 < size; ++i) {
        if (bytes[i] == '\0' && bytes[i + 1] == '\0') {
            size_t from = 0;
            for (size_t j = 0; j <= i; ++j) {
                if (bytes[j] == '\0') {
                    arguments.emplace_back(bytes + from, j - from);
                    from = j + 1;
                }
            }
            textStart = i + 2;
            break;
        }
    }
    if (arguments.size() > kMaxArguments) arguments.resize(kMaxArguments);
    const std::string text(bytes + textStart, size - textStart);

    std::vector<const char *> argv{"velsift"};
    for (const std::string &a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    Options options;
    std::string error;
    const Action action = parseOptions((int)argv.size() - 1, argv.data(), options, error);
    if (action == Action::Fail) {
        checkOptionsMessage(error);
        return 0;
    }
    FUZZ_CHECK(error.empty(), "a message without a refusal: [%s]", error.c_str());
    if (action != Action::Run) {
        FUZZ_CHECK(std::strlen(helpText()) > 0, "no help text");
        return 0;
    }

    // As the tool does: the options first, then the input, then its length.
    checkOptionRanges(options);
    EmdCallPlan plan;
    EmdArgumentValues values{(double)options.toModifyBC, (double)plannedSpline(options),
                             (double)options.numIMF, (double)options.numIteration, 1, 0};
    const char *message = planEmdCall(&values, &plan);
    checkPlan(options, 0, message, plan);

    std::vector<double> signal;
    const bool ok = readNumbers(text.data(), text.size(), signal, error, options.layout);
    checkReading(text, options.layout, ok, signal, ok ? std::string() : error);
    checkChunkedReading(text, options.layout, (size_t)1 + size % 13, ok, signal,
                        ok ? std::string() : error);
    if (!ok || message != nullptr) return 0;

    values.signalColumns = signal.size();
    message = planEmdCall(&values, &plan);
    checkPlan(options, signal.size(), message, plan);
    if (message != nullptr || signal.empty()) return 0;
    const long steps = (long)signal.size() * (long)plan.numIMF * (long)plan.numIteration;
    if (steps > kMaxSampleSteps || plan.numIMF > 64) return 0;
    // pchip's decompositions are runSift's, which its own tests hold to the plain loop.
    if (options.typeSpline == VELSIFT_SPLINE_PCHIP) return 0;
    checkDecomposition(plan, signal);
    return 0;
}
