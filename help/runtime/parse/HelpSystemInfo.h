#pragma once
// What the help file's "#SYSTEM" object says about it: its title, default topic and the names
// of its contents and index files.

#include <string>
#include <string_view>

struct HelpSystemInfo {
    std::string title;
    std::string defaultTopic;  // object path, "/HTML_Files/The_main_window.htm"
    std::string contentsFile;  // object path, "/Sifton.hhc"
    std::string indexFile;     // object path, "/Sifton.hhk"
};

// Records of the object: a 32-bit version, then (16-bit code, 16-bit length, data) records,
// little-endian. A damaged object gives what could be read before the damage.
HelpSystemInfo ParseHelpSystemInfo(std::string_view data);
