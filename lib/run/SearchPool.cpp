#include "run/SearchPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/MessagePresenter.h"
#include "run/SearchRun.h"

namespace {

// Entries a worker gathers before it hands them over.
constexpr std::size_t kChunkBytes = 64 * 1024;
// Entries up to this many bytes are handed over as a copy, larger chunks as they are.
constexpr std::size_t kCopiedChunkBytes = 16 * 1024;
// Entries held for files after the one being listed, per worker, before the workers wait.
constexpr std::size_t kHeldBytesPerWorker = 1024 * 1024;
// Files handed over ahead of the one being listed, per worker (a file waiting costs its name).
constexpr std::size_t kFilesAheadPerWorker = 1024;
// How often the run's thread looks up from waiting: the window's events, the watch on the workers.
constexpr auto kWaitSlice = std::chrono::milliseconds(20);
// Files searched to their end that wake the waiting run's thread together. Waking it for each
// small file would cost more than searching it; the list's order and bounds stay the same.
constexpr std::size_t kFilesListedTogether = 256;
// Likewise an idle worker is woken once this many files wait; fewer it finds by itself when it
// looks up from waiting, after at most `kIdleLook`.
constexpr std::size_t kFilesTakenTogether = 8;
constexpr auto kIdleLook = std::chrono::milliseconds(2);

// The lock of a worker's entries: taken by the worker for each entry, by anyone else only to
// take over from a worker left to itself, so it is hardly ever contended and costs a single
// atomic exchange where a mutex costs two calls with theirs.
class ChunkLock {
public:
    void lock()
    {
        while (held.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() { held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held{false};
};

std::int64_t NowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// A run of entries of one file: their bytes back to back, and where each lies.
struct Chunk {
    struct Piece {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        bool hasData = false;
        int message = -1;  // a message box to show here instead of an entry: its index in `messages`
        TSFListData data;
    };
    std::string bytes;
    std::vector<Piece> pieces;
    std::vector<MessageRequest> messages;
    std::int32_t matches = 0;  // matches of the lines in this chunk

    bool Empty() const { return pieces.empty() && matches == 0; }
    // Empties the chunk and keeps its room, so that it can take the next entries.
    void Clear()
    {
        bytes.clear();
        pieces.clear();
        messages.clear();
        matches = 0;
    }
};

namespace {

void AddErrorEntry(Chunk& chunk, const std::string& text)
{
    Chunk::Piece piece;
    piece.offset = static_cast<std::uint32_t>(chunk.bytes.size());
    piece.length = static_cast<std::uint32_t>(text.size() + 1);
    chunk.bytes += static_cast<char>(ekError);
    chunk.bytes += text;
    chunk.pieces.push_back(piece);
}

}  // namespace

// One result of the walk, from the moment it is handed over until it is listed.
struct TSearchPool::Job {
    std::string path;
    std::shared_ptr<const SharedDirectory> directory;  // where the worker opens the file, when set
    std::size_t nameOffset = 0;                         // where its name begins in `path`
    bool isFile = true;
    bool started = false;
    bool done = false;
    std::vector<Chunk> chunks; // handed over, not yet listed
    std::size_t heldBytes = 0;
    std::int32_t matches = 0;  // of every chunk handed over
    std::int32_t unreadable = 0;
    bool cutShort = false;     // a stop came while the file was searched
    int listIndex = -1;        // the file's index in the run seek's file list, once it has one
};

// What the run's thread and the workers share, under one lock.
struct TSearchPool::Shared {
    std::mutex lock;
    std::condition_variable work;    // workers: a file to search, or the end
    std::condition_variable ready;   // the run's thread: entries of the file being listed
    std::condition_variable room;    // workers: room for entries held ahead
    std::deque<std::shared_ptr<Job>> queue;   // handed over, not taken by a worker
    std::deque<std::shared_ptr<Job>> ahead;   // handed over, not yet listed; the first is listed now
    std::vector<std::shared_ptr<Worker>> workers;
    std::size_t heldBytes = 0;       // of every job but the first in `ahead`
    std::size_t heldBudget = 0;
    bool closing = false;            // no more files come
    bool stopping = false;
    bool listerWaits = false;        // the run's thread waits on `ready`
    std::vector<Chunk> spare;        // listed chunks, emptied, that keep their room for a worker
    int idleWorkers = 0;             // workers waiting on `work`
    std::size_t donePrefix = 0;      // files at the front of `ahead` known to be done

    bool IsHead(const Job* job) const { return !ahead.empty() && ahead.front().get() == job; }

    // Whether the waiting run's thread has enough to list: a chunk's worth of entries of the file
    // being listed (a long file's entries are listed as they come, not held back; fewer wait
    // for the next look, a short while), a batch of files done (one, when workers wait for
    // room), or every file handed over done; or a stop.
    bool ListerHasWork()
    {
        if (stopping)
            return true;
        // Files once done stay done: the count of those at the front only grows until the front
        // is listed, so each file is looked at here about once.
        while (donePrefix < ahead.size() && ahead[donePrefix]->done)
            ++donePrefix;
        const std::size_t enough = heldBytes > heldBudget ? 1 : kFilesListedTogether;
        if (donePrefix >= enough || donePrefix == ahead.size())
            return true;
        return donePrefix == 0 && ahead.front()->heldBytes >= kChunkBytes;
    }
    // Takes the first file off `ahead`.
    void PopHead()
    {
        ahead.pop_front();
        if (donePrefix > 0)
            --donePrefix;
    }
    // Empties `ahead`.
    void ClearAhead()
    {
        ahead.clear();
        donePrefix = 0;
    }
    // Wakes the run's thread when it waits and has enough to list; the caller holds `lock`.
    void WakeLister()
    {
        if (listerWaits && ListerHasWork())
            ready.notify_one();
    }
};

// One worker: its thread, seek and run; also the sink and host of that run.
struct TSearchPool::Worker : TOutputSink, TSearchHost {
    class Seek : public TSFTextSeek {
    public:
        Seek(TSearchRun& run, Worker& worker) : TSFTextSeek(run), worker(worker) {}
        bool ReportLine(const TSeekReport& report) override
        {
            // The matches are counted with the line's first entry, under the same lock.
            worker.uncountedMatches = report.matchCount;
            if (!TSFTextSeek::ReportLine(report) || !worker.CountMatches()) {
                stopRequested = true;
                return false;
            }
            return true;
        }

    private:
        Worker& worker;
    };

    Worker(std::shared_ptr<Shared> shared, bool followsProgress, bool showsHighlights)
        : shared(std::move(shared)), followsProgress(followsProgress), showsHighlights(showsHighlights),
          run(*this, *this), seek(run, *this)
    {
    }

    // The sink of the worker's run.
    void ClearEntries() override {}
    void AddEntry(std::string_view text, const TSFListData* data) override
    {
        bool full = false;
        {
            std::lock_guard guard(chunkLock);
            if (left) {
                seek.stopRequested = true;
                return;
            }
            Chunk::Piece piece;
            piece.offset = static_cast<std::uint32_t>(chunk.bytes.size());
            piece.length = static_cast<std::uint32_t>(text.size());
            if (data) {
                piece.hasData = true;
                piece.data = *data;
            }
            chunk.bytes.append(text);
            chunk.pieces.push_back(piece);
            chunk.matches += uncountedMatches;
            uncountedMatches = 0;
            full = chunk.bytes.size() >= kChunkBytes;
        }
        if (full)
            HandOver(false);
    }
    // Entries are handed over at the run's dispatch points (below) and at the end of each file.
    void PublishEntries() override {}
    bool Empty() const override { return true; }
    bool KeepsFileReferences() const override { return false; }
    // The entries are made as the run's own sink wants them.
    bool ShowsHighlights() const override { return showsHighlights; }

    // The host of the worker's run: it shows nothing and lets the worker stop.
    bool FollowsProgress() const override { return followsProgress; }
    void DispatchPending(DispatchPoint point) override
    {
        // After a file the worker hands over everything at once, and takes the next file.
        if (point != DispatchPoint::AfterFile)
            HandOver(false);
    }

    // A message the worker's run wants shown: it is shown by the run's thread in its place.
    int Present(const MessageRequest& request)
    {
        std::lock_guard guard(chunkLock);
        if (!left) {
            Chunk::Piece piece;
            piece.offset = static_cast<std::uint32_t>(chunk.bytes.size());
            piece.message = static_cast<int>(chunk.messages.size());
            chunk.messages.push_back(request);
            chunk.pieces.push_back(piece);
        }
        return DefaultAnswer(request.style);
    }

    // Counts the matches of a line the worker's run has listed, unless its first entry did;
    // false once the pool has left the worker.
    bool CountMatches()
    {
        if (uncountedMatches == 0)
            return !seek.stopRequested;
        std::lock_guard guard(chunkLock);
        if (left)
            return false;
        chunk.matches += uncountedMatches;
        uncountedMatches = 0;
        return true;
    }

    // Hands the chunk to the job; with `last` the job is done. A worker whose file is not the
    // one being listed waits while the entries held ahead are over the budget.
    void HandOver(bool last)
    {
        std::unique_lock lock(shared->lock);
        if (shared->stopping)
            seek.stopRequested = true;
        Chunk handed;
        {
            std::lock_guard guard(chunkLock);
            if (left || !job || (!last && chunk.Empty()))
                return;
            if (chunk.bytes.size() <= kCopiedChunkBytes) {
                // A few entries (most files have no more) go over as a copy of their size: the
                // chunk keeps the room it grew to for the next file's.
                handed = chunk;
                chunk.Clear();
            } else {
                handed = std::move(chunk);
                chunk = Chunk();
                if (!shared->spare.empty()) {
                    chunk = std::move(shared->spare.back());
                    shared->spare.pop_back();
                }
            }
        }
        Deliver(*job, std::move(handed));
        if (last) {
            job->done = true;
            job->unreadable = run.unreadable;
            job->cutShort = shared->stopping;
            job.reset();
        } else if (shared->stopping) {
            seek.stopRequested = true;
        } else {
            shared->room.wait(lock, [&] {
                return shared->stopping || left || shared->IsHead(job.get()) || shared->heldBytes <= shared->heldBudget;
            });
        }
        shared->WakeLister();
    }

    // Adds a chunk to a job; the caller holds the shared lock.
    void Deliver(Job& target, Chunk&& handed)
    {
        target.matches += handed.matches;
        if (handed.Empty())
            return;
        if (!shared->IsHead(&target))
            shared->heldBytes += handed.bytes.size();
        target.heldBytes += handed.bytes.size();
        target.chunks.push_back(std::move(handed));
    }

    // The thread: takes files until the pool closes or leaves it.
    static void Work(std::shared_ptr<Worker> self)
    {
        SetThreadMessagePresenter([worker = self.get()](const MessageRequest& request) { return worker->Present(request); });
        Shared& shared = *self->shared;
        std::shared_ptr<const SharedDirectory> directory;
        std::size_t nameOffset = 0;
        for (;;) {
            {
                std::unique_lock lock(shared.lock);
                while (!self->left && !shared.closing && shared.queue.empty()) {
                    ++shared.idleWorkers;
                    shared.work.wait_for(lock, kIdleLook);
                    --shared.idleWorkers;
                }
                if (self->left || shared.queue.empty())
                    break;
                self->job = shared.queue.front();
                shared.queue.pop_front();
                self->job->started = true;
                self->path = self->job->path;
                directory = std::move(self->job->directory);
                nameOffset = self->job->nameOffset;
            }
            self->run.unreadable = 0;
            self->run.maxLineNo = 0;
            self->seek.stopRequested = false;
            if (directory)
                self->run.SearchFoundFile(self->path.c_str(), directory->Fd(), self->path.c_str() + nameOffset);
            else
                self->run.SearchFoundFile(self->path.c_str());
            directory.reset();
            self->HandOver(true);
        }
        SetThreadMessagePresenter(nullptr);
    }

    std::shared_ptr<Shared> shared;
    bool followsProgress;
    bool showsHighlights;
    TSearchRun run;
    Seek seek;
    std::thread thread;
    std::shared_ptr<Job> job;  // the file being searched (also read by the run's thread under the shared lock)
    std::string path;
    ChunkLock chunkLock;       // guards `chunk` and `left`, which the run's thread takes over from a stuck worker
    Chunk chunk;
    bool left = false;         // the pool no longer waits for this worker
    std::int32_t uncountedMatches = 0;  // of the line being listed, until an entry takes them
};

TSearchPool::TSearchPool(TSearchRun& searchRun, TGrepTextSeek& runSeek, const Limits& given)
    : run(searchRun), seek(runSeek), limits(given), shared(std::make_shared<Shared>())
{
    limits.workers = std::max(1, limits.workers);
    shared->heldBudget = kHeldBytesPerWorker * static_cast<std::size_t>(limits.workers);
    for (int i = 0; i < limits.workers; ++i)
        StartWorker();
}

TSearchPool::~TSearchPool()
{
    if (!woundDown) {
        Stop();
        WindDown();
    }
}

void TSearchPool::StartWorker()
{
    auto worker = std::make_shared<Worker>(shared, run.host.FollowsProgress(), run.sink.ShowsHighlights());
    // The worker's seek searches as the run's own: the same options and search string, compiled
    // here, on the run's thread, where messages can be shown.
    worker->run.PrepareFileSearches(run.runOptions, run.ExaminesFormats(), worker->seek);
    worker->seek.options = seek.options;
    worker->seek.slowProgressInterval = seek.slowProgressInterval;
    worker->seek.watchLibraryCalls = true;
    worker->seek.SetSearchString(seek.GetSearchString());
    {
        std::lock_guard lock(shared->lock);
        shared->workers.push_back(worker);
    }
    worker->thread = std::thread(Worker::Work, worker);
}

void TSearchPool::Submit(const char* path, bool found, std::shared_ptr<const SharedDirectory> directory,
                         std::size_t nameOffset)
{
    auto job = std::make_shared<Job>();
    job->path = path;
    job->isFile = found;
    job->directory = std::move(directory);
    job->nameOffset = nameOffset;
    std::unique_lock lock(shared->lock);
    const std::size_t mostAhead = kFilesAheadPerWorker * static_cast<std::size_t>(limits.workers);
    while (shared->ahead.size() >= mostAhead && !shared->stopping) {
        lock.unlock();
        Drain(true);
        lock.lock();
    }
    if (shared->stopping)
        return;
    if (!found) {
        // A message of the walk is listed in its place; no worker is needed.
        Chunk message;
        AddErrorEntry(message, path);
        job->done = true;
        job->heldBytes = message.bytes.size();
        shared->heldBytes += shared->ahead.empty() ? 0 : job->heldBytes;
        job->chunks.push_back(std::move(message));
        shared->ahead.push_back(job);
    } else {
        shared->ahead.push_back(job);
        shared->queue.push_back(job);
        if (shared->idleWorkers > 0 && shared->queue.size() >= kFilesTakenTogether)
            shared->work.notify_one();
    }
    lock.unlock();
    Drain(false);
}

void TSearchPool::Finish()
{
    {
        std::lock_guard lock(shared->lock);
        shared->closing = true;
        shared->work.notify_all();
    }
    while (!stopped) {
        {
            std::lock_guard lock(shared->lock);
            if (shared->ahead.empty())
                break;
        }
        Drain(true);
    }
    WindDown();
}

void TSearchPool::Stop()
{
    stopped = true;
    std::lock_guard lock(shared->lock);
    shared->stopping = true;
    shared->queue.clear();
    for (auto& worker : shared->workers)
        worker->seek.stopRequested = true;
    shared->work.notify_all();
    shared->room.notify_all();
}

bool TSearchPool::Stopped() const
{
    return stopped;
}

int TSearchPool::FilesListed() const
{
    return listed;
}

int TSearchPool::WorkersLeft() const
{
    return left;
}

// Lists what is ready of the files in order; with `wait`, waits a short while for more first.
void TSearchPool::Drain(bool wait)
{
    std::unique_lock lock(shared->lock);
    bool waited = false;
    while (!stopped && !shared->ahead.empty()) {
        Job& head = *shared->ahead.front();
        if (head.chunks.empty() && !head.done) {
            if (!wait || waited)
                return;
            shared->listerWaits = true;
            shared->ready.wait_for(lock, kWaitSlice, [&] { return shared->ListerHasWork(); });
            shared->listerWaits = false;
            waited = true;
            lock.unlock();
            WatchWorkers();
            ShowProgress();
            run.Dispatch(TSearchHost::DispatchPoint::Progress);
            lock.lock();
            continue;
        }
        ListHead(lock);
    }
}

// Lists the chunks of the first file handed over; when it is done, moves on to the next. Called
// and returns with the lock held; lists without it.
void TSearchPool::ListHead(std::unique_lock<std::mutex>& lock)
{
    std::shared_ptr<Job> head = shared->ahead.front();
    std::vector<Chunk> chunks = std::move(head->chunks);
    head->chunks.clear();
    head->heldBytes = 0;
    const bool done = head->done;
    if (done) {
        shared->PopHead();
        // The next file is listed from now on: what it holds no longer counts as ahead.
        if (!shared->ahead.empty())
            shared->heldBytes -= std::min(shared->heldBytes, shared->ahead.front()->heldBytes);
    }
    shared->room.notify_all();
    lock.unlock();

    for (Chunk& chunk : chunks) {
        for (const Chunk::Piece& piece : chunk.pieces) {
            if (piece.message >= 0) {
                PresentRequest(chunk.messages[static_cast<std::size_t>(piece.message)]);
                continue;
            }
            std::string_view text(chunk.bytes.data() + piece.offset, piece.length);
            if (!piece.hasData) {
                run.sink.AddEntry(text, nullptr);
                continue;
            }
            // The file is known to the run's seek by the index it gets with its first entry.
            TSFListData data = piece.data;
            if (head->listIndex < 0) {
                head->listIndex = seek.AddFileName(head->path.c_str());
                seek.fileIndex = head->listIndex;
            }
            data.fileIndex = head->listIndex;
            if (IsLineEntry(text[0]))
                run.maxLineNo = std::max(run.maxLineNo, data.lineNo);
            run.sink.AddEntry(text, &data);
        }
        seek.totalMatches += chunk.matches;
    }
    // Full chunks of ordinary size go back to the workers with their room; a few are enough.
    const std::size_t mostSpare = static_cast<std::size_t>(limits.workers) + 1;
    auto reusable = [](const Chunk& chunk) {
        return chunk.bytes.size() > kCopiedChunkBytes && chunk.bytes.capacity() <= 2 * kChunkBytes;
    };
    if (std::any_of(chunks.begin(), chunks.end(), reusable)) {
        std::lock_guard guard(shared->lock);
        for (Chunk& chunk : chunks)
            if (shared->spare.size() < mostSpare && reusable(chunk)) {
                chunk.Clear();
                shared->spare.push_back(std::move(chunk));
            }
    }
    if (done) {
        if (head->isFile)
            ++listed;
        if (head->matches > 0)
            ++seek.filesMatched;
        run.unreadable += head->unreadable;
        if (!run.sink.KeepsFileReferences())
            seek.fileList.clear();
        if (!head->isFile || !stopped) {
            ShowProgress();
            run.Dispatch(TSearchHost::DispatchPoint::AfterFile);
        }
    }
    lock.lock();
}

// Leaves to itself a worker that has been in one library call for longer than the limit.
void TSearchPool::WatchWorkers()
{
    if (limits.lineTimeLimit <= 0)
        return;
    const std::int64_t now = NowMilliseconds();
    std::vector<std::shared_ptr<Worker>> stuck;
    {
        std::lock_guard lock(shared->lock);
        for (auto& worker : shared->workers) {
            std::int64_t since = worker->seek.libraryCallStart.load(std::memory_order_relaxed);
            if (since != 0 && worker->job && now - since >= limits.lineTimeLimit)
                stuck.push_back(worker);
        }
    }
    for (auto& worker : stuck) {
        LeaveWorker(worker, true);
        StartWorker();
    }
}

// Takes over the file of a worker that does not come back: the entries it gathered are listed,
// then a line that says where its search ended; the thread is left to end by itself.
void TSearchPool::LeaveWorker(const std::shared_ptr<Worker>& worker, bool timedOut)
{
    std::lock_guard lock(shared->lock);
    Chunk rest;
    {
        std::lock_guard guard(worker->chunkLock);
        worker->left = true;
        rest = std::move(worker->chunk);
    }
    worker->seek.stopRequested = true;
    std::erase(shared->workers, worker);
    worker->thread.detach();
    ++left;
    shared->work.notify_all();
    shared->room.notify_all();
    std::shared_ptr<Job> job = std::move(worker->job);
    if (!job)
        return;
    if (timedOut) {
        AddErrorEntry(rest, LineTookTooLong(job->path, worker->seek.libraryCallLine.load(std::memory_order_relaxed)));
        // The file counts as one that could not be searched to its end.
        job->unreadable = 1;
    } else {
        job->cutShort = true;
    }
    worker->Deliver(*job, std::move(rest));
    job->done = true;
}

// After a stop: waits a short while for the workers, leaves those that do not come back, lists
// what the file being listed got; after the end of the walk: lets the workers go.
void TSearchPool::WindDown()
{
    woundDown = true;
    {
        std::lock_guard lock(shared->lock);
        shared->closing = true;
        shared->work.notify_all();
    }
    if (stopped) {
        const std::int64_t deadline = NowMilliseconds() + limits.stopGrace;
        std::unique_lock lock(shared->lock);
        auto busy = [&] {
            return std::any_of(shared->workers.begin(), shared->workers.end(), [](auto& w) { return w->job != nullptr; });
        };
        shared->listerWaits = true;
        while (busy() && NowMilliseconds() < deadline)
            shared->ready.wait_for(lock, kWaitSlice);
        shared->listerWaits = false;
        std::vector<std::shared_ptr<Worker>> stuck;
        for (auto& worker : shared->workers)
            if (worker->job)
                stuck.push_back(worker);
        lock.unlock();
        for (auto& worker : stuck)
            LeaveWorker(worker, false);
        // The file being listed keeps the entries it got; the files after it are not listed.
        lock.lock();
        if (!shared->ahead.empty()) {
            std::shared_ptr<Job> head = shared->ahead.front();
            shared->ClearAhead();
            shared->ahead.push_back(head);
            if (head->started || !head->isFile) {
                if (head->isFile && (head->cutShort || !head->done)) {
                    // Said after the entries it got: the file is not searched to its end.
                    Chunk note;
                    AddErrorEntry(note, "*** The search of \"" + head->path + "\" did not finish ***");
                    head->chunks.push_back(std::move(note));
                    head->done = true;
                }
                ListHead(lock);
            }
            shared->ClearAhead();
        }
    }
    std::vector<std::shared_ptr<Worker>> workers;
    {
        std::lock_guard lock(shared->lock);
        workers = std::move(shared->workers);
        shared->workers.clear();
    }
    for (auto& worker : workers)
        worker->thread.join();
}

void TSearchPool::ShowProgress()
{
    if (!run.host.ShowsProgress())
        return;
    std::string path;
    {
        std::lock_guard lock(shared->lock);
        if (!shared->ahead.empty())
            path = shared->ahead.front()->path;
    }
    run.ShowSearchProgress(0, path.c_str());
}
