/*
 * Runs a table of argument lists through ParseCommandLine and compares three results per row: the
 * return value, the exact sequence of calls made on the target, and the message shown, if any. The
 * target turns each callback into a tagged string, so one vector comparison covers order, values
 * and unexpected extra calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/CommandLine.h"
#include "MessageRecorder.h"

namespace {

class RecordingTarget : public TCommandLineTarget {
public:
    void SetSearchText(const char* text) override { calls.push_back("S=" + std::string(text)); }
    void SetStartDirs(const char* text) override { calls.push_back("P=" + std::string(text)); }
    void SetFileSpecs(const char* text) override { calls.push_back("F=" + std::string(text)); }
    void ApplyOptions(const char* letters) override { calls.push_back("O=" + std::string(letters)); }
    void ReadHandedOverSearchText(long number) override { calls.push_back("L=" + std::to_string(number)); }
    void StartSearch() override { calls.push_back("search"); }
    std::vector<std::string> calls;
};

// The arguments hold no program name, so a row's first entry is already parsed as input. An empty
// message means that no message may appear.
struct Case {
    std::vector<const char*> arguments;
    bool result;
    std::vector<std::string> calls;
    std::string message;
};

TEST(CommandLine, SwitchesTakeTheirValuesAndErrorsEndTheProgram)
{
    // A switch takes the next argument even if it looks like a switch: "-S", "-P" gives "S=-P".
    // Calls made before an error stay recorded, so "-Sa", "-q" returns false yet leaves "S=a".
    const Case cases[] = {
        {{"-S", "two words", "-P", "/src", "-F", "*.cpp;*.h", "-X"}, true,
         {"S=two words", "P=/src", "F=*.cpp;*.h", "search"}, ""},
        {{"-Sfoo"}, true, {"S=foo"}, ""},
        {{"/s", "foo"}, true, {"S=foo"}, ""},
        {{"-O", "iRwM", "-L", "17"}, true, {"O=iRwM", "L=17"}, ""},
        {{"stray", "-Sx"}, true, {"S=x"}, ""},
        {{"-S", "-P"}, true, {"S=-P"}, ""},
        {{"-X", "foo"}, false, {}, "The -X option must be followed by another option, not by the argument string \"foo\""},
        {{"-Xq"}, false, {}, "Invalid argument to the -X command line option. This must not be followed by other characters"},
        {{"-S"}, false, {}, "The command line arguments to Sifton are invalid. The switch -S does not have any associated data/text"},
        {{"-Sa", "-q"}, false, {"S=a"}, "Invalid switch (Q) passed as a command line argument to Sifton"},
        {{"-"}, false, {}, "Invalid switch ( ) passed as a command line argument to Sifton"},
    };
    for (const Case& c : cases) {
        // Recorder and target are created anew for each row, so nothing carries over into the next
        // row's counts.
        MessageRecorder boxes;
        RecordingTarget target;
        bool result = ParseCommandLine(static_cast<int>(c.arguments.size()), c.arguments.data(), target, "Sifton", "SPFOLX");
        std::string shown;
        for (const char* a : c.arguments)
            shown += std::string(a) + " ";
        EXPECT_EQ(result, c.result) << shown;
        EXPECT_EQ(target.calls, c.calls) << shown;
        if (c.message.empty()) {
            EXPECT_EQ(boxes.Count(), 0u) << shown;
        } else {
            // ASSERT rather than EXPECT, because messages[0] must not be read when nothing was
            // recorded; a failure here also skips the remaining rows.
            ASSERT_EQ(boxes.Count(), 1u) << shown;
            EXPECT_EQ(boxes.messages[0].text, c.message) << shown;
        }
    }
}

}  // namespace
