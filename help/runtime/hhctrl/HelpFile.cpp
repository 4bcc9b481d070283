/*
 * Loads a help file's description, contents and index once, on construction, then serves objects
 * and searches on demand. The system object is parsed first, and gaps in it are filled from the
 * object list and the first contents entry, so the order of these steps matters. If the storage
 * does not open, all of these stay empty.
 */
#include "HelpFile.h"

#include <cerrno>

#include "itircl/ItirclApi.h"

HelpFile::HelpFile(const std::string& path) : path_(path), storage_(path), search_(nullptr, ItirclClose)
{
    if (!storage_.IsOpen())
        return;
    if (std::optional<std::string> system = storage_.Read("/#SYSTEM"))
        info_ = ParseHelpSystemInfo(*system);
    if (info_.contentsFile.empty())
        info_.contentsFile = FirstObjectEndingWith(".hhc");
    if (info_.indexFile.empty())
        info_.indexFile = FirstObjectEndingWith(".hhk");
    contents_ = ReadSiteMap(info_.contentsFile);
    index_ = ReadSiteMap(info_.indexFile);
    if (info_.defaultTopic.empty() && !contents_.empty() && !contents_.front().topics.empty())
        info_.defaultTopic = contents_.front().topics.front();
    if (info_.title.empty())
        info_.title = "HTML Help";
}

HelpFile::~HelpFile() = default;

// `data` is written on Ok alone; otherwise the caller's string keeps its value.
HelpFile::Read HelpFile::Object(const std::string& objectPath, std::string& data) const
{
    std::optional<std::string> read = storage_.Read(objectPath);
    if (read) {
        data = std::move(*read);
        return Read::Ok;
    }
    // Depends on the errno left by the storage read above, so no other call may come between them.
    return errno == ENOENT || !storage_.IsOpen() ? Read::Missing : Read::Damaged;
}

std::vector<std::pair<std::string, std::string>> HelpFile::Search(const std::string& query)
{
    std::vector<std::pair<std::string, std::string>> found;
    // The first query pays for opening the index; if that yields null, the next query tries again.
    if (!search_)
        search_.reset(ItirclOpen(path_.c_str()));
    ItirclSearch(
        search_.get(), query.c_str(),
        [](const char* topic, const char* title, void* context) {
            static_cast<decltype(found)*>(context)->emplace_back(topic, title);
        },
        &found);
    return found;
}

std::string HelpFile::FirstObjectEndingWith(const char* extension) const
{
    // The match is case-sensitive and the first hit wins: ".hhc" finds "/Toc.hhc" but not
    // "/Toc.HHC".
    std::string end = extension;
    for (const std::string& object : storage_.ObjectPaths())
        if (object.size() > end.size() && object.compare(object.size() - end.size(), end.size(), end) == 0)
            return object;
    return {};
}

std::vector<SiteMapEntry> HelpFile::ReadSiteMap(const std::string& objectPath) const
{
    if (objectPath.empty())
        return {};
    std::optional<std::string> text = storage_.Read(objectPath);
    return text ? ParseSiteMap(*text) : std::vector<SiteMapEntry> {};
}
