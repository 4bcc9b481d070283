#pragma once
// An address of HTML Help, "FILE.chm::/HTML_Files\TOPIC.htm#anchor", taken apart.

#include <string>

struct HelpAddress {
    std::string file;    // the help file as given ("Sifton.chm", "/opt/sifton/bin/Sifton.chm")
    std::string topic;   // "/HTML_Files/TOPIC.htm" with forward slashes; empty: the default topic
    std::string anchor;  // the part after '#', without it
};

// The path of an object inside a help file as written in a file or a link ("HTML_Files\a.htm",
// "/HTML_Files/a.htm") in the form the file's directory uses: "/HTML_Files/a.htm". Empty for
// an empty path.
std::string HelpObjectPath(std::string path);

// Also takes the prefixes "mk:@MSITStore:" and "ms-its:". False for an address without a file.
bool ParseHelpAddress(const std::string& address, HelpAddress& parsed);
