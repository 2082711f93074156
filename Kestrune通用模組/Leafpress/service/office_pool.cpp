/*
 * Lends office helper processes to conversions, one document to one office at a time. convert()
 * gets an office from take() and passes it to give_back() on every outcome, which keeps it in
 * idle_ or drops it; an office not given back would hold its place in running_ for good. mutex_
 * guards idle_ and running_, while starting a helper, converting and ending a worn-out one happen
 * outside it, so a slow office does not hold up the others.
 */
#include "office_pool.h"

#include <stdexcept>
#include <utility>

#include "office_process.h"
#include "service_log.h"

namespace leafpress {

namespace {

using Clock = std::chrono::steady_clock;

// Whole mebibytes, rounded down: 805306368 gives "768 MiB", and so does one byte more.
std::string mebibytes(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

struct OfficePool::Office {
    std::unique_ptr<OfficeProcess> process;
    pid_t pid = -1;
    // Successful conversions only: a refused or timed-out document does not count towards the
    // limit.
    std::size_t conversions = 0;
};

OfficePool::OfficePool(PoolSettings settings, std::function<void(const std::string&)> log)
    : settings_(std::move(settings)), log_(std::move(log)) {}

OfficePool::~OfficePool() {
    // No lock is needed: with no convert() running, every living office is back in idle_.
    for (const std::unique_ptr<Office>& office : idle_) {
        log_("office " + std::to_string(office->pid) + " ended with the service after " +
             std::to_string(office->conversions) + " conversions");
    }
    idle_.clear();  // each helper ends when its stream closes
}

PoolReply OfficePool::convert(int input, int output, const std::function<void(pid_t)>& on_taken) {
    // Only an office that ended before taking the document leads to a second round; every other
    // outcome returns at once.
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<Office> office;
        try {
            office = take();
        } catch (const std::exception& error) {
            // Nothing to give back: take() has already undone its count when it throws.
            return {PoolReply::Kind::failed, error.what()};
        }
        try {
            const bool taken =
                office->process->convert(input, output, settings_.conversion_timeout, on_taken);
            if (taken) {
                // Counted before give_back() compares it with the limit: with a limit of 100, the
                // 100th conversion is the office's last.
                ++office->conversions;
                give_back(std::move(office));
                return {PoolReply::Kind::converted, {}};
            }
        } catch (const OfficeTimeout& error) {
            give_back(std::move(office));
            return {PoolReply::Kind::refused, error.what()};
        } catch (const std::exception& error) {
            // Alive: it refused the document. Dead: it died with the document in hand.
            const bool alive = office->process->running();
            // The state is read before this call, which empties `office` and may destroy the
            // process.
            give_back(std::move(office));
            return {alive ? PoolReply::Kind::refused : PoolReply::Kind::failed, error.what()};
        }
        // It had ended before our request arrived: it never saw the document.
        const std::string ended = office->process->ended();
        give_back(std::move(office));
        if (attempt == 2) {
            return {PoolReply::Kind::failed,
                    "the office ended twice before taking the request (" + ended + ")"};
        }
    }
}

std::unique_ptr<OfficePool::Office> OfficePool::take() {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!idle_.empty()) {
            // The office returned last is taken first; dead ones met on the way are dropped and
            // the search goes on.
            std::unique_ptr<Office> office = std::move(idle_.back());
            idle_.pop_back();
            if (office->process->running()) {
                return office;
            }
            --running_;
            log_("office " + std::to_string(office->pid) + " had ended while idle (" +
                 office->process->ended() + ")");
        }
        if (running_ < settings_.offices) {
            break;
        }
        // After waking, everything is looked at again, since another thread may have taken the
        // office or the place first.
        freed_.wait(lock);
    }
    // Claimed before unlocking, so an office still starting counts: with a limit of 2 and one
    // running, this makes 2 and the next thread waits.
    ++running_;
    lock.unlock();

    const auto start = Clock::now();
    auto office = std::make_unique<Office>();
    try {
        office->process =
            std::make_unique<OfficeProcess>(settings_.helper, settings_.startup_timeout);
    } catch (const std::exception& error) {
        log_(std::string("an office could not start: ") + error.what());
        lock.lock();
        --running_;
        // The place is free again, so one waiting thread wakes and may try a start of its own.
        freed_.notify_one();
        throw;
    }
    office->pid = office->process->pid();
    log_("office " + std::to_string(office->pid) + " started in " + seconds_since(start) + " (" +
         office->process->confinement() + ")");
    return office;
}

void OfficePool::give_back(std::unique_ptr<Office> office) {
    std::string ended;
    if (!office->process->running()) {
        ended = "office " + std::to_string(office->pid) + " ended (" + office->process->ended() +
                ") after " + std::to_string(office->conversions) + " conversions";
    } else if (office->conversions >= settings_.conversions_per_office) {
        // The limit is reached at equality, while an office exactly at the memory ceiling below is
        // kept.
        ended = "office " + std::to_string(office->pid) + " ended after its " +
                std::to_string(office->conversions) + " conversions";
    } else if (const std::size_t resident = office->process->resident_bytes();
               resident > settings_.office_memory_ceiling) {
        ended = "office " + std::to_string(office->pid) + " ended past the memory ceiling (" +
                mebibytes(resident) + " > " + mebibytes(settings_.office_memory_ceiling) + ")";
    }
    if (!ended.empty()) {
        office.reset();  // a running helper ends when its stream closes; outside the lock
        log_(ended);
    }
    const std::lock_guard lock(mutex_);
    if (office) {
        idle_.push_back(std::move(office));
    } else {
        --running_;
    }
    // Either branch lets one waiter go on, with the idle office or with the free place.
    freed_.notify_one();
}

}  // namespace leafpress
