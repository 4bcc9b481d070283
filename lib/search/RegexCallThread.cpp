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

// How long the caller waits for a call before it asks whether to go on waiting.
constexpr std::chrono::milliseconds kWaitSlice{10};
// How long the caller looks for the call's end before it sleeps (most calls take a few
// microseconds, and a sleep and a wake cost far more), and how long the thread looks for the
// next call (which comes at once while a line is searched, later when a file is rewritten).
constexpr std::chrono::microseconds kCallerSpin{20};
constexpr std::chrono::microseconds kThreadSpin{20};

enum Phase : int { kIdle, kPending, kReturned };

}  // namespace

// What the caller and the thread share. The call's own fields are written by the caller before
// `phase` becomes kPending and read back after it became kReturned; the thread works on them in
// between, when nobody else touches them.
struct TRegexCallThread::Shared {
    std::atomic<int> phase{kIdle};
    std::atomic<bool> closing{false};  // the thread is to end
    std::mutex lock;
    std::condition_variable callGiven;  // the thread sleeps here for a call, or for its end
    std::condition_variable returned;   // the caller sleeps here for the call to return
    bool givenUp = false;               // the caller left the call to itself (under `lock`)

    re_pattern_buffer pattern{};
    re_registers registers{};
    bool withRegisters = false;
    std::string text;
    regoff_t start = 0;
    bool anchored = false;
    bool characters = false;
    regoff_t result = -1;

    std::thread thread;
};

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

regoff_t RunCall(TRegexCallThread::Shared& call)
{
    std::optional<RegexLocaleScope> characters;
    if (call.characters)
        characters.emplace(true);
    const auto size = static_cast<regoff_t>(call.text.size());
    re_registers* groups = call.withRegisters ? &call.registers : nullptr;
    return call.anchored ? re_match(&call.pattern, call.text.data(), size, call.start, groups)
                         : re_search(&call.pattern, call.text.data(), size, call.start, size - call.start, groups);
}

void Serve(std::shared_ptr<TRegexCallThread::Shared> shared)
{
    auto callOrEnd = [&] {
        return shared->phase.load(std::memory_order_acquire) == kPending ||
               shared->closing.load(std::memory_order_acquire);
    };
    for (;;) {
        if (!SpinFor(kThreadSpin, callOrEnd)) {
            std::unique_lock lock(shared->lock);
            shared->callGiven.wait(lock, callOrEnd);
        }
        if (shared->phase.load(std::memory_order_acquire) != kPending)
            return;
        const regoff_t result = RunCall(*shared);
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
    if (!shared)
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

bool TRegexCallThread::Call(re_pattern_buffer& pattern, re_registers* registers, const char* text,
                            std::size_t length, std::size_t start, bool anchored, bool characters,
                            const KeepWaiting& keepWaiting, regoff_t& result)
{
    if (!shared)
        Start();
    shared->pattern = pattern;
    shared->withRegisters = registers != nullptr;
    shared->registers = registers ? *registers : re_registers{};
    shared->text.assign(text, length);
    shared->start = static_cast<regoff_t>(start);
    shared->anchored = anchored;
    shared->characters = characters;
    {
        std::lock_guard lock(shared->lock);
        shared->phase.store(kPending, std::memory_order_release);
    }
    shared->callGiven.notify_one();

    auto callReturned = [&] { return shared->phase.load(std::memory_order_acquire) == kReturned; };
    if (!SpinFor(kCallerSpin, callReturned)) {
        const auto began = std::chrono::steady_clock::now();
        std::unique_lock lock(shared->lock);
        while (!shared->returned.wait_for(lock, kWaitSlice, callReturned)) {
            lock.unlock();
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
            const bool goOn = keepWaiting(waited.count());
            lock.lock();
            if (!goOn && !callReturned()) {
                // The call keeps the pattern and the registers; its thread frees them when it returns.
                shared->givenUp = true;
                shared->thread.detach();
                lock.unlock();
                shared.reset();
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
    result = shared->result;
    return true;
}
