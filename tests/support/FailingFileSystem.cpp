/*
 * Wraps the real file system so that tests can inject one chosen FileFault. CreateNew refuses
 * outright under NoPermission and ReadOnly; otherwise it opens a real file, records its path, and
 * returns a FailingFile that forwards to it. That file's Write draws on a byte budget shared by
 * all files of this system, via Reserve, and its Flush and Close are logged through Note and may
 * fail. Rename, Remove and Status apply the remaining faults, while reading and links pass
 * straight through. Created, Written and Calls return copies of what was recorded, under the same
 * mutex that guards the writers.
 */
#include "FailingFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include "TestPlatform.h"

namespace tarvel_test {

// Gives a readable fault name for test traces; "?" is returned only for a value outside the
// enumerators.
const char* FaultName(FileFault fault)
{
    switch (fault) {
    case FileFault::None: return "no fault";
    case FileFault::NoRoom: return "no room";
    case FileFault::NoPermission: return "no permission";
    case FileFault::FailingClose: return "failing close";
    case FileFault::FailingFlush: return "failing flush";
    case FileFault::FailingRename: return "failing rename";
    case FileFault::ReadOnlyFile: return "read-only file";
    case FileFault::ReadOnly: return "read-only file system";
    }
    return "?";
}

// Maps each fault to an errno value in the generic category, so callers can compare against
// std::errc. None gives an empty code, which means success. FailingClose and FailingFlush share
// EIO, and NoPermission and ReadOnlyFile share EACCES.
std::error_code FaultError(FileFault fault)
{
    switch (fault) {
    case FileFault::None: return {};
    case FileFault::NoRoom: return std::error_code(ENOSPC, std::generic_category());
    case FileFault::NoPermission: return std::error_code(EACCES, std::generic_category());
    case FileFault::FailingClose: return std::error_code(EIO, std::generic_category());
    case FileFault::FailingFlush: return std::error_code(EIO, std::generic_category());
    case FileFault::FailingRename: return std::error_code(EBUSY, std::generic_category());
    case FileFault::ReadOnlyFile: return std::error_code(EACCES, std::generic_category());
    case FileFault::ReadOnly: return std::error_code(EROFS, std::generic_category());
    }
    return {};
}

class FailingFile : public tarvel::WritableFile {
public:
    FailingFile(FailingFileSystem& owner, std::unique_ptr<tarvel::WritableFile> real, FileFault fault,
                std::string path)
        : owner_(owner), real_(std::move(real)), fault_(fault), path_(std::move(path))
    {
    }

    // Writes as much as the shared room allows, then reports NoRoom if anything was cut short. For
    // example, with room 100 and 80 bytes already written, a Write of 50 reserves 20, writes those
    // 20 to the real file and returns ENOSPC. An error from the real file is returned before this
    // check.
    std::error_code Write(const void* data, size_t size) override
    {
        const size_t fits = owner_.Reserve(size);
        if (fits > 0) {
            if (const std::error_code error = real_->Write(data, fits)) return error;
        }
        return fits < size ? FaultError(FileFault::NoRoom) : std::error_code();
    }
    std::error_code Truncate(uint64_t size) override { return real_->Truncate(size); }
    // The flush is logged even when it fails, so Calls shows the attempt.
    std::error_code Flush() override
    {
        owner_.Note("flush " + path_);
        if (fault_ == FileFault::FailingFlush) return FaultError(fault_);
        return real_->Flush();
    }
    // Only the first Close is logged, and only the first fails under FailingClose, so a second
    // Close succeeds. The real Close runs on every call, and its error takes precedence.
    std::error_code Close() override
    {
        if (!closed_) owner_.Note("close " + path_);
        const std::error_code error = real_->Close();
        if (error) return error;
        const bool first = !closed_;
        closed_ = true;
        if (fault_ == FileFault::FailingClose && first) return FaultError(fault_);
        return {};
    }
    std::error_code CopyAccessFrom(const std::string& path) override { return real_->CopyAccessFrom(path); }

private:
    FailingFileSystem& owner_;
    std::unique_ptr<tarvel::WritableFile> real_;
    FileFault fault_;
    std::string path_;
    bool closed_ = false;
};

FailingFileSystem::FailingFileSystem(FileFault fault, uint64_t room) : fault_(fault), room_(room) {}

std::unique_ptr<tarvel::WritableFile> FailingFileSystem::CreateNew(const std::string& path, std::error_code& error)
{
    // These faults refuse before touching the disk, so no file appears and created_ stays
    // unchanged.
    if (fault_ == FileFault::NoPermission || fault_ == FileFault::ReadOnly) {
        error = FaultError(fault_);
        return nullptr;
    }
    std::unique_ptr<tarvel::WritableFile> real = tarvel::RealFileSystem().CreateNew(path, error);
    if (!real) return nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only files that were really created are listed.
        created_.push_back(path);
    }
    return std::make_unique<FailingFile>(*this, std::move(real), fault_, path);
}

