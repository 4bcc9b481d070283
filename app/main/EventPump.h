#pragma once
// Lets a window's pending events through at a search run's dispatch points. A run reaches a
// dispatch point after every file and every 256 lines, thousands of times a second; handling
// events (and so repainting the window) at each of them would cost far more than the search.
// The pump lets them through at most once per interval, which keeps the window responsive and a
// Stop request prompt. What the window shows at every point (the progress text) is best kept
// until then as well: setting a label's text a million times costs seconds.

#include <chrono>

class TEventPump {
public:
    explicit TEventPump(std::chrono::milliseconds interval = std::chrono::milliseconds(20)) : interval(interval) {}

    // Whether Pump would let events through now.
    bool Due(bool now = false) const { return now || std::chrono::steady_clock::now() - last >= interval; }
    // Processes pending events when the interval has passed since the last time, or always
    // when `now` is true (a run's first point, after the list was emptied).
    void Pump(bool now = false);

private:
    std::chrono::steady_clock::duration interval;
    std::chrono::steady_clock::time_point last{};
};
