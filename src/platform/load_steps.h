#pragma once
// The heavy steps of loading a project, each told to a listener on the
// thread that runs it, as it begins and as it ends: a test learns where and
// in what order the steps ran. Nothing listens in the program.

#include <cstdint>

namespace platform {

enum class LoadStep : std::uint8_t {
    kInputFile,       // an input file read into its channel
    kNavigationFile,  // a RINEX navigation file read
    kEpochIndex,      // the common epoch index built
    kOrbits,          // orbits reckoned over the index
    kPreparation,     // the view's preparation of a loaded project
};

// Called from any thread; it must be thread-safe.
class LoadStepListener {
public:
    virtual ~LoadStepListener() = default;
    virtual void stepBegins(LoadStep step) = 0;
    virtual void stepEnds(LoadStep step) = 0;
};

// The listener (none: null); answers the previous one.
LoadStepListener* setLoadStepListener(LoadStepListener* listener);

// Installs a listener for the lifetime of the object and restores the previous one.
class ScopedLoadStepListener {
public:
    explicit ScopedLoadStepListener(LoadStepListener& listener) : previous_(setLoadStepListener(&listener)) {}
    ~ScopedLoadStepListener() { setLoadStepListener(previous_); }
    ScopedLoadStepListener(const ScopedLoadStepListener&) = delete;
    ScopedLoadStepListener& operator=(const ScopedLoadStepListener&) = delete;

private:
    LoadStepListener* previous_;
};

// A step for the scope of the object, told to the listener found at its start.
class LoadStepScope {
public:
    explicit LoadStepScope(LoadStep step);
    ~LoadStepScope();
    LoadStepScope(const LoadStepScope&) = delete;
    LoadStepScope& operator=(const LoadStepScope&) = delete;

private:
    LoadStep step_;
    LoadStepListener* listener_;
};

}  // namespace platform
