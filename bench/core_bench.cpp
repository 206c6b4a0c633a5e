// The trace matcher's cost per received character, on modem-like text,
// beside the plain algorithm (every trace searched for in both windows on
// every character) in the same run. Traces that are never hit, whose cost
// is the one that matters, are measured apart from traces already hit,
// each at 1, 2, 4 and on to 256 traces. Run:
//   build/host/bench/core_bench
// Counters: ns_per_char (the matcher), literal_ns_per_char, and ratio, the
// matcher's time over the plain algorithm's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "modem_text.h"
#include "support/literal_traces.h"
#include "trace/trace.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t TEXT_LENGTH = 1 << 16;
constexpr size_t BLOCK = 4096;

const std::string& text() {
    static const std::string modem = bench::modem_text(TEXT_LENGTH, 7);
    return modem;
}

void feed_both(benchmark::State& state, const std::vector<std::string>& traces) {
    trace_clear();
    testing_support::LiteralTraces literal;
    literal.start_like_library();
    for (const std::string& t : traces) {
        trace_add(t.c_str());
        literal.add(t);
    }
    const std::string& modem = text();
    // A block first: traces meant to be hit are hit by its end.
    for (size_t i = 0; i < BLOCK; ++i) {
        trace_feed(static_cast<uint8_t>(modem[i]));
        literal.feed(static_cast<uint8_t>(modem[i]));
    }
    double matcher_seconds = 0;
    double literal_seconds = 0;
    size_t at = 0;
    for (auto _ : state) {
        const char* block = modem.data() + at;
        auto t0 = Clock::now();
        for (size_t i = 0; i < BLOCK; ++i) {
            trace_feed(static_cast<uint8_t>(block[i]));
        }
        auto t1 = Clock::now();
        for (size_t i = 0; i < BLOCK; ++i) {
            literal.feed(static_cast<uint8_t>(block[i]));
        }
        auto t2 = Clock::now();
        double matcher = std::chrono::duration<double>(t1 - t0).count();
        matcher_seconds += matcher;
        literal_seconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(matcher);
        at = (at + BLOCK) % TEXT_LENGTH;
    }
    double characters = static_cast<double>(state.iterations() * BLOCK);
    state.counters["ns_per_char"] = matcher_seconds * 1e9 / characters;
    state.counters["literal_ns_per_char"] = literal_seconds * 1e9 / characters;
    state.counters["ratio"] = matcher_seconds / literal_seconds;
    state.SetItemsProcessed(static_cast<int64_t>(characters));
    // Both gave the same flags.
    size_t i = 0;
    for (TraceNode* node = trace_head; node != nullptr; node = node->next, ++i) {
        if ((node->hit != 0) != (literal.traces[i].hit != 0)) {
            state.SkipWithError("the matcher and the plain search disagree");
        }
    }
    trace_clear();
}

constexpr int MOST_TRACES = 256;

// Traces still waiting: never hit on this text.
void BM_TraceFeedWaiting(benchmark::State& state) {
    static const std::vector<std::string> waiting =
        bench::texts_never_found(text(), MOST_TRACES);
    std::vector<std::string> traces(
        waiting.begin(), waiting.begin() + std::min<long>(state.range(0), MOST_TRACES));
    if (traces.size() != static_cast<size_t>(state.range(0))) {
        state.SkipWithError("not enough texts that are never found");
        return;
    }
    feed_both(state, traces);
}

// Traces hit early on, then fed on.
void BM_TraceFeedHit(benchmark::State& state) {
    feed_both(state, bench::texts_found_early(text(), static_cast<size_t>(state.range(0))));
}

// 1 to 256 traces, doubling, each over a fixed number of blocks, fewer
// the more traces: the plain algorithm's time, far longer than the
// matcher's and growing with the count, would otherwise decide how long a
// run takes.
const bool REGISTERED = [] {
    struct Family {
        const char* name;
        void (*function)(benchmark::State&);
    };
    for (Family family : {Family{"BM_TraceFeedWaiting", BM_TraceFeedWaiting},
                          Family{"BM_TraceFeedHit", BM_TraceFeedHit}}) {
        for (int count = 1; count <= MOST_TRACES; count *= 2) {
            benchmark::RegisterBenchmark(family.name, family.function)
                ->Arg(count)
                ->Iterations(std::clamp(2048 / count, 8, 256))
                ->UseManualTime();
        }
    }
    return true;
}();

} // namespace