std::error_code FailingFileSystem::Rename(const std::string& from, const std::string& to)
{
    // The call is logged before the fault check, so a refused rename still appears in Calls.
    Note("rename " + from + " " + to);
    if (fault_ == FileFault::FailingRename || fault_ == FileFault::ReadOnly) return FaultError(fault_);
    return tarvel::RealFileSystem().Rename(from, to);
}

std::error_code FailingFileSystem::Remove(const std::string& path)
{
    if (fault_ == FileFault::ReadOnly) return FaultError(fault_);
    return tarvel::RealFileSystem().Remove(path);
}

tarvel::PathStatus FailingFileSystem::Status(const std::string& path)
{
    tarvel::PathStatus status = tarvel::RealFileSystem().Status(path);
    // ReadOnly marks every existing path unwritable; ReadOnlyFile marks only existing non-folders,
    // leaving folders writable. Missing paths are reported as the real system gives them.
    if ((fault_ == FileFault::ReadOnly || (fault_ == FileFault::ReadOnlyFile && !status.folder)) && status.exists) {
        status.writable = false;
        status.refusal = FaultError(fault_);
    }
    return status;
}

std::unique_ptr<tarvel::ReadableFile> FailingFileSystem::OpenForReading(const std::string& path,
                                                                       std::error_code& error)
{
    return tarvel::RealFileSystem().OpenForReading(path, error);
}

std::optional<std::string> FailingFileSystem::ReadLink(const std::string& path)
{
    return tarvel::RealFileSystem().ReadLink(path);
}

std::vector<std::string> FailingFileSystem::Created() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return created_;
}

uint64_t FailingFileSystem::Written() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

std::vector<std::string> FailingFileSystem::Calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void FailingFileSystem::Note(const std::string& call)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
}

size_t FailingFileSystem::Reserve(size_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    size_t fits = size;
    // Only under NoRoom is room_ a limit. Once written_ reaches it, fits is 0. Under other faults
    // every byte fits, and written_ still counts it.
    if (fault_ == FileFault::NoRoom)
        fits = static_cast<size_t>(std::min<uint64_t>(size, room_ > written_ ? room_ - written_ : 0));
    written_ += fits;
    return fits;
}

std::string MakeTempFolder(const std::string& prefix)
{
    // The XXXXXX is replaced in place through &pattern[0], so the returned string is the path of
    // the folder just created.
    std::string pattern = (std::filesystem::temp_directory_path() / std::filesystem::u8path(prefix + "-XXXXXX")).u8string();
    if (!tarvel_test::MakeTempDir(&pattern[0])) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error-code overload turns a missing folder into an empty list instead of an exception.
    // The names are sorted so results do not depend on directory order.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder), ec))
        names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened yields an empty string.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    // trunc replaces the whole file, and no error is reported to the caller.
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace tarvel_test
