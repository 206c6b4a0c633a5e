/*
 * Searches the simulated machine's timeline by event kind, port and value. Some helpers return
 * copies of matching events or their values, others a position, so tests can check both what
 * happened and in which order.
 */
#include "support/sim_fixture.h"

namespace testing_support {

static std::vector<sim::Event> port_events(sim::EventKind kind, uint16_t port) {
    std::vector<sim::Event> found;
    for (const sim::Event& e : sim::timeline()) {
        if (e.kind == kind && e.port == port) {
            // Copies stay usable after the timeline is cleared.
            found.push_back(e);
        }
    }
    return found;
}

std::vector<sim::Event> writes_to(uint16_t port) {
    return port_events(sim::EventKind::PortWrite, port);
}

std::vector<sim::Event> reads_of(uint16_t port) {
    return port_events(sim::EventKind::PortRead, port);
}

// The port counts only for port reads and writes, and serves as the vector number for VectorSet;
// other kinds ignore it. A negative value matches any, so zero can still be asked for.
static bool matches(const sim::Event& e, sim::EventKind kind, uint16_t port, int value) {
    if (e.kind != kind) {
        return false;
    }
    bool is_port = kind == sim::EventKind::PortRead || kind == sim::EventKind::PortWrite;
    if (is_port && e.port != port) {
        return false;
    }
    if (kind == sim::EventKind::VectorSet && e.vector != port) {
        return false;
    }
    return value < 0 || e.value == value;
}

long first_index(const std::vector<sim::Event>& events, sim::EventKind kind, uint16_t port,
                 int value) {
    for (size_t i = 0; i < events.size(); ++i) {
        if (matches(events[i], kind, port, value)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

long last_index(const std::vector<sim::Event>& events, sim::EventKind kind, uint16_t port,
                int value) {
    // The test comes before the decrement takes effect, so the unsigned index never wraps inside
    // the body: 3 events are visited as 2, 1, 0, and an empty list is skipped.
    for (size_t i = events.size(); i-- > 0;) {
        if (matches(events[i], kind, port, value)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

long output_index(const std::string& text) {
    const auto& events = sim::timeline();
    for (size_t i = 0; i < events.size(); ++i) {
        if ((events[i].kind == sim::EventKind::Stdout || events[i].kind == sim::EventKind::Stderr) &&
            events[i].text.find(text) != std::string::npos) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

std::vector<uint8_t> values_written(uint16_t port) {
    std::vector<uint8_t> values;
    for (const sim::Event& e : writes_to(port)) {
        values.push_back(e.value);
    }
    return values;
}

} // namespace testing_support
