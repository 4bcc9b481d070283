#pragma once
// One registry file in memory: its parsed content, re-read when the file changes on disk
// (size, modification time or identity), with this process's unsaved changes on top.
//
// Saving takes an advisory lock (a ".lock" file beside the file), re-reads the file, applies
// only this process's own changes and replaces the file atomically, so that two programs that
// change different values at the same time both keep their changes. A damaged file is reported
// once, kept under a new name beside it ("user.reg.damaged", ".damaged.2", ...), and the store
// goes on empty; it is never overwritten silently.

#include <ctime>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/registry/RegistryTree.h"

struct RegChange {
    enum Kind { CreateKey, SetValue, DeleteValue, DeleteKey };
    Kind kind;
    int root;
    RegPath path;
    RegValue value;  // SetValue: the whole value; DeleteValue: its name
};

class RegistryFile {
public:
    // An empty path stands for no file: an empty store. A store that is not writable refuses
    // every change.
    RegistryFile(std::string path, bool writable);

    const std::string& Path() const { return path; }

    // A read-only file whose keys and values fill in what this file (and the layers added
    // before) lack: the defaults under an administrator's system-wide file.
    void AddLowerLayer(const std::string& layerPath);
    bool Writable() const { return writable; }

    // The store as this process sees it, refreshed from the disk when the file changed
    // (a look at its size, times and identity: the file is read only when they changed).
    RegHive& View();
    // The same without looking at the disk, for the calls made on a key already open.
    RegHive& Current() { return view; }

    // Applies a change to the current view and keeps it until it is saved.
    void Change(RegChange change);
    bool HasUnsaved() const { return !unsaved.empty(); }

    // Saves the unsaved changes. Returns 0 or a Windows error code; on failure the changes
    // stay unsaved (and visible to this process) and the file on disk is as it was.
    long Save();

    // Reports go to standard error instead of a message box (used while the process ends).
    static void ReportToStandardError(bool on);

private:
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        mode_t mode = 0;
        bool operator==(const Identity& other) const;
    };

    static Identity IdentityOf(const struct stat& info);
    // Brings the view up to date with the disk; `locked` when the caller holds the lock.
    void Refresh(bool locked);
    // False when the file changed again while it was being looked at.
    bool Reload(bool locked);
    bool HandleDamage(const Identity& seen, const std::string& why, bool locked);
    void Rebuild(RegHive base);

    std::string path;
    bool writable;
    Identity onDisk;     // the file the view was built from
    Identity blocked;    // a file that must not be replaced (damaged, not set aside)
    long blockedCode = 0;
    RegHive view;
    std::vector<RegChange> unsaved;
    std::vector<std::unique_ptr<RegistryFile>> lowerLayers;
    bool layersChanged = false;  // a lower layer changed: the view is built anew
};
