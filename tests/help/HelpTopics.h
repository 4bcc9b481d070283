#pragma once
// The topics that the program's windows ask for, with the titles the topics carry, and the
// help file the build writes.

#include <array>
#include <string>

struct HelpTopic {
    const char* file;   // below HTML_Files inside the help file, as the program names it
    const char* title;  // the topic's own title
};

inline constexpr std::array<HelpTopic, 9> programTopics {{
    {"The_main_window.htm", "Main window"},
    {"Misc\\Customer_Support.htm", "Customer Support"},
    {"Misc\\Specifying_file_specs_and_search_directories.htm",
     "Specifying file specs and search directories"},
    {"Choose_text_editor_window.htm", "Editor selection window"},
    {"Commit_window.htm", "Commit changes window"},
    {"Configure_output_list_window.htm", "Configure output list window"},
    {"Find_directory_and_file_window.htm", "Directory/file selection window"},
    {"Find_and_replace_window.htm", "Find and Replace window"},
    {"BltinEd\\The_built-in_editor_window.htm", "The built-in editor window"},
}};

inline std::string BuiltHelpFile() { return std::string(SIFTON_BUILD_DIR) + "/Sifton.chm"; }

// "/HTML_Files/Misc/Customer_Support.htm" for "Misc\Customer_Support.htm".
inline std::string TopicObjectPath(const char* file)
{
    std::string path = std::string("/HTML_Files/") + file;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}
