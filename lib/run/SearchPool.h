#pragma once
// Searches the files of a run on worker threads while the run's own thread walks and lists.
//
// The walk stays on the run's thread and hands every file (and every message of the finder) to
// the pool in the walk's order. Each worker owns a seek and a run of its own, searches one file
// at a time and keeps that file's entries in chunks. The run's thread lists the files strictly
// in the order they were handed over: the entries of the first unlisted file as they come, the
// others once it is done; so the list is exactly what a search on one thread lists. Memory stays
// bounded: a limited number of files are handed over ahead of the one being listed, and a
// worker whose file is not the one being listed waits once the entries held for later files
// pass a budget.
//
// A worker that does not come back from the regular-expression library is left to itself: its
// file's entries so far are listed, a line says why the rest is missing, and a new worker takes
// its place. The stuck thread only ever touches objects it shares with nobody but the pool's
// queue, which it keeps alive itself; when its call returns it drops its work and ends.

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/SharedDirectory.h"
#include "search/GrepTextSeek.h"

class TSearchRun;

class TSearchPool {
public:
    struct Limits {
        int workers = 1;
        // A worker whose library call has lasted this long (milliseconds) is left to itself and
        // its file listed as not searched past that line; 0: never.
        int lineTimeLimit = 0;
        // After a stop: how long a worker is waited for before it is left to itself.
        int stopGrace = 300;
    };

    // `seek` is the run's own seek, set up for this run; the workers search as it would.
    TSearchPool(TSearchRun& run, TGrepTextSeek& seek, const Limits& limits);
    ~TSearchPool();
    TSearchPool(const TSearchPool&) = delete;
    TSearchPool& operator=(const TSearchPool&) = delete;

    // Takes one result of the walk (a file, or a message when `found` is false) and lists what
    // is ready meanwhile; waits, listing, while too many files are ahead of the listed one.
    // A file's `directory`, when given, is where the worker opens it, by the name that begins at
    // `nameOffset` in `path`.
    void Submit(const char* path, bool found, std::shared_ptr<const SharedDirectory> directory = nullptr,
                std::size_t nameOffset = 0);
    // Lists everything handed over, or after a stop what the file being listed has so far.
    void Finish();
    // Asks the workers to stop; the run's thread winds down at its next step. May be called
    // from within the listing (a stop request dispatched there, a failed write).
    void Stop();

    bool Stopped() const;
    // Files listed (also the one a stop cut short).
    int FilesListed() const;
    // Workers left to themselves in a library call that did not return.
    int WorkersLeft() const;

    struct Shared;
    struct Worker;
    struct Job;

private:
    void Drain(bool wait);
    void ListHead(std::unique_lock<std::mutex>& lock);
    void WatchWorkers();
    void WindDown();
    void LeaveWorker(const std::shared_ptr<Worker>& worker, bool timedOut);
    void StartWorker();
    void ShowProgress();

    TSearchRun& run;
    TGrepTextSeek& seek;
    Limits limits;
    std::shared_ptr<Shared> shared;
    int listed = 0;
    int left = 0;
    bool stopped = false;
    bool woundDown = false;
};
