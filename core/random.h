#pragma once
// The program's one source of random numbers. Every draw (heat and lane
// orders, typed-letter confirmations, ...) takes its numbers from here, so a
// test can replace the source with a fixed sequence. Safe from any thread.

#include <functional>

namespace kz::rnd {

// The next number, uniform in [0, 1).
double next();

// Reseeds the built-in generator from the clock. An injected source stays in
// place: reseeding never undoes setSource().
void reseed();

// Replaces the built-in generator with source until resetSource(). The
// source should give numbers in [0, 1); callers still guard their indexes.
void setSource(std::function<double()> source);
// Goes back to the built-in generator.
void resetSource();

// Installs a source for the lifetime of the object and then restores the
// source that was in place before (for tests).
class ScopedSource {
public:
    explicit ScopedSource(std::function<double()> source);
    ~ScopedSource();
    ScopedSource(const ScopedSource &) = delete;
    ScopedSource &operator=(const ScopedSource &) = delete;

private:
    std::function<double()> previous_;
};

}  // namespace kz::rnd
