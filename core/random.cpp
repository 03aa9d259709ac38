#include "core/random.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>

namespace kz::rnd {

namespace {

struct State {
    std::mutex mutex;
    std::mt19937_64 engine{std::random_device{}()};
    std::function<double()> source;  // empty: the built-in engine
};

State &state()
{
    static State s;
    return s;
}

}  // namespace

double next()
{
    State &s = state();
    std::function<double()> source;
    {
        std::lock_guard lock(s.mutex);
        if (!s.source)  // 53 random bits: exactly representable, below 1
            return double(s.engine() >> 11) * (1.0 / 9007199254740992.0);
        source = s.source;
    }
    return source();  // called unlocked: a source may itself call next()
}

void reseed()
{
    // The clock alone would repeat a draw when two reseeds fall in the same
    // tick, so the seed mixes in the system's entropy source too.
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq seq{static_cast<unsigned>(now), static_cast<unsigned>(std::uint64_t(now) >> 32),
                      static_cast<unsigned>(std::random_device{}())};
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.engine.seed(seq);
}

void setSource(std::function<double()> source)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.source = std::move(source);
}

void resetSource() { setSource({}); }

ScopedSource::ScopedSource(std::function<double()> source)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    previous_ = std::move(s.source);
    s.source = std::move(source);
}

ScopedSource::~ScopedSource() { setSource(std::move(previous_)); }

}  // namespace kz::rnd
