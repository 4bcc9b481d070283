#include "search/RegexCallThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "search/RegexPattern.h"

namespace {

// How long the caller waits for its work before it asks whether to go on waiting.
constexpr std::chrono::milliseconds kWaitSlice{10};
// How long the caller looks for a call's end before it sleeps (most calls take a few
// microseconds, and a sleep and a wake cost far more), for a batch's (the lines of a small file
// take a few hundred), and how long the thread looks for the next call (which comes at once
// while a line is searched, later when a file is rewritten).
constexpr std::chrono::microseconds kCallerSpin{20};
constexpr std::chrono::microseconds kBatchSpin{500};
constexpr std::chrono::microseconds kThreadSpin{20};
// How long the thread searches the lines of a batch before it hands back those it finished, so
// that they are reported (and their questions asked) without waiting for the whole batch.
constexpr std::chrono::milliseconds kBatchSlice{25};

enum Phase : int { kIdle, kPending, kReturned };

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// What the caller and the thread share. The work's own fields are written by the caller before
// `phase` becomes kPending and read back after it became kReturned; the thread works on them in
// between, when nobody else touches them (the caller of a batch given up reads only the lines
// `linesDone` counts, which the thread no longer touches).
struct TRegexCallThread::Shared {
    std::atomic<int> phase{kIdle};
    std::atomic<bool> closing{false};  // the thread is to end
    std::mutex lock;
    std::condition_variable callGiven;  // the thread sleeps here for work, or for its end
    std::condition_variable returned;   // the caller sleeps here for the work to return
    bool givenUp = false;               // the caller left the work to itself (under `lock`)
    // When the call, or the line of the batch being searched, began (steady clock, milliseconds).
    std::atomic<std::int64_t> workBegan{0};

    re_pattern_buffer pattern{};
    re_registers registers{};
    bool withRegisters = false;
    bool characters = false;
    bool batchWork = false;  // the work is the batch, else one call

    std::string text;
    regoff_t start = 0;
    bool anchored = false;
    regoff_t result = -1;

    TLineBatch batch;
    LineMatchRules rules;
    std::size_t first = 0;
    bool stopAtMatch = false;
    std::atomic<std::size_t> linesDone{0};

