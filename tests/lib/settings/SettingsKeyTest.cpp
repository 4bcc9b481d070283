// The scoped settings key: whatever way a scope is left, its key is closed (and what was written
// through it saved), and keys of nested scopes and of other threads never take each other's place.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "MessageRecorder.h"
#include "TempSettings.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"

namespace {

class SettingsKeyTest : public ::testing::Test {
protected:
    TempSettings settings;
    MessageRecorder boxes;
};

// Writes through a key and leaves the scope by an exception or an early return.
void WriteThenThrow()
{
    TSettingsKey key("Sifton", false);
    SetRegLong("Options", 3);
    throw std::runtime_error("left early");
}

int WriteThenReturnEarly(bool early)
{
    TSettingsKey key("Sifton", false);
    if (!key)
        return -1;
    SetRegLong("Options", 4);
    if (early)
        return 1;
    SetRegLong("Other", 5);
    return 0;
}

TEST_F(SettingsKeyTest, AScopeLeftEarlyClosesItsKeyAndSavesWhatWasWritten)
{
    struct Case {
        const char* name;
        void (*leave)();
        const char* saved;
    };
    const Case cases[] = {
        {"exception", [] { EXPECT_THROW(WriteThenThrow(), std::runtime_error); }, "\"Options\"=dword:00000003"},
        {"early return", [] { EXPECT_EQ(WriteThenReturnEarly(true), 1); }, "\"Options\"=dword:00000004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        EXPECT_EQ(CurrentRegState().subKey, nullptr);
        EXPECT_EQ(CheckAllRegKeysClosed(), -1);
        EXPECT_NE(ReadFileBytes(settings.UserFile()).find(c.saved), std::string::npos);
        // The thread's own state opens a key as if nothing had happened before.
        SetCurrentHKEY(0);
        EXPECT_EQ(SetCurrentSubKey("Sifton", true, false, false), ERROR_SUCCESS);
        EXPECT_EQ(CloseCurrentKey(false), ERROR_SUCCESS);
    }
    EXPECT_EQ(boxes.Count(), 0u) << boxes.messages[0].text;
}

TEST_F(SettingsKeyTest, AnInnerKeyHasItsOwnStateAndTheOuterOneIsCurrentAgainAfterIt)
{
    settings.Store("Sifton", "Name", REG_SZ, std::string("outer", 6));
    settings.Store("Sifton\\Inner", "Name", REG_SZ, std::string("inner", 6));
    char text[16];
    {
        TSettingsKey outer("Sifton", true);
        ASSERT_TRUE(outer.IsOpen());
        {
            TSettingsKey inner("Sifton\\Inner", false);
            ASSERT_TRUE(inner.IsOpen());
            EXPECT_EQ(CurrentRegState().subKey, inner.Handle());
            GetRegValueText("Name", text, sizeof text, "", nullptr);
            EXPECT_STREQ(text, "inner");
            SetRegLong("Written", 9);
        }
        EXPECT_EQ(CurrentRegState().subKey, outer.Handle());
        GetRegValueText("Name", text, sizeof text, "", nullptr);
        EXPECT_STREQ(text, "outer");
        EXPECT_EQ(GetRegLong("Written", -1), -1);

        // An early close hands the thread back to the key before this one.
        TSettingsKey missing("Sifton\\Missing", true);
        EXPECT_FALSE(missing.IsOpen());
        EXPECT_EQ(missing.OpenCode(), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(GetRegLong("Written", -1), -1);  // a missing key answers "not found"
        EXPECT_EQ(missing.Close(), ERROR_SUCCESS);
        GetRegValueText("Name", text, sizeof text, "", nullptr);
        EXPECT_STREQ(text, "outer");
    }
    EXPECT_EQ(CurrentRegState().subKey, nullptr);
    const auto written = settings.Stored("Sifton\\Inner", "Written");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->second, std::string("\x09\0\0\0", 4));
    EXPECT_EQ(boxes.Count(), 0u) << boxes.messages[0].text;
}

TEST_F(SettingsKeyTest, TwoThreadsReadTheirOwnKeysAtTheSameTime)
{
    settings.Store("One", "Value", REG_DWORD, std::string("\x01\0\0\0", 4));
    settings.Store("Two", "Value", REG_DWORD, std::string("\x02\0\0\0", 4));
    std::atomic<int> wrong{0};
    auto reader = [&wrong](const char* keyName, std::int32_t expected) {
        for (int round = 0; round < 2000; ++round) {
            TSettingsKey key(keyName, true);
            if (!key || GetRegLong("Value", -1) != expected || GetRegLong("Value", -1) != expected)
                ++wrong;
        }
    };
    std::thread first(reader, "One", 1);
    std::thread second(reader, "Two", 2);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.messages[0].text;
}

}  // namespace
