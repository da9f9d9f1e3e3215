// Putting a finished file in place of an older one on Windows, where the
// replacement goes through ReplaceFileW so the older file's attributes and
// security carry over. ReplaceFileW can fail half-way; what is left on disk
// then depends on its error, and the steps after it decide whether the new
// content survives. Those steps are plain code that every build compiles and
// tests; the system calls sit behind ReplaceCalls.
//
// The older file is moved to a backup name during the replacement, so that
// it is always known where it is: ReplaceFileW without a backup name loses it
// under a name of its own choosing when it fails with 1177.
//
// When the new file has to be moved in place without ReplaceFileW (after
// 1176), it is first given what ReplaceFileW would have carried over from the
// older file: who may read and change it, its attributes and its creation
// time. A move alone would leave it with the rights of its folder, readable
// by people who could not read the older file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarvel {

// The Windows errors the steps tell apart (their winerror.h values).
constexpr uint32_t kWinErrorFileNotFound = 2;               // ERROR_FILE_NOT_FOUND
constexpr uint32_t kWinErrorUnableToMoveReplacement = 1176;  // ERROR_UNABLE_TO_MOVE_REPLACEMENT
constexpr uint32_t kWinErrorUnableToMoveReplacement2 = 1177; // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2

// The system calls of a replacement; each returns 0 or the system's error.
struct ReplaceCalls {
    // ReplaceFileW(target, replacement, backup): the replacement takes the
    // target's name and the older file goes to `backup`.
    std::function<uint32_t(const std::string& target, const std::string& replacement, const std::string& backup)>
        replace;
    // MoveFileExW(from, to) replacing a file at `to`.
    std::function<uint32_t(const std::string& from, const std::string& to)> move;
    std::function<uint32_t(const std::string& path)> remove;
    std::function<bool(const std::string& path)> exists;
    // Gives `to` what ReplaceFileW carries over from the file it replaces
    // (`from`): its security (the access control list, protected from the
    // folder's or not), its attributes and its creation time.
    std::function<uint32_t(const std::string& from, const std::string& to)> carryOver;
};

struct ReplaceOutcome {
    uint32_t error = 0; // 0: the target holds the new content
    // The replacement could not take the target's name and holds the only
    // copy of the new content: it must stay on disk, and the user be told
    // where it is.
    bool keepReplacement = false;
};

// Puts `replacement` in place of `target`, the older file going through
// `backup` (removed again afterwards):
//   - no file at the target: the replacement is moved there;
//   - replaced: done;
//   - 2, the target went away meanwhile: the replacement is moved there;
//   - 1176, the replacement could not be moved: the replacement is given the
//     older file's security, attributes and creation time, then the move is
//     tried once more with MoveFileExW; when either fails the older file
//     stays (or is put back) and the replacement is kept;
//   - 1177, the replacement could not be moved and the older file is under
//     the backup name: the older file is put back in place and the
//     replacement is kept;
//   - any other error: the older file is put back where it is missing; the
//     replacement is kept only when the target is still missing after that.
ReplaceOutcome ReplaceWithBackup(const std::string& replacement, const std::string& target, const std::string& backup,
                                 const ReplaceCalls& calls);

#ifdef _WIN32
// The system's calls, on UTF-8 names: ReplaceFileW, MoveFileExW,
// DeleteFileW, GetFileAttributesW and CarryOverReplacedFile.
ReplaceCalls SystemReplaceCalls();
// What ReplaceFileW carries over from a replaced file, done by hand: the
// access control list of `from` (with its protection from inheritance), its
// hidden, system, archive and not-indexed attributes and its creation time
// given to `to`. Returns 0 or the system's error.
uint32_t CarryOverReplacedFile(const std::string& from, const std::string& to);
#endif

} // namespace tarvel
