#pragma once
// TFileFind walks a directory (and, on request, its sub-directories, depth first) and hands every
// entry whose name matches one of a list of file specs to a callback, together with messages
// meant for the user (a spec that matched nothing, a directory that could not be read).
//
// Order of reports: the start directory's matches spec after spec, then each sub-directory, its
// matches followed by its own sub-directories; within a directory names come in the listing's
// name order (platform/NameOrder.h). Directories whose name begins with '.' are never entered; links to directories are
// reported like directories (when directories are reported at all) and never entered, so a
// link loop ends nowhere; links to files are found like files.
//
// The owner sets the start path and specs, resets `count`, calls Find and reads `count`; setting
// `aborted` (also from within the callback) ends the walk after the current entry.
//
// A file is reported by one walk only, from one owner's reset of `count` to the next: a start
// path that reaches a file an earlier Find already reported (the same folder listed twice, a
// file inside a folder listed before, a link to it) passes over it. Files are told apart by
// device and file number. Within one walk a file is reported as the specs and `uniqueNames`
// say, also when links give it several names.
//
// Paths are strings with no length limit of their own. The callback's `path` is valid only during
// the call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/KeepOptions.h"
#include "platform/FindFile.h"

// Bits of TFileFind::options.
enum FindOption : unsigned {
    Recurse = 0x1,         // walk all sub-directories of the start directory, depth first
    DirsOnly = 0x2,        // report directories that match a spec instead of files
    SingleFile = 0x4,      // the start path is one file; set and cleared by SetStartPath only
    ReportNoMatch = 0x10,  // a spec that matches nothing in a directory gives a message
    SkipReadOnly = 0x20,   // do not report read-only entries
    AlsoDirs = 0x40,       // report matching directories as well as files
    ShowAbort = 0x80,      // a stopped walk shows "User aborted search!"
    IncludeHidden = 0x100, // report hidden entries too
};

// What the callback receives.
struct TFindResult {
    const char* path;         // full path of the entry, or the text of a message
    std::uint32_t attributes; // FILE_ATTRIBUTE_* bits of the entry; 0 for a message
    bool found;               // true for an entry, false for a message
    // The directory listing that found the entry, open during the call (-1 when the start path
    // names the entry itself), where the entry's name begins in `path`, and a number that tells
    // one listing from the next (a later listing may get the same descriptor).
    int directoryFd = -1;
    std::size_t nameOffset = 0;
    std::uint64_t listing = 0;
};

// The callback: a function and the context it is called with (a bound member function; see
// MemberFindCallback). Its work is its own; to stop the walk it sets the finder's `aborted`.
using FindCallback = void (*)(void* context, TFindResult* result, std::intptr_t extra);

namespace filefind_detail {
template <class Member>
struct MemberOwner;
template <class Owner, class Result, class... Arguments>
struct MemberOwner<Result (Owner::*)(Arguments...)> {
    using type = Owner;
};
}  // namespace filefind_detail

// MemberFindCallback<&TOwner::OnFileFound> is a FindCallback that calls
// static_cast<TOwner*>(context)->OnFileFound(result, extra).
template <auto Member>
void MemberFindCallback(void* context, TFindResult* result, std::intptr_t extra)
{
    using Owner = typename filefind_detail::MemberOwner<decltype(Member)>::type;
    (static_cast<Owner*>(context)->*Member)(result, extra);
}

class TFileFind {
public:
    // Stores the options, `extra` and the callback, then sets the start path (the current
    // directory when none is given) and the specs.
    explicit TFileFind(FindCallback callback = nullptr, void* context = nullptr, unsigned options = 0,
                       const char* startPath = nullptr, const char* fileSpecs = nullptr, std::intptr_t extra = 0);
    TFileFind(const TFileFind&) = delete;
    TFileFind& operator=(const TFileFind&) = delete;

    // Makes `path` (a directory, a file, or a directory followed by a wildcard part, which then
    // replaces the specs) the start of the next walk. A relative path is taken from the current
    // directory. With no path the current start path stays, or the current directory is taken
    // when there is none. Returns the full start path, or null after telling the user why not.
    const char* SetStartPath(const char* path);

    // Cuts a list like "*.cpp; *.h;" into its specs. Returns the specs (a null-terminated array),
    // or null when the list holds none; a null or empty list changes nothing unless
    // `clearIfEmpty`.
    char** SetFileSpecs(const char* specList, bool clearIfEmpty);

    // Walks the start path. A null path or spec list keeps the current one, a null callback the
    // current callback, KeepOptions the options, 0 as `extra` the current value. Returns `count`,
    // or -1 when no spec is set (and none is implied by DirsOnly, AlsoDirs or SingleFile), the
    // path is not accepted, or there is no callback.
    int Find(const char* path = nullptr, const char* specList = nullptr, FindCallback callback = nullptr,
             void* context = nullptr, unsigned options = KeepOptions, std::intptr_t extra = 0);

    bool aborted = false;      // set by the owner or the callback to stop; cleared by Find
    bool uniqueNames = false;  // report a name only once per directory even if several specs match
    // Whether a regular file may be reported with what the directory listing tells of it, without
    // a status query: no read-only attribute, and a file removed after its directory was read is
    // reported all the same (whoever opens it finds it gone). Leaving out read-only files asks
    // for the status all the same.
    bool listingSuffices = false;
    // Whether another Find of this counting period may follow. Only then are the files reported
    // remembered (the last or only walk just looks up those of the walks before it).
    bool laterWalksFollow = true;
    unsigned options = 0;      // FindOption bits
    int count = 0;             // entries handed to the callback since the owner last set it to 0
    int unreadable = 0;        // directories that could not be listed since the owner last set it to 0
    int dirLength = 0;         // length of the directory part of startPath (0 for a single file)
    std::string workPath;      // the path (or message) handed to the callback
    std::string specText;      // the list of file specs, cut into its specs in place
    std::vector<char*> specs;  // pointers into specText, null-terminated; empty when none
    std::size_t namePos = 0;   // where a spec or name is written after the directory part
    std::string startPath;     // the start directory (ending in '/') or the start file
    std::intptr_t extra = 0;   // handed unchanged to the callback
    WIN32_FIND_DATAA findData; // the current entry of the enumeration
    FindCallback callback = nullptr;
    void* callbackContext = nullptr;

private:
    enum class Walk { Done, Unreadable, Stopped };

    // Whether the current entry is a file that an earlier walk of this counting period reported;
    // records it for this walk otherwise.
    bool ReportedByEarlierWalk();

    Walk WalkDirectory(SubdirectoryList* subdirectories);
    Walk EnumerateSpec(std::unordered_set<std::string>* namesSeen, SubdirectoryList* subdirectories);
    Walk WalkSubdirectories(SubdirectoryList& listed);
    bool IsCandidate(std::uint32_t attributes) const;
    void ReportEntry(std::uint32_t attributes);
    void HandMessage();
    void ReportUnreadable(int error);

    // The files reported since `count` was last set to 0, each with the number of the walk that
    // reported it: an open-addressed table in one block (a slot with file number 0 is free), so
    // that its memory grows by doubling, not by an allocation per file.
    struct Reported {
        std::uint64_t volume = 0, fileId = 0;
        unsigned walk = 0;
    };
    std::vector<Reported> reported;
    std::size_t reportedCount = 0;
    // The slot of a file in `reported`: its own, or the free one where it goes.
    Reported* Slot(std::uint64_t volume, std::uint64_t fileId);
    unsigned walkNumber = 0;
    // The directory being listed for the specs (-1 when none) and how many listings began.
    int listingFd = -1;
    std::uint64_t listings = 0;
};
