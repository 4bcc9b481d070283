#pragma once
// The contents file (.hhc) and the index file (.hhk) of a help file: nested lists of entries,
// each with a name and the topics it leads to.

#include <string>
#include <string_view>
#include <vector>

struct SiteMapEntry {
    std::string name;
    std::vector<std::string> topics;    // object paths, "/HTML_Files/TOPIC.htm#anchor"
    std::vector<SiteMapEntry> children;
};

// Reads the <UL>/<LI>/<OBJECT type="text/sitemap"> lists of a contents or index file. Damage
// never fails the reading: what can be understood is kept.
std::vector<SiteMapEntry> ParseSiteMap(std::string_view html);
