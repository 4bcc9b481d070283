#include "walk/FileFind.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "walk/ClassifyPath.h"
#include "common/ErrorReport.h"
#include "platform/FullPath.h"

namespace {

// Closes the enumeration however the walk leaves it, also when the callback throws.
class Enumeration {
public:
    Enumeration() = default;
    Enumeration(const Enumeration&) = delete;
    Enumeration& operator=(const Enumeration&) = delete;
    ~Enumeration() { FindClose(handle); }
    FindHandle handle = nullptr;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The message names a module and a line as part of its fixed wording, which users and their
// support know it by; they are no place in this source.
void ReportNoCurrentDirectory()
{
    ReportSysError("Module %s (line %d): could not ascertain the current directory", "lib/Src/Filefind", 197);
}

}  // namespace

TFileFind::TFileFind(FindCallback callback, void* context, unsigned options, const char* startPath,
                     const char* fileSpecs, std::intptr_t extra)
    : options(options & ~SingleFile), extra(extra), callback(callback), callbackContext(context)
{
    SetStartPath(startPath);
    SetFileSpecs(fileSpecs, false);
}

const char* TFileFind::SetStartPath(const char* path)
{
    // Kept apart: `path` may point into startPath itself, and the message names it as given.
    std::string given = path ? path : "";
    if (!given.empty()) {
        if (!FullPathName(given, startPath)) {
            startPath.clear();
            ReportNoCurrentDirectory();
            return nullptr;
        }
    } else if (startPath.empty()) {
        if (!CurrentDirectory(startPath)) {
            startPath.clear();
            ReportNoCurrentDirectory();
            return nullptr;
        }
        given = startPath;
    } else {
        given = startPath;
    }

    bool accepted = true;
    switch (ClassifyPath(startPath.c_str())) {
    case 1:
        options &= ~SingleFile;
        if (startPath.back() != '/')
            startPath += '/';
        namePos = startPath.size();
        break;
    case 2:
        options |= SingleFile;
        namePos = 0;
        break;
    case 3: {
        // The last part holds the wildcards and becomes the list of file specs; the rest must be a
        // directory that exists.
        std::size_t separator = startPath.rfind('/');
        std::string part = startPath.substr(separator + 1);
        startPath.resize(separator + 1);
        accepted = ClassifyPath(startPath.c_str()) == 1;
        if (accepted) {
            options &= ~SingleFile;
            SetFileSpecs(part.c_str(), false);
            namePos = startPath.size();
        }
        break;
    }
    default:
        accepted = false;
    }
    if (!accepted) {
        startPath.clear();
        namePos = 0;
        dirLength = 0;
        // Composed without a bound, so that a long path is shown whole.
        ErrorBox(("The file-finder object could not find the path \"" + given + "\"").c_str());
        return nullptr;
    }
    dirLength = static_cast<int>(namePos);
    return startPath.c_str();
}

char** TFileFind::SetFileSpecs(const char* specList, bool clearIfEmpty)
{
    if (!specList || !*specList) {
        if (clearIfEmpty) {
            specs.clear();
            specText.clear();
        }
        return nullptr;
    }
    specs.clear();
    specText.assign(specList);
    if (specText.back() == ';')
        specText.pop_back();

    // Each spec starts after its leading white space and runs to the next ';', which is
    // overwritten by the terminator; white space at its end stays part of it.
    char* p = specText.data();
    char* end = p + specText.size();
    while (p < end) {
        while (p < end && IsBlank(*p))
            ++p;
        char* stop = std::find(p, end, ';');
        if (stop > p) {
            *stop = '\0';
            specs.push_back(p);
        }
        p = stop + 1;
    }
    if (specs.empty())
        return nullptr;
    specs.push_back(nullptr);
    return specs.data();
}

int TFileFind::Find(const char* path, const char* specList, FindCallback newCallback, void* context,
                    unsigned newOptions, std::intptr_t newExtra)
{
    if (newOptions != KeepOptions)
        options = (newOptions & ~SingleFile) | (options & SingleFile);
    if (newExtra != 0)
        extra = newExtra;
    if (specList)
        SetFileSpecs(specList, false);

    // The path goes before the check for specs: a wildcard path brings its own spec, a file
    // needs none.
    if (path && startPath != path && !SetStartPath(path))
        return -1;
    if (startPath.empty())
        return -1;  // the last start path was refused, and the user has been told
    if (specs.empty()) {
        if (!(options & (DirsOnly | SingleFile | AlsoDirs)))
            return -1;
        SetFileSpecs("*", false);
    }

    aborted = false;
    // A count set back to 0 by the owner starts a new counting period; nothing has been reported
    // in it yet.
    if (count == 0) {
        reported.clear();
        reportedCount = 0;
    }
    ++walkNumber;
    if (newCallback) {
        callback = newCallback;
        callbackContext = context;
    }
    if (!callback) {
        ReportError("No processing function pointer passed to TFileFind object");
        return -1;
    }

    std::size_t startLength = namePos;
    const bool recurse = (options & Recurse) && !(options & SingleFile);
    SubdirectoryList subdirectories;
    Walk walk = WalkDirectory(recurse ? &subdirectories : nullptr);
    if (walk == Walk::Done && recurse)
        walk = WalkSubdirectories(subdirectories);

    // Leave the start path as it was set, so that the next Find walks the same tree.
    if (!(options & SingleFile)) {
        startPath.resize(startLength);
        namePos = startLength;
        dirLength = static_cast<int>(startLength);
    }
    if (walk == Walk::Stopped && (options & ShowAbort))
        ReportError("User aborted search!");
    return count;
}

// Reports the entries of the current directory that match the specs; the first spec's listing
// also collects the sub-directories into `subdirectories`, when given.
TFileFind::Walk TFileFind::WalkDirectory(SubdirectoryList* subdirectories)
{
    std::unordered_set<std::string> namesSeen;
    workPath.assign(startPath);
    for (std::size_t i = 0; i + 1 < specs.size(); ++i) {
        if (aborted)
            return Walk::Stopped;
        if (!(options & SingleFile)) {
            startPath.resize(namePos);
            startPath += specs[i];
        }
        Walk walk = EnumerateSpec(uniqueNames ? &namesSeen : nullptr, i == 0 ? subdirectories : nullptr);
        if (walk != Walk::Done || (options & SingleFile))
            return walk;
    }
    return Walk::Done;
}

TFileFind::Walk TFileFind::EnumerateSpec(std::unordered_set<std::string>* namesSeen, SubdirectoryList* subdirectories)
{
    Enumeration found;
    const FindDetail detail = listingSuffices && !(options & SkipReadOnly) ? FindDetail::Listing : FindDetail::Status;
    found.handle = FindFirstFileExA(startPath, &findData, false, subdirectories, detail);
    if (!found.handle) {
        if (errno != 0 && !(options & SingleFile)) {
            ReportUnreadable(errno);
            return Walk::Unreadable;
        }
        if (options & ReportNoMatch) {
            workPath.assign("******** No files matching ");
            workPath += startPath;
            HandMessage();
            workPath.assign(startPath);
        }
        return Walk::Done;
    }
    ++listings;
    // A spec that reaches into a sub-directory lists another directory than the one named.
    const bool listsNamedDirectory = startPath.find('/', namePos) == std::string::npos;
    listingFd = listsNamedDirectory ? FindDirectory(found.handle) : -1;
    do {
        std::uint32_t attributes = findData.dwFileAttributes;
        if (IsCandidate(attributes) && !ReportedByEarlierWalk() &&
            (!namesSeen || namesSeen->insert(findData.cFileName).second))
            ReportEntry(attributes);
        if (aborted) {
            listingFd = -1;
            return Walk::Stopped;
        }
    } while (FindNextFileA(found.handle, &findData));
    listingFd = -1;
    if (errno != 0 && !(options & SingleFile)) {
        ReportUnreadable(errno);
        return Walk::Unreadable;
    }
    return Walk::Done;
}

bool TFileFind::IsCandidate(std::uint32_t attributes) const
{
    bool candidate;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        candidate = (options & (DirsOnly | AlsoDirs)) && findData.cFileName[0] != '.';
    else
        candidate = !(options & DirsOnly);
    if ((options & SkipReadOnly) && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    if (!(options & IncludeHidden) && (attributes & FILE_ATTRIBUTE_HIDDEN))
        return false;
    return candidate;
}

bool TFileFind::ReportedByEarlierWalk()
{
    if ((findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || findData.fileId == 0)
        return false;
    if (!laterWalksFollow) {
        if (reportedCount == 0)
            return false;
        const Reported* slot = Slot(findData.volume, findData.fileId);
        return slot->fileId != 0 && slot->walk != walkNumber;
    }
    if (2 * (reportedCount + 1) > reported.size()) {
        std::vector<Reported> old(std::max<std::size_t>(64, 2 * reported.size()));
        old.swap(reported);
        reportedCount = 0;
        for (const Reported& slot : old)
            if (slot.fileId != 0)
                *Slot(slot.volume, slot.fileId) = slot, ++reportedCount;
    }
    Reported* slot = Slot(findData.volume, findData.fileId);
    if (slot->fileId != 0)
        return slot->walk != walkNumber;
    *slot = {findData.volume, findData.fileId, walkNumber};
    ++reportedCount;
    return false;
}

TFileFind::Reported* TFileFind::Slot(std::uint64_t volume, std::uint64_t fileId)
{
    // The table's size is a power of two: the top bits of the product spread neighbouring file
    // numbers (as a folder's files have) over the whole table.
    const std::size_t mask = reported.size() - 1;
    const int shift = 64 - std::countr_zero(reported.size());
    std::size_t at = static_cast<std::size_t>(((fileId ^ (volume << 32)) * 0x9E3779B97F4A7C15ull) >> shift) & mask;
    while (reported[at].fileId != 0 && (reported[at].fileId != fileId || reported[at].volume != volume))
        at = (at + 1) & mask;
    return &reported[at];
}

void TFileFind::ReportEntry(std::uint32_t attributes)
{
    ++count;
    if (options & SingleFile) {
        workPath.assign(startPath);
    } else {
        workPath.resize(static_cast<std::size_t>(dirLength));
        workPath += findData.cFileName;
    }
    TFindResult result{workPath.c_str(), attributes, true};
    if (!(options & SingleFile) && listingFd >= 0) {
        result.directoryFd = listingFd;
        result.nameOffset = static_cast<std::size_t>(dirLength);
        result.listing = listings;
    }
    callback(callbackContext, &result, extra);
}

void TFileFind::HandMessage()
{
    TFindResult result{workPath.c_str(), 0, false};
    callback(callbackContext, &result, extra);
}

// A directory that cannot be listed (no permission, gone since its parent was listed, a path
// too long for the system) is reported to the callback like any other message; the walk goes on
// with the next directory.
void TFileFind::ReportUnreadable(int error)
{
    ++unreadable;
    workPath.assign("******** Could not read the directory ");
    workPath.append(startPath, 0, static_cast<std::size_t>(dirLength));
    workPath += "  ***Problem: ";
    workPath += std::strerror(error);
    HandMessage();
    workPath.assign(startPath);
}

TFileFind::Walk TFileFind::WalkSubdirectories(SubdirectoryList& listed)
{
    std::size_t directoryLength = namePos;
    // The names are taken first and the listing closed before descending: one directory is open
    // at a time however deep the tree, and memory grows with the directories of one path,
    // never with the number of files. The listing of the specs usually collected them already.
    std::vector<std::string> subdirectories;
    if (listed.complete) {
        subdirectories = std::move(listed.names);
        std::erase_if(subdirectories, [](const std::string& name) { return name[0] == '.'; });
    } else {
        startPath.resize(directoryLength);
        startPath += '*';
        Enumeration listing;
        listing.handle = FindFirstFileExA(startPath, &findData, true);
        if (listing.handle) {
            do {
                std::uint32_t attributes = findData.dwFileAttributes;
                if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                    findData.cFileName[0] != '.')
                    subdirectories.push_back(findData.cFileName);
            } while (FindNextFileA(listing.handle, &findData));
        }
        if (errno != 0) {
            int error = errno;
            startPath.resize(directoryLength);
            ReportUnreadable(error);
        }
    }

    Walk walk = Walk::Done;
    for (const std::string& name : subdirectories) {
        if (aborted) {
            walk = Walk::Stopped;
            break;
        }
        startPath.resize(directoryLength);
        startPath += name;
        startPath += '/';
        namePos = startPath.size();
        dirLength = static_cast<int>(namePos);
        SubdirectoryList below;
        walk = WalkDirectory(&below);
        if (walk == Walk::Done)
            walk = WalkSubdirectories(below);
        if (walk == Walk::Stopped)
            break;
        walk = Walk::Done;
    }
    startPath.resize(directoryLength);
    namePos = directoryLength;
    dirLength = static_cast<int>(directoryLength);
    return walk;
}
