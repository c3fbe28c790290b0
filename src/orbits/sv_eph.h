#pragma once
// Per-satellite ephemeris object: keeps one satellite's broadcast records in
// order of transmission, selects the record valid at a time and answers clock
// and position queries with a status code.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "model/geodesy.h"
#include "model/time_scales.h"
#include "orbits/eph_records.h"

namespace orbits {

using model::GeoVector;

inline constexpr IdentityTriple kNoIdentity = {-1, -1, -1};

// Status of a clock or position query.
namespace EphStatus {
inline constexpr int kOk = 0;
inline constexpr int kNoEphemeris = 1;  // no selected record, or no record of the asked IOD
inline constexpr int kUnhealthy = 2;
inline constexpr int kClockInvalid = 3;
inline constexpr int kNotFinite = 4;  // a computed value is not a finite number
inline constexpr int kTooOld = 5;
inline constexpr int kOrbitFailed = 6;  // Kepler iteration did not converge
}  // namespace EphStatus

struct SvClockData {
    i32 iod = 0;
    double sinceToc = 0;          // s
    double bias = 0;              // s
    double drift = 0;             // s/s
    double groupDelay = 0;        // s
    double relativistic = 0;      // s
    double relativisticRate = 0;  // s/s
};

struct SvPosData {
    i32 iod = 0;
    double sinceToe = 0;  // s
    GeoVector position;   // ECEF, m
    GeoVector velocity;   // m/s
    GeoVector acceleration;  // m/s^2
    f32 accuracy = 0;     // m
};

// Orbit state of one satellite at one time; index -1 means no state.
template <class Time>
struct SvPosCache {
    Time time{};
    i32 index = -1;
    GeoVector position;
    GeoVector velocity;
    GeoVector acceleration;
};

inline bool isFiniteVector(const GeoVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class SvEph {
public:
    virtual ~SvEph() = default;
    virtual void setLenient(bool on) = 0;
    virtual void clearEphemerides() = 0;
    // Makes the record valid at `time` current; returns its index (-1: none).
    virtual i32 selectEphemeris(const util::DateTime& time) = 0;
    virtual bool hasIod(i32 iod) const = 0;
    // IOD of the current record and of the one before it (-1 where none).
    virtual void currentIods(i32& first, i32& second) const = 0;
    // iod -1 asks for the current record. Returns an EphStatus code.
    virtual i32 satClock(const util::DateTime& time, SvClockData& out, i32 iod) = 0;
    virtual i32 satPosition(const util::DateTime& time, SvPosData& out, i32 iod) = 0;
    virtual i32 glnFrequencyChannel() const { return 0; }
    // Identity of the last record, then of the record before it.
    virtual std::pair<IdentityTriple, IdentityTriple> lastTwoIdentities() const = 0;
    virtual i32 ephemerisCount() const = 0;
    // A copy with the same records, selection and cached state, for a second
    // user of the same broadcast data.
    virtual std::unique_ptr<SvEph> clone() const = 0;
    // Drops the cached orbit state: the next position is computed afresh.
    virtual void forgetCachedState() = 0;
    // Seconds from the cached state beyond which no query takes it (0: none is kept).
    virtual double cachedStateReach() const = 0;

    bool hasEphemerides() const { return ephemerisCount() > 0; }
};

// Store and queries, common to every system; the system classes supply the
// per-record operations.
template <class Data, class Time>
class SvEphStored : public SvEph {
public:
    using Record = Data;
    using TimeType = Time;
    using Cache = SvPosCache<Time>;

    explicit SvEphStored(i32 capacity) : capacity_(capacity) {}

    void setLenient(bool on) override { lenient_ = on; }

    void clearEphemerides() override {
        records_.clear();
        current_ = -1;
        cache_ = Cache{};
        selectionIndex_.clear();
    }

    i32 selectEphemeris(const util::DateTime& time) override {
        current_ = indexAtTime(toSystemTime(time));
        return current_;
    }

    bool hasIod(i32 iod) const override { return indexOfIod(iod) >= 0; }

    void currentIods(i32& first, i32& second) const override {
        first = -1;
        second = -1;
        if (current_ >= 0) first = ephemerisIod(records_[current_]);
        if (current_ > 0) second = ephemerisIod(records_[current_ - 1]);
    }

    i32 satClock(const util::DateTime& time, SvClockData& out, i32 iod) override {
        i32 status = 0;
        const i32 index = usableIndex(iod, out.iod, status);
        if (index < 0) return status;
        const Data& rec = records_[index];
        const Time t = ephemerisTime(time, rec);
        out.sinceToc = sinceToc(rec, t);
        if (ageLimited() && !(std::abs(out.sinceToc) <= maxClockAge(rec))) return EphStatus::kTooOld;
        out.bias = clockBias(rec, out.sinceToc);
        out.drift = clockDrift(rec, out.sinceToc);
        out.groupDelay = groupDelay(rec);
        out.relativistic = relativisticCorrection(rec, t, out.sinceToc, out.relativisticRate);
        const bool finite = std::isfinite(out.bias) && std::isfinite(out.drift) &&
                            std::isfinite(out.groupDelay) && std::isfinite(out.relativistic) &&
                            std::isfinite(out.relativisticRate);
        return finite ? EphStatus::kOk : EphStatus::kNotFinite;
    }

    i32 satPosition(const util::DateTime& time, SvPosData& out, i32 iod) override {
        i32 status = 0;
        const i32 index = usableIndex(iod, out.iod, status);
        if (index < 0) return status;
        const Data& rec = records_[index];
        const Time t = ephemerisTime(time, rec);
        out.sinceToe = sinceToe(rec, t);
        if (ageLimited() && !(std::abs(out.sinceToe) <= maxOrbitAge(rec))) return EphStatus::kTooOld;

        Cache s;
        if (index == cache_.index) positionFromCache(t, cache_, s);
        if (s.index == -1) {
            if (!computeOrbit(rec, t, s)) return EphStatus::kOrbitFailed;
            s.index = index;
            if (isFiniteState(s)) cache_ = s;  // a non-finite state is never kept
        }
        out.position = s.position;
        out.velocity = s.velocity;
        out.acceleration = s.acceleration;
        out.accuracy = accuracy(rec);
        return isFiniteState(s) ? EphStatus::kOk : EphStatus::kNotFinite;
    }

    std::pair<IdentityTriple, IdentityTriple> lastTwoIdentities() const override {
        std::pair<IdentityTriple, IdentityTriple> result{kNoIdentity, kNoIdentity};
        const std::size_t n = records_.size();
        if (n >= 1) result.first = identityTriple(records_[n - 1]);
        if (n >= 2) result.second = identityTriple(records_[n - 2]);
        return result;
    }

    i32 ephemerisCount() const override { return static_cast<i32>(records_.size()); }
    void forgetCachedState() override { cache_ = Cache{}; }
    double cachedStateReach() const override { return 0; }

    // Files a record in transmission order. Returns false when the record is
    // refused or already stored.
    bool addEphemeris(const Data& rec) {
        if (!isAcceptable(rec)) return false;
        // Duplicates are usually recent: search from the newest record back.
        for (auto it = records_.rbegin(); it != records_.rend(); ++it)
            if (isSameEphemeris(*it, rec)) return false;
        if (capacity_ > 0 && static_cast<i32>(records_.size()) >= capacity_) {
            records_.erase(records_.begin());
            if (current_ >= 0) --current_;
        }
        const auto pos = std::lower_bound(records_.begin(), records_.end(), rec,
                                          [this](const Data& a, const Data& b) { return isTransmittedBefore(a, b); });
        const i32 at = static_cast<i32>(pos - records_.begin());
        if (at <= current_) ++current_;
        records_.insert(pos, rec);
        cache_ = Cache{};  // the cached record index no longer names the same record
        selectionIndex_.clear();
        return true;
    }

    // Index of the record of `iod` that passes the checks shared by the clock
    // and position answers (health unless lenient, clock validity); -1 with
    // `status` otherwise. `iodOut` gets the record's IOD once it is found.
    i32 usableIndex(i32 iod, i32& iodOut, i32& status) const {
        const i32 index = indexOfIod(iod);
        if (index < 0) {
            status = EphStatus::kNoEphemeris;
            return -1;
        }
        const Data& rec = records_[index];
        iodOut = ephemerisIod(rec);
        if (!lenient_ && !isHealthy(rec)) {
            status = EphStatus::kUnhealthy;
            return -1;
        }
        if (!isClockValid(rec)) {
            status = EphStatus::kClockInvalid;
            return -1;
        }
        return index;
    }

    // Index of the record of `iod` among the current one and the one before
    // it; iod -1 gives the current record. -1 when none matches.
    i32 indexOfIod(i32 iod) const {
        if (iod == -1) return current_;
        if (current_ >= 0 && ephemerisIod(records_[current_]) == iod) return current_;
        if (current_ >= 1 && ephemerisIod(records_[current_ - 1]) == iod) return current_ - 1;
        return -1;
    }

    // The newest record transmitted not after t; the first when none; -1 when empty.
    i32 indexAtTime(const Time& t) const {
        i32 n = static_cast<i32>(records_.size()) - 1;
        if (selectsInStoreOrder() && n > 0) {
            // Transmission times rise with the index: the records transmitted
            // not after t form a prefix, found by bisection.
            const auto end = std::partition_point(records_.begin() + 1, records_.end(), [&](const Data& rec) {
                return sinceTransmission(rec, t) >= 0;
            });
            return static_cast<i32>(end - records_.begin()) - 1;
        }
        if (n > 0) n = std::min(n, lastPossiblySelected(t));
        while (n > 0) {
            if (sinceTransmission(records_[n], t) >= 0) break;
            --n;
        }
        return n;
    }

    const std::vector<Data>& records() const { return records_; }
    i32 current() const { return current_; }
    i32 capacity() const { return capacity_; }
    bool lenient() const { return lenient_; }
    const Cache& cache() const { return cache_; }

    // Per-record operations of the system.
    virtual double sinceTransmission(const Data& rec, const Time& t) const = 0;
    virtual double sinceToc(const Data& rec, const Time& t) const = 0;
    virtual double sinceToe(const Data& rec, const Time& t) const = 0;
    // May answer t from the cached state (fills `out` and its index);
    // otherwise leaves `out` untouched.
    virtual void positionFromCache(const Time& t, Cache& cache, Cache& out) = 0;
    virtual bool computeOrbit(const Data& rec, const Time& t, Cache& out) const = 0;
    virtual Time ephemerisTime(const util::DateTime& time, const Data& /*rec*/) const { return toSystemTime(time); }
    virtual Time toSystemTime(const util::DateTime& time) const = 0;
    virtual bool isHealthy(const Data& rec) const = 0;
    virtual bool isClockValid(const Data& /*rec*/) const { return true; }
    virtual bool isOrbitPlausible(const Data& /*rec*/) const { return true; }
    virtual double clockBias(const Data& rec, double dt) const = 0;
    virtual double clockDrift(const Data& rec, double dt) const = 0;
    virtual i32 ephemerisIod(const Data& rec) const = 0;
    virtual double maxClockAge(const Data& rec) const = 0;
    virtual double maxOrbitAge(const Data& rec) const = 0;
    virtual f32 accuracy(const Data& rec) const = 0;
    virtual double groupDelay(const Data& /*rec*/) const { return 0; }
    // Relativistic clock term at query time t (sinceToc seconds after toc).
    virtual double relativisticCorrection(const Data& /*rec*/, const Time& /*t*/, double /*sinceToc*/,
                                          double& rate) const {
        rate = 0;
        return 0;
    }
    virtual bool isAcceptable(const Data& /*rec*/) const { return true; }
    virtual bool isTransmittedBefore(const Data& a, const Data& b) const = 0;

protected:
    // True when sinceTransmission measures from the time that orders the
    // records, so that selection may bisect.
    virtual bool selectsInStoreOrder() const { return true; }

    // For stores not selecting in store order: the selection time of a record
    // and a query time as seconds on one linear scale, such that
    // sinceTransmission has the sign of query minus record wherever the two
    // lie more than a second and less than linearScaleReach() apart. False
    // when a time has no place on the scale.
    virtual bool linearSelectionTime(const Data& /*rec*/, double& /*s*/) const { return false; }
    virtual bool linearQueryTime(const Time& /*t*/, double& /*s*/) const { return false; }
    virtual double linearScaleReach() const { return 0; }

    // Orbits that drift away fast outside their validity (GLONASS, SBAS)
    // keep their age limit even in a lenient store.
    virtual bool ageLimitIsHard() const { return false; }

    static bool isFiniteState(const Cache& s) {
        return isFiniteVector(s.position) && isFiniteVector(s.velocity) && isFiniteVector(s.acceleration);
    }

    bool ageLimited() const { return !lenient_ || ageLimitIsHard(); }

    i32 capacity_ = 0;
    bool lenient_ = false;
    std::vector<Data> records_;
    i32 current_ = -1;
    Cache cache_;

private:
    // Index above which every record is selected more than a second after t,
    // so that the backward scan may start there; the newest index when the
    // linear scale does not answer.
    i32 lastPossiblySelected(const Time& t) const {
        const i32 newest = static_cast<i32>(records_.size()) - 1;
        if (selectionIndex_.empty()) buildSelectionIndex();
        if (selectionIndex_.size() != records_.size()) return newest;
        double q = 0;
        if (!linearQueryTime(t, q) || !std::isfinite(q)) return newest;
        const double reach = linearScaleReach();
        if (!(q > selectionMax_ - reach && q < selectionIndex_[0] + reach)) return newest;
        // Suffix minima rise with the index: bisect for the last one not after q + 1.
        const auto above = std::upper_bound(selectionIndex_.begin() + 1, selectionIndex_.end(), q + 1.0);
        return static_cast<i32>(above - selectionIndex_.begin()) - 1;
    }

    // Suffix minima of the linear selection times (entry i: minimum over
    // records i..n-1), and their maximum. Left with one entry (never the
    // record count) when the scale is unusable for this store.
    void buildSelectionIndex() const {
        selectionIndex_.assign(1, 0.0);
        if (selectsInStoreOrder() || records_.size() < 2) return;
        std::vector<double> keys(records_.size());
        for (std::size_t i = 0; i < records_.size(); ++i)
            if (!linearSelectionTime(records_[i], keys[i]) || !std::isfinite(keys[i])) return;
        double high = keys.back();
        for (std::size_t i = keys.size() - 1; i-- > 0;) {
            high = std::max(high, keys[i]);
            keys[i] = std::min(keys[i], keys[i + 1]);
        }
        if (!(high - keys[0] < linearScaleReach())) return;
        selectionMax_ = high;
        selectionIndex_ = std::move(keys);
    }

    mutable std::vector<double> selectionIndex_;  // empty: not built since the records changed
    mutable double selectionMax_ = 0;
};

}  // namespace orbits
