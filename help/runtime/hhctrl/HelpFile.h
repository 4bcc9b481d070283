#pragma once
// One open help file as the viewer uses it: its objects, what its system object says, its
// contents and index, and a full-text search that is built at the first query.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HelpSystemInfo.h"
#include "SiteMap.h"
#include "itss/ItssFile.h"

struct ItirclIndex;

class HelpFile {
public:
    explicit HelpFile(const std::string& path);
    ~HelpFile();
    HelpFile(const HelpFile&) = delete;
    HelpFile& operator=(const HelpFile&) = delete;

    const std::string& Path() const { return path_; }
    bool IsOpen() const { return storage_.IsOpen(); }
    int OpenError() const { return storage_.OpenError(); }

    // The title, the default topic and the contents and index files, with what the file holds
    // standing in for what its system object does not say.
    const HelpSystemInfo& Info() const { return info_; }
    const std::vector<SiteMapEntry>& Contents() const { return contents_; }
    const std::vector<SiteMapEntry>& Index() const { return index_; }

    enum class Read { Ok, Missing, Damaged };
    Read Object(const std::string& objectPath, std::string& data) const;

    // (topic path, title) of the topics holding every word of `query`, best first.
    std::vector<std::pair<std::string, std::string>> Search(const std::string& query);

private:
    std::string FirstObjectEndingWith(const char* extension) const;
    std::vector<SiteMapEntry> ReadSiteMap(const std::string& objectPath) const;

    std::string path_;
    ItssFile storage_;
    HelpSystemInfo info_;
    std::vector<SiteMapEntry> contents_;
    std::vector<SiteMapEntry> index_;
    std::unique_ptr<ItirclIndex, void (*)(ItirclIndex*)> search_;
};
