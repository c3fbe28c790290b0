// The scheduling of the orbit reckoning: a pass's surveys, the split of the
// satellites into jobs, the jobs on the threads and the closing steps that
// leave the managers as one pass would.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "model/source_type.h"
#include "orbits/orbit_reckoning.h"
#include "orbits/orbit_walk.h"
#include "platform/load_steps.h"
#include "platform/task_pool.h"

namespace orbits {

using namespace model;
using namespace walk;

namespace {

// The pool of the pass: the one given, else the program's (made on first
// use, so that a project reckoned on one thread starts none).
platform::TaskPool& poolOf(const Pass& pass) { return pass.pool ? *pass.pool : platform::sharedTaskPool(); }

// Runs job(0..count-1) on at most `threads` threads of the pass's pool (the
// calling one among them); the lowest job's failure is rethrown once every
// job has ended.
void runJobs(const Pass& pass, std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& job) {
    static platform::TaskPool callerOnly(0);
    platform::TaskPool& pool = threads > 1 ? poolOf(pass) : callerOnly;
    pool.parallelFor(count, job, nullptr, std::max<std::size_t>(threads, 1));
}

// Epochs of one channel per item of the per-epoch steps: a day at 1 Hz
// spreads over the threads, while an item's bookkeeping stays negligible
// against its allocations.
constexpr std::size_t kEpochsPerItem = 2048;

// A run of epochs of one reckoned channel, and where its orbit records start
// in the channel's block.
struct EpochRun {
    std::size_t channel = 0;
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t records = 0;
    std::size_t offset = 0;
};

std::vector<EpochRun> epochRuns(const Pass& pass) {
    std::vector<EpochRun> runs;
    for (std::size_t c = 0; c < pass.channels.size(); ++c) {
        if (!pass.managers[c]) continue;
        const std::size_t size = pass.channels[c].epochs.size();
        for (std::size_t first = 0; first < size; first += kEpochsPerItem)
            runs.push_back(EpochRun{c, first, std::min(size, first + kEpochsPerItem), 0, 0});
    }
    return runs;
}

// Runs step(run, its epochs) on every run, on up to `threads` threads.
template <class Step>
void forEachEpochRun(const Pass& pass, std::vector<EpochRun>& runs, std::size_t threads, const Step& step) {
    runJobs(pass, runs.size(), threads, [&](std::size_t r) {
        EpochList& epochs = pass.channels[runs[r].channel].epochs;
        std::vector<EpochRecord*> run;
        run.reserve(runs[r].end - runs[r].first);
        for (std::size_t e = runs[r].first; e < runs[r].end; ++e) run.push_back(&epochs[e]);
        step(runs[r], std::span<EpochRecord* const>(run));
    });
}

WorkSplit splitWork(std::span<const ChannelSurvey> surveys, std::size_t threads) {
    if (threads <= 1) return WorkSplit{};  // one group: every satellite in it
    SystemMask grouped = 0;
    std::vector<u64> weight(kSatKeys, 0);
    for (const ChannelSurvey& s : surveys) {
        if (s.weight.empty()) continue;
        grouped |= s.uncodedFirst;
        for (std::size_t k = 0; k < kSatKeys; ++k) weight[k] += s.weight[k];
    }
    // Units: one satellite, or a whole grouped system (keyed by its number 0).
    auto unitOf = [grouped](std::size_t k) { return grouped >> (k / 256) & 1u ? k / 256 * 256 : k; };
    std::vector<u64> unitWeight(kSatKeys, 0);
    for (std::size_t k = 0; k < kSatKeys; ++k) unitWeight[unitOf(k)] += weight[k];
    std::vector<std::pair<u64, std::size_t>> units;
    for (std::size_t k = 0; k < kSatKeys; ++k)
        if (unitWeight[k] > 0) units.emplace_back(unitWeight[k], k);
    std::ranges::sort(units, std::greater<>());
    WorkSplit split;
    split.groups = std::max<std::size_t>(1, std::min(threads, units.size()));
    split.load.assign(split.groups, 0);
    std::vector<u16> groupOfUnit(kSatKeys, 0);
    for (const auto& [w, k] : units) {
        const std::size_t t = static_cast<std::size_t>(std::ranges::min_element(split.load) - split.load.begin());
        split.load[t] += w;
        groupOfUnit[k] = static_cast<u16>(t);
    }
    for (std::size_t n = 0; n < kSatKeys; ++n) split.owner[n] = groupOfUnit[unitOf(n)];
    return split;
}

// Drops the old orbits of a run of epochs, so that results of two runs (or
// two managers) never mix; returns the records its new stores take.
std::size_t dropOrbits(std::span<EpochRecord* const> epochs) {
    std::size_t records = 0;
    for (EpochRecord* epoch : epochs) {
        if (epoch->satCount != 0 && epoch->sats) records += epoch->satCount;
        if (!epoch->orbitStore) continue;
        epoch->orbitStore.reset();
        for (SatEntry& sat : epoch->satellites()) {
            sat.orbit = nullptr;
            sat.flags = static_cast<u8>(sat.flags & ~SatFlags::kOrbit);
        }
    }
    return records;
}

// Gives each epoch an empty store, so that workers only write records, never
// allocate. A channel's stores are one allocation, made once the old ones
// are gone and left unwritten: the jobs that write the records touch their
// pages first, side by side, instead of one thread clearing them all ahead.
void prepareOrbits(const Pass& pass, std::size_t threads) {
    std::vector<EpochRun> runs = epochRuns(pass);
    forEachEpochRun(pass, runs, threads,
                    [](EpochRun& run, std::span<EpochRecord* const> epochs) { run.records = dropOrbits(epochs); });
    std::vector<std::shared_ptr<SatOrbitRecord[]>> blocks(pass.channels.size());
    for (std::size_t first = 0; first < runs.size();) {
        std::size_t end = first, total = 0;
        for (; end < runs.size() && runs[end].channel == runs[first].channel; ++end) {
            runs[end].offset = total;
            total += runs[end].records;
        }
        blocks[runs[first].channel] = EpochRecord::unwrittenOrbitBlock(total);
        first = end;
    }
    forEachEpochRun(pass, runs, threads, [&blocks](EpochRun& run, std::span<EpochRecord* const> epochs) {
        EpochRecord::placeOrbitStores(epochs, blocks[run.channel], run.offset);
    });
}

// An epoch none of whose satellites got an orbit keeps no store.
void trimOrbits(std::span<EpochRecord* const> epochs) {
    for (EpochRecord* epoch : epochs) {
        if (!epoch->orbitStore) continue;
        bool any = false;
        for (const SatEntry& sat : epoch->satellites()) any = any || sat.orbit != nullptr;
        if (!any) epoch->orbitStore.reset();
    }
}

// After the jobs: what a single pass leaves in the managers (each system
// selected at its last selection time of the channel, the GLONASS channel
// map as mapped in satellite order), replayed channel by channel.
void closeChannel(SvEphManager& manager, std::span<const WorkerChannel* const> workers) {
    for (std::size_t system = 0; system < kSystemRows; ++system) {
        const WorkerChannel* last = nullptr;
        for (const WorkerChannel* w : workers)
            if (w->selectionRow[system] >= 0 && (!last || w->selectionRow[system] > last->selectionRow[system]))
                last = w;
        const std::optional<EphSystem> eph = ephSystemOf(static_cast<SatSystemId>(system));
        if (last && eph) manager.selectAllInSystem(last->selection[system], *eph);
    }
    std::vector<std::pair<i64, int>> mapped;
    for (const WorkerChannel* w : workers)
        for (int slot = 0; slot < 256; ++slot)
            if (w->glnMapped[static_cast<std::size_t>(slot)] >= 0)
                mapped.emplace_back(w->glnMapped[static_cast<std::size_t>(slot)], slot);
    std::ranges::sort(mapped);
    for (const auto& [key, slot] : mapped) {
        const std::array<int, 1> one{slot};
        manager.mapGlnChannels(one);
    }
}

// Rows of the index per item of the survey: a day at 1 Hz spreads over the
// threads.
constexpr std::size_t kRowsPerSurveyItem = 4096;

// Adds the survey of a channel's later rows to that of its earlier ones.
void addLaterSurvey(ChannelSurvey& into, const ChannelSurvey& later) {
    if (later.lastOwn.valid) into.lastOwn = later.lastOwn;
    into.uncodedFirst |= later.uncodedFirst;
    if (into.weight.empty()) into.weight.assign(later.weight.size(), 0);
    for (std::size_t k = 0; k < later.weight.size(); ++k) into.weight[k] += later.weight[k];
}

// Surveys the reckoned channels, each in runs of rows side by side, and
// gives each channel the last position of the channels before it.
void surveyPass(Pass& pass, std::size_t threads) {
    const std::size_t n = pass.channels.size();
    const std::span<const EpochIndexRow> rows = pass.index.rows();
    const std::size_t pieces = std::max<std::size_t>(1, (rows.size() + kRowsPerSurveyItem - 1) / kRowsPerSurveyItem);
    std::vector<ChannelSurvey> parts(n * pieces);
    runJobs(pass, n * pieces, threads, [&](std::size_t item) {
        const std::size_t c = item / pieces;
        const std::size_t first = item % pieces * kRowsPerSurveyItem;
        if (pass.managers[c] && first <= rows.size())
            parts[item] = surveyChannel(pass.channels[c], c,
                                        rows.subspan(first, std::min(kRowsPerSurveyItem, rows.size() - first)));
    });
    pass.surveys.assign(n, ChannelSurvey{});
    for (std::size_t c = 0; c < n; ++c)
        if (pass.managers[c])
            for (std::size_t p = 0; p < pieces; ++p) addLaterSurvey(pass.surveys[c], parts[c * pieces + p]);
    pass.before.assign(n, KeptPosition{});
    KeptPosition last;
    for (std::size_t c = 0; c < n; ++c) {
        pass.before[c] = last;
        if (pass.surveys[c].lastOwn.valid) last = pass.surveys[c].lastOwn;
    }
}

// Seconds from b to a (the same time scale).
f64 secondsBetween(const util::DateTime& a, const util::DateTime& b) {
    return static_cast<f64>(a.date().julianDay() - b.date().julianDay()) * 86400.0 + a.time().secondsOfDay() -
           b.time().secondsOfDay();
}

// A satellite's seconds between two queries beyond which the later one
// cannot take the earlier one's cached state; the margin covers the query
// times' spread around the recorded ones (travel time, clock bias).
constexpr f64 kSpanMargin = 0.5;

// Whether each copy's channel reckoned its satellites as one pass would:
// for every satellite, its first cached-state query in a channel lies
// beyond the cache's reach from its last one in the channel before that
// shares the manager (in one pass that state would carry over; a copy
// starts without it).
bool copiesMatchOnePass(const Pass& pass, const std::vector<std::vector<const WorkerChannel*>>& ofChannel) {
    for (std::size_t k = 0; k < kSatKeys; ++k) {
        const std::optional<EphSystem> system = ephSystemOf(static_cast<SatSystemId>(k / 256));
        if (!system) continue;
        std::vector<std::pair<SvEphManager*, util::DateTime>> lastOf;  // per own manager: the last query
        for (std::size_t c = 0; c < pass.channels.size(); ++c) {
            const QuerySpan* span = nullptr;
            for (const WorkerChannel* w : ofChannel[c])
                if (!w->spans.empty() && w->spans[k].seen) span = &w->spans[k];
            if (!span) continue;
            auto it = std::ranges::find(lastOf, pass.managers[c], &std::pair<SvEphManager*, util::DateTime>::first);
            if (it != lastOf.end()) {
                const SvEph* sv = pass.managers[c]->findSv(*system, static_cast<int>(k % 256));
                const f64 reach = (sv ? sv->cachedStateReach() : 0) + kSpanMargin;
                if (!(std::abs(secondsBetween(span->first, it->second)) > reach)) return false;
                it->second = span->last;
            } else {
                lastOf.emplace_back(pass.managers[c], span->last);
            }
        }
    }
    return true;
}

// One thread reckons about a satellite-epoch a microsecond, while starting
// the threads costs milliseconds on a busy machine: measured there, they
// paid off only beyond some 30,000 satellite-epochs (a thousand epochs of 32
// satellites). A smaller project is one pass on the calling thread.
constexpr std::size_t kParallelMinSatEpochs = 32768;

// The threads for the pass: one for a small project, else one per core but
// one, left to the window, which keeps ticking while orbits are reckoned.
std::size_t passThreads(const Pass& pass) {
    std::size_t satEpochs = 0;
    for (std::size_t c = 0; c < pass.channels.size() && satEpochs < kParallelMinSatEpochs; ++c) {
        if (!pass.managers[c]) continue;
        for (const EpochRecord& epoch : pass.channels[c].epochs) satEpochs += epoch.satCount;
    }
    if (satEpochs < kParallelMinSatEpochs) return 1;
    return std::max(poolOf(pass).workers(), 1u);
}

// Per channel: the results of the jobs that walked it.
using ChannelResults = std::vector<std::vector<const WorkerChannel*>>;

// Jobs of one split over all channels: each satellite's queries in the order
// of one pass, on the channels' own managers.
std::vector<Job> jobsOverAllChannels(const Pass& pass, const WorkSplit& split) {
    std::vector<Job> jobs;
    for (std::size_t g = 0; g < split.groups; ++g)
        jobs.push_back(Job{0, pass.channels.size(), &split, static_cast<u16>(g), false});
    return jobs;
}

// Jobs of each channel's own split. A channel whose manager an earlier
// channel also uses asks a copy of it, and its jobs keep the spans that show
// whether the copy answered as the shared manager would have.
std::vector<Job> jobsPerChannel(Pass& pass, const std::vector<WorkSplit>& splits) {
    std::vector<Job> jobs;
    const auto users = [&](const SvEphManager* m) { return std::ranges::count(pass.managers, m); };
    for (std::size_t c = 0; c < pass.channels.size(); ++c) {
        SvEphManager* own = pass.managers[c];
        if (!own) continue;
        const std::span<SvEphManager* const> earlier(pass.managers.data(), c);
        if (std::ranges::find(earlier, own) != earlier.end()) {
            pass.copies.push_back(own->clone());
            pass.asked[c] = pass.copies.back().get();
        }
        const bool traced = users(own) > 1;
        for (std::size_t g = 0; g < splits[c].groups; ++g)
            jobs.push_back(Job{c, c + 1, &splits[c], static_cast<u16>(g), traced});
    }
    return jobs;
}

// Runs the jobs, the heaviest first, on up to `threads` threads; gives each
// channel its jobs' results.
ChannelResults runPassJobs(const Pass& pass, std::vector<Job> jobs, std::size_t threads,
                           std::vector<std::vector<WorkerChannel>>& results) {
    const auto weight = [](const Job& j) { return j.split->load[j.group] * (j.endChannel - j.firstChannel); };
    std::ranges::stable_sort(jobs, std::greater<>(), weight);
    const std::size_t n = pass.channels.size();
    results.assign(jobs.size(), std::vector<WorkerChannel>(n));
    runJobs(pass, jobs.size(), threads, [&](std::size_t j) {
        for (std::size_t c = jobs[j].firstChannel; c < jobs[j].endChannel; ++c)
            if (pass.managers[c]) reckonChannel(pass, jobs[j], c, results[j][c]);
    });
    ChannelResults of(n);
    for (std::size_t j = 0; j < jobs.size(); ++j)
        for (std::size_t c = jobs[j].firstChannel; c < jobs[j].endChannel; ++c) of[c].push_back(&results[j][c]);
    return of;
}

// Reckons the channels for which managerOf gives a manager. Results do not
// depend on the split: every satellite is asked for in the order of one
// pass, by one job. Each channel is split over the threads on its own, with
// a copy of a manager that an earlier channel shares, when the copies prove
// to answer as one pass would (a satellite's cached state never reaches
// from one channel into the next: the usual case of receivers over the same
// day); otherwise the satellites are split over all channels at once.
// Projects of fewer satellite-epochs are reckoned in one pass.
template <class ManagerOf>
void reckonChannels(EpochIndex& index, ManagerOf managerOf, unsigned threads, const std::atomic<bool>* stop,
                    platform::TaskPool* pool) {
    const platform::LoadStepScope step(platform::LoadStep::kOrbits);
    Pass pass{index, index.channels(), {}, {}, {}, {}, {}, stop, pool};
    for (ChannelRecord& channel : pass.channels) pass.managers.push_back(managerOf(channel));
    const std::size_t cores = threads ? threads : passThreads(pass);
    const std::size_t n = pass.channels.size();
    // A run starts from no cached orbit state, so that reckoning the same
    // channels twice gives the same records.
    const auto startAfresh = [&] {
        pass.asked = pass.managers;
        for (SvEphManager* m : pass.managers)
            if (m) m->forgetCachedStates();
        prepareOrbits(pass, cores);
    };
    startAfresh();
    surveyPass(pass, cores);
    std::vector<std::vector<WorkerChannel>> results;
    ChannelResults of;
    std::vector<WorkSplit> splits;
    if (cores > 1) {
        for (std::size_t c = 0; c < n; ++c) splits.push_back(splitWork(std::span(&pass.surveys[c], 1), cores));
        of = runPassJobs(pass, jobsPerChannel(pass, splits), cores, results);
        if (!pass.stopped() && !copiesMatchOnePass(pass, of)) {
            startAfresh();
            of.clear();
        }
    }
    const WorkSplit whole = of.empty() ? splitWork(pass.surveys, cores) : WorkSplit{};
    if (of.empty()) of = runPassJobs(pass, jobsOverAllChannels(pass, whole), cores, results);
    for (std::size_t c = 0; c < n; ++c) {
        if (!pass.managers[c]) continue;
        closeChannel(*pass.managers[c], of[c]);
        for (const WorkerChannel* w : of[c])
            if (w->computed) pass.channels[c].orbitsComputed = 1;
    }
    std::vector<EpochRun> runs = epochRuns(pass);
    forEachEpochRun(pass, runs, cores, [](EpochRun&, std::span<EpochRecord* const> epochs) { trimOrbits(epochs); });
}

bool isReckonedByOwnManager(SourceTypeCode type) {
    return type == SourceType::kTps || type == SourceType::kTpsAnt2 || type == SourceType::kTpsAnt3 ||
           type == SourceType::kTpsAsic2QzssL6 || type == SourceType::kRinex;
}

}  // namespace

int reckonOrbits(EpochIndex* index, unsigned threads, platform::TaskPool* pool) {
    if (!index) return 0;
    reckonChannels(
        *index,
        [](ChannelRecord& channel) -> SvEphManager* {
            return isReckonedByOwnManager(channel.sourceType) ? channel.ephManager.get<SvEphManager>() : nullptr;
        },
        threads, nullptr, pool);
    return 1;
}

int reckonOrbitsWithStore(EpochIndex* index, SvEphManager* manager, const std::atomic<bool>* stop, unsigned threads,
                          platform::TaskPool* pool) {
    if (!index || !manager) return 0;
    reckonChannels(
        *index, [manager](ChannelRecord&) { return manager; }, threads, stop, pool);
    return 1;
}

}  // namespace orbits