    std::thread thread;
};

void TLineBatch::Clear()
{
    text.clear();
    lines.clear();
}

void TLineBatch::Add(std::string_view line)
{
    lines.push_back({text.size(), line.size()});
    text.append(line);
}

namespace {

// Looks at `done` for a short while; true when it came true.
template <typename Done>
bool SpinFor(std::chrono::microseconds time, Done done)
{
    const auto until = std::chrono::steady_clock::now() + time;
    for (int round = 0;; ++round) {
        if (done())
            return true;
        if (round % 16 == 15 && std::chrono::steady_clock::now() >= until)
            return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

// re_search over text[from, size), or re_match at `from`.
regoff_t LibraryCall(re_pattern_buffer& pattern, const char* text, std::size_t size, std::size_t from, bool anchored,
                     re_registers* groups)
{
    const auto length = static_cast<regoff_t>(size);
    const auto start = static_cast<regoff_t>(from);
    return anchored ? re_match(&pattern, text, length, start, groups)
                    : re_search(&pattern, text, length, start, length - start, groups);
}

regoff_t RunCall(TRegexCallThread::Shared& call)
{
    return LibraryCall(call.pattern, call.text.data(), call.text.size(), static_cast<std::size_t>(call.start),
                       call.anchored, call.withRegisters ? &call.registers : nullptr);
}

void RunBatch(TRegexCallThread::Shared& work)
{
    const std::int64_t began = NowMs();
    TLineBatch& batch = work.batch;
    for (std::size_t i = work.first; i < batch.Size(); ++i) {
        work.workBegan.store(NowMs(), std::memory_order_relaxed);
        const std::string_view line = batch.LineText(i);
        TLineBatch::Found& found = batch.found[i];
        found.groups.clear();
        auto call = [&](std::size_t from, bool anchored, re_registers* groups) {
            return LibraryCall(work.pattern, line.data(), line.size(), from, anchored, groups);
        };
        auto search = [&](std::size_t start, std::size_t& s, std::size_t& e) {
            return SearchThroughLibrary(call, work.registers, start, s, e);
        };
        auto keep = [&](std::size_t at) { KeepGroupsThroughLibrary(call, work.registers, at, found.groups); };
        found.failed = !FindLineMatches(work.rules, line.data(), line.size(), false, 0, 0, search,
                                        [](std::size_t) { return true; }, keep, found.ranges, found.matches);
        work.linesDone.store(i + 1, std::memory_order_release);
        if (found.failed || (work.stopAtMatch && found.matches > 0) ||
            NowMs() - began >= kBatchSlice.count())
            break;
    }
}

void Serve(std::shared_ptr<TRegexCallThread::Shared> shared)
{
    auto workOrEnd = [&] {
        return shared->phase.load(std::memory_order_acquire) == kPending ||
               shared->closing.load(std::memory_order_acquire);
    };
    for (;;) {
        if (!SpinFor(kThreadSpin, workOrEnd)) {
            std::unique_lock lock(shared->lock);
            shared->callGiven.wait(lock, workOrEnd);
        }
        if (shared->phase.load(std::memory_order_acquire) != kPending)
            return;
        regoff_t result = 0;
        {
            std::optional<RegexLocaleScope> characters;
            if (shared->characters)
                characters.emplace(true);
            if (shared->batchWork)
                RunBatch(*shared);
            else
                result = RunCall(*shared);
        }
        {
            std::lock_guard lock(shared->lock);
            shared->result = result;
            shared->phase.store(kReturned, std::memory_order_release);
            if (shared->givenUp) {
                // Nobody else holds the pattern and the registers any more.
                FreePattern(&shared->pattern, &shared->registers);
                return;
            }
        }
        shared->returned.notify_one();
    }
}

}  // namespace

TRegexCallThread::~TRegexCallThread()
{
    if (!shared || gaveUp)
        return;
    {
        std::lock_guard lock(shared->lock);
        shared->closing.store(true, std::memory_order_release);
    }
    shared->callGiven.notify_one();
    shared->thread.join();
}

void TRegexCallThread::Start()
{
    shared = std::make_shared<Shared>();
    shared->thread = std::thread(Serve, shared);
}

TLineBatch& TRegexCallThread::Lines()
{
    if (!shared)
        Start();
    return shared->batch;
}

bool TRegexCallThread::Call(re_pattern_buffer& pattern, re_registers* registers, const char* text,
                            std::size_t length, std::size_t start, bool anchored, bool characters,
                            const KeepWaiting& keepWaiting, regoff_t& result)
{
    if (!shared)
        Start();
    shared->batchWork = false;
    shared->text.assign(text, length);
    shared->start = static_cast<regoff_t>(start);
    shared->anchored = anchored;
    shared->characters = characters;
    if (!Hand(pattern, registers, kCallerSpin, keepWaiting))
        return false;
    result = shared->result;
    return true;
}

bool TRegexCallThread::MatchLines(re_pattern_buffer& pattern, re_registers& registers, bool characters,
                                  const LineMatchRules& rules, std::size_t first, bool stopAtMatch,
                                  const KeepWaiting& keepWaiting, std::size_t& done)
{
    if (!shared)
        Start();
    shared->batch.found.resize(shared->batch.Size());
    shared->batchWork = true;
    shared->characters = characters;
    shared->rules = rules;
    shared->first = first;
    shared->stopAtMatch = stopAtMatch;
    shared->linesDone.store(first, std::memory_order_relaxed);
    const bool returned = Hand(pattern, &registers, kBatchSpin, keepWaiting);
    done = shared->linesDone.load(std::memory_order_acquire);
    return returned;
}

// Hands the work prepared in `shared` to the thread, with the pattern and the registers, and
// waits for it (looking for its end for `spin` first).
bool TRegexCallThread::Hand(re_pattern_buffer& pattern, re_registers* registers, std::chrono::microseconds spin,
                            const KeepWaiting& keepWaiting)
{
    shared->pattern = pattern;
    shared->withRegisters = registers != nullptr;
    shared->registers = registers ? *registers : re_registers{};
    shared->workBegan.store(NowMs(), std::memory_order_relaxed);
    {
        std::lock_guard lock(shared->lock);
        shared->phase.store(kPending, std::memory_order_release);
    }
    shared->callGiven.notify_one();

    auto workReturned = [&] { return shared->phase.load(std::memory_order_acquire) == kReturned; };
    if (!SpinFor(spin, workReturned)) {
        std::unique_lock lock(shared->lock);
        while (!shared->returned.wait_for(lock, kWaitSlice, workReturned)) {
            lock.unlock();
            const bool goOn = keepWaiting(NowMs() - shared->workBegan.load(std::memory_order_relaxed));
            lock.lock();
            if (!goOn && !workReturned()) {
                // The work keeps the pattern and the registers; its thread frees them when it returns.
                shared->givenUp = true;
                shared->thread.detach();
                gaveUp = true;
                pattern = re_pattern_buffer{};
                if (registers)
                    *registers = re_registers{};
                return false;
            }
        }
    }
    shared->phase.store(kIdle, std::memory_order_relaxed);
    pattern = shared->pattern;
    if (registers)
        *registers = shared->registers;
    return true;
}
