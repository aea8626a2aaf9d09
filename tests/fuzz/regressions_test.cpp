// Inputs the fuzz targets found, as unit tests of the code they broke.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/signal_input.h"

namespace {

Action parse(std::vector<const char *> args, std::string &error)
{
    args.insert(args.begin(), "velsift");
    Options options;
    return parseOptions((int)args.size(), args.data(), options, error);
}

bool oneLine(const std::string &s)
{
    return s.find('\n') == std::string::npos && s.find('\r') == std::string::npos;
}

}  // namespace

// A refusal is one line however the user's text reads: an argument with a
// line break or a control byte in it is shown with that byte replaced, as the
// number reader shows a bad field.
TEST(fuzzRegressions, OptionRefusalsStayOnOneLine)
{
    const std::vector<std::vector<const char *>> cases = {
        {"--bc", "1\n2"},
        {"--iterations=\r5"},
        {"--nope\nx"},
        {"--help=\n"},
        {"a\nb", "c"},
        {"--spline", "\x1b[2J"},
    };
    for (const auto &args : cases) {
        std::string error;
        ASSERT_EQ(parse(args, error), Action::Fail) << args[0];
        EXPECT_TRUE(oneLine(error)) << "[" << error << "]";
        EXPECT_EQ(error.find('\x1b'), std::string::npos) << "[" << error << "]";
    }
}

TEST(fuzzRegressions, FileRefusalsStayOnOneLine)
{
    std::string error;
    std::vector<double> values;
    ASSERT_FALSE(readSignal("/nonexistent\nfolder/in.csv", values, error));
    EXPECT_TRUE(oneLine(error)) << "[" << error << "]";
}
