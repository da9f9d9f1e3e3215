/*
 * Implements the process-wide call log and fault injector, and the per-library view over them.
 * CallRecording objects count active recordings inside the log: the first one to start empties it,
 * the last one to end frees it, and CallLog::Record keeps calls only while the count is above
 * zero. FaultInjector holds armed failures keyed by library and entry-point name, and the next
 * calls of each entry point take them. LibraryLog binds one library name and forwards to
 * SharedCallLog() and SharedFaults().
 */
#include "StandinCallLog.h"

namespace standin {

void CallLog::Record(const std::string& library, const char* name, std::initializer_list<int64_t> args)
{
    // Skips the lock and the allocation when nothing records.
    if (!Recording())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // A recording that ended meanwhile took the log with it.
    if (Recording())
        calls_.push_back(Call{name, std::vector<int64_t>(args), library});
}

std::vector<Call> CallLog::Calls(const std::string& library) const
{
    // Returns a copy, so the caller reads it while other threads go on recording.
    std::lock_guard<std::mutex> lock(mutex_);
    if (library.empty())
        return calls_;
    std::vector<Call> out;
    for (const auto& c : calls_)
        if (c.library == library)
            out.push_back(c);
    return out;
}

void CallLog::Clear(const std::string& library)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (library.empty()) {
        calls_.clear();
        return;
    }
    // Keeps the other libraries' calls in their original order.
    std::vector<Call> kept;
    for (auto& c : calls_)
        if (c.library != library)
            kept.push_back(std::move(c));
    calls_.swap(kept);
}

CallRecording::CallRecording()
{
    CallLog& log = SharedCallLog();
    std::lock_guard<std::mutex> lock(log.mutex_);
    // The count changes under the log mutex, so Record's locked re-check sees it in step with the
    // clearing.
    if (log.recordings_.fetch_add(1, std::memory_order_acq_rel) == 0)
        log.calls_.clear();
}

CallRecording::~CallRecording()
{
    CallLog& log = SharedCallLog();
    std::lock_guard<std::mutex> lock(log.mutex_);
    // Swapping with an empty vector releases the storage as well as the entries.
    if (log.recordings_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        std::vector<Call>().swap(log.calls_);
}

void FaultInjector::Arm(const std::string& library, const std::string& name, int64_t result, unsigned times)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Re-arming the same name replaces its previous failure; times 0 sets forever, so remaining is
    // never decremented.
    failures_[{library, name}] = Failure{result, times, times == 0};
    armed_.store(failures_.size(), std::memory_order_release);
}

bool FaultInjector::Take(const std::string& library, const char* name, int64_t& result)
{
    if (armed_.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = failures_.find({library, name});
    if (it == failures_.end())
        return false;
    result = it->second.result;
    // With times 2, the first Take leaves remaining 1, the second reaches 0 and erases the entry,
    // and a third returns false.
    if (!it->second.forever && --it->second.remaining == 0)
        failures_.erase(it);
    // Keeps armed_ equal to the entry count, so the unlocked test at the top stays exact after
    // every change.
    armed_.store(failures_.size(), std::memory_order_release);
    return true;
}

void FaultInjector::Clear(const std::string& library)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = failures_.begin(); it != failures_.end();)
        it = library.empty() || it->first.first == library ? failures_.erase(it) : std::next(it);
    armed_.store(failures_.size(), std::memory_order_release);
}

CallLog& SharedCallLog()
{
    // Built on first use and shared by every library in the process.
    static CallLog log;
    return log;
}

FaultInjector& SharedFaults()
{
    static FaultInjector faults;
    return faults;
}

void LibraryLog::Record(const char* name, std::initializer_list<int64_t> args) const
{
    SharedCallLog().Record(library_, name, args);
}

std::vector<Call> LibraryLog::Calls() const { return SharedCallLog().Calls(library_); }

// Names and Count each filter a fresh copy of the log through Calls.
std::vector<std::string> LibraryLog::Names() const
{
    std::vector<std::string> names;
    for (const auto& c : Calls())
        names.push_back(c.name);
    return names;
}

size_t LibraryLog::Count(const std::string& name) const
{
    size_t n = 0;
    for (const auto& c : Calls())
        n += c.name == name ? 1 : 0;
    return n;
}

void LibraryLog::Clear() const { SharedCallLog().Clear(library_); }

void LibraryLog::FailCall(const std::string& name, int64_t result, unsigned times) const
{
    SharedFaults().Arm(library_, name, result, times);
}

void LibraryLog::ClearFailures() const { SharedFaults().Clear(library_); }

bool LibraryLog::TakeFailure(const char* name, int64_t& result) const
{
    return SharedFaults().Take(library_, name, result);
}

} // namespace standin
