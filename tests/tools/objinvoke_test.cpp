// objinvoke_test.cpp: the stand-in object invocation tool (tools/objinvoke) run by the real
// /bin/sh: which arguments it takes, what it stores in the registry file, and that its check of
// the argument answers as the earlier check that gathered the whole argument before reading it.
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "TempTree.h"

#include <random>
#include <string>
#include <vector>

namespace {

const std::string kTool = std::string(SVRINST_SOURCE_DIR) + "/tools/objinvoke";

// The check as the tool first made it: the whole argument gathered into one text, then read.
const char kGatheringCheck[] = R"awk(
    { text = text (NR > 1 ? "\n" : "") $0 }
    END {
        depth = 0; quoted = 0; n = length(text)
        for (i = 1; i <= n; i++) {
            c = substr(text, i, 1)
            if (quoted) {
                if (c == "\\") {
                    d = substr(text, ++i, 1)
                    if (d != "\"" && d != "\\") exit 1
                } else if (c == "\"") {
                    quoted = 0
                }
            } else if (c == "\"") {
                quoted = 1
            } else if (c == "{") {
                depth++
            } else if (c == "}") {
                if (--depth < 0) exit 1
            }
        }
        exit (quoted || depth) ? 1 : 0
    })awk";

class ObjinvokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tree_.path().empty());
        ASSERT_EQ(0, system(("mkdir -p '" + tree_ / "db" + "'").c_str()));
        writeFile(tree_ / "db/region.tmpl", "region\n");
    }

    // Runs the tool on argument, given as its third argument or on its standard input.
    ProgramResult invoke(const std::string& argument, bool onInput) {
        unlink(registry().c_str());
        std::vector<std::string> argv = {"/usr/bin/env", "DBD=" + tree_.path(), "/bin/sh", kTool,
                                         "1.1.7",        "_set_catalog"};
        ProgramRun run;
        if (onInput)
            run.input = argument;
        else
            argv.push_back(argument);
        return runProgram(argv, run);
    }

    // The earlier check's verdict on argument: true when it reads.
    static bool gatheringCheckReads(const std::string& argument) {
        ProgramResult r = runProgram({"/bin/sh", "-c", "printf '%s\\n' \"$1\" | awk \"$2\"", "sh",
                                      argument, kGatheringCheck},
                                     ProgramRun());
        return r.exitedWith(0);
    }

    // The record the tool appends for an accepted argument (as the shell passes it on).
    static std::string record(const std::string& argument) {
        size_t lines = 1;
        for (char c : argument)
            lines += c == '\n';
        return "call 1.1.7 _set_catalog " + std::to_string(lines) + "\n" + argument + "\n";
    }

    std::string registry() const { return tree_ / "registry"; }

    // Runs the tool as given (as an argument, and with bothWays on its input too) and checks
    // the verdict and the record against reads.
    void expectVerdict(const std::string& argument, bool reads, bool bothWays) {
        for (bool onInput : {false, true}) {
            if (onInput && !bothWays)
                break;
            SCOPED_TRACE(onInput ? "on standard input" : "as an argument");
            // $(cat) drops the line ends at the end of the input.
            std::string given = argument;
            while (onInput && !given.empty() && given.back() == '\n')
                given.pop_back();
            ProgramResult r = invoke(argument, onInput);
            if (reads) {
                EXPECT_TRUE(r.exitedWith(0)) << r.err;
                EXPECT_EQ(record(given), readFile(registry()));
            } else {
                EXPECT_TRUE(r.exitedWith(1));
                EXPECT_EQ("objinvoke: cannot read the argument of _set_catalog\n", r.err);
                EXPECT_NE(0, access(registry().c_str(), F_OK));
            }
        }
    }

    TempTree tree_;
};

TEST_F(ObjinvokeTest, TakesArgumentsThatRead) {
    struct Case {
        const char* why;
        std::string argument;
        bool reads;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"words and a string", "{ 1 \"a b\" }", true},
        {"escaped quote and backslash", "\"a\\\"b\\\\c\"", true},
        {"a string over three lines", "{\"\nline\n\"}", true},
        {"an escaped backslash ends a line", "\"a\\\\\nb\"", true},
        {"braces inside a string do not count", "\"}{\"", true},
        {"a backslash ends a line inside a string", "\"a\\\nb\"", false},
        {"a backslash ends the argument inside a string", "\"a\\", false},
        {"another escape", "\"a\\nb\"", false},
        {"a string left open", "{ \"a }", false},
        {"a brace closed before it opens, later balanced", "} {", false},
        {"a brace left open on the last line", "{\n{ }", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(c.reads, gatheringCheckReads(c.argument)); // the table agrees with the oracle
        expectVerdict(c.argument, c.reads, true);
    }
}

TEST_F(ObjinvokeTest, ReadsEveryArgumentAsTheGatheringCheckDid) {
    const char alphabet[] = {'a', ' ', '"', '\\', '{', '}', '\n'};
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> length(0, 10);
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
    for (int i = 0; i < 40; ++i) {
        std::string argument;
        for (int n = length(random); n > 0; --n)
            argument += alphabet[pick(random)];
        SCOPED_TRACE("argument `" + argument + "'");
        expectVerdict(argument, gatheringCheckReads(argument), false);
    }
}

TEST_F(ObjinvokeTest, StoresALargeCatalogAsGiven) {
    std::string catalog = "\"";
    for (int i = 0; i < 10000; ++i)
        catalog += "KRX:id:T" + std::to_string(i) + ":Label \\\"" + std::to_string(i) +
                   "\\\" with \\\\ and {:both::default=/opt/t::\n";
    catalog += "\"";
    ProgramResult r = invoke(catalog, true);
    EXPECT_TRUE(r.exitedWith(0)) << r.err;
    EXPECT_EQ(record(catalog), readFile(registry()));
}

} // namespace
