// The Windows replacement on real files (this file is built for Windows
// only): a ReplaceFileW that cannot replace leaves the older file as it was;
// the move after 1176 gives the new file the older one's access control list,
// attributes and creation time, as ReplaceFileW would have; a read-only file
// is refused with the system's reason. The counterpart of the POSIX owner,
// group and permission tests.
#include "FailingFileSystem.h"
#include "FileReplace.h"
#include "FileSave.h"
#include "FileSystem.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>
#include <sddl.h>

namespace {

using tarvel_test::FolderEntries;
using tarvel_test::ReadFileBytes;
using tarvel_test::WriteFileBytes;
using Names = std::vector<std::string>;

std::wstring W(const std::string& path) { return tarvel::Utf8ToWide(path); }

// A file's access control list in the system's text form.
std::string DaclText(const std::string& path)
{
    DWORD size = 0;
    GetFileSecurityW(W(path).c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<unsigned char> descriptor(size ? size : 1);
    if (!GetFileSecurityW(W(path).c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size))
        return "<error " + std::to_string(GetLastError()) + ">";
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
        return "<error " + std::to_string(GetLastError()) + ">";
    const std::string result = tarvel::WideToUtf8(text);
    LocalFree(text);
    return result;
}

// The user the test runs as, in the system's text form ("S-1-5-21-...").
std::string UserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
    unsigned char buffer[512];
    DWORD size = 0;
    const BOOL got = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    LPWSTR text = nullptr;
    if (!got || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return std::string();
    const std::string sid = tarvel::WideToUtf8(text);
    LocalFree(text);
    return sid;
}

bool SetDacl(const std::string& path, const std::string& sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(W(sddl).c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    const BOOL set = SetFileSecurityW(W(path).c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                      descriptor);
    LocalFree(descriptor);
    return set != FALSE;
}

FILETIME CreationTime(const std::string& path)
{
    FILETIME created{};
    HANDLE file = CreateFileW(W(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        GetFileTime(file, &created, nullptr, nullptr);
        CloseHandle(file);
    }
    return created;
}

bool SetCreationTime(const std::string& path, const FILETIME& created)
{
    HANDLE file = CreateFileW(W(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL set = SetFileTime(file, &created, nullptr, nullptr);
    CloseHandle(file);
    return set != FALSE;
}

FILETIME NewYear2001()
{
    SYSTEMTIME day{};
    day.wYear = 2001;
    day.wMonth = 1;
    day.wDay = 1;
    FILETIME time{};
    SystemTimeToFileTime(&day, &time);
    return time;
}

class WindowsFileReplaceTest : public ::testing::Test {
protected:
    WindowsFileReplaceTest() : folder_(tarvel_test::MakeTempFolder("tarvel-winreplace")) {}
    ~WindowsFileReplaceTest() override
    {
        for (const std::string& name : FolderEntries(folder_))
            SetFileAttributesW(W(Path(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::u8path(folder_), ec);
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
};

// Another program holds the older file open and lets no one delete it: the
// replacement fails, the older file is as it was, no backup and no temporary
// file are left, and the save names the system's reason.
TEST_F(WindowsFileReplaceTest, AReplacementThatFailsLeavesTheOlderFileAsItWas)
{
    WriteFileBytes(Path("report.pdf"), "older");
    HANDLE held = CreateFileW(W(Path("report.pdf")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const tarvel::SaveResult saved = tarvel::SaveFileReplacing(Path("report.pdf"), "newer");
    CloseHandle(held);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(saved.Reason().empty());
    EXPECT_EQ(ReadFileBytes(Path("report.pdf")), "older");
    if (saved.KeptPath().empty()) {
        EXPECT_EQ(FolderEntries(folder_), Names{"report.pdf"});
    } else {
        // Kept only when the system left the new content nowhere else.
        EXPECT_EQ(ReadFileBytes(saved.KeptPath()), "newer");
        EXPECT_EQ(FolderEntries(folder_), (Names{"report.pdf", tarvel::PathName(saved.KeptPath())}));
    }

    // Once the older file is free, the same save replaces it.
    ASSERT_TRUE(tarvel::SaveFileReplacing(Path("report.pdf"), "newer"));
    EXPECT_EQ(ReadFileBytes(Path("report.pdf")), "newer");
    EXPECT_EQ(FolderEntries(folder_), Names{"report.pdf"});
}

// ReplaceFileW fails with 1176 and leaves both files under their names; the
// new file is moved in place by hand and must not be readable by more people
// than the older one was.
TEST_F(WindowsFileReplaceTest, TheMoveAfter1176KeepsTheOlderFilesSecurityAndAttributes)
{
    const std::string sid = UserSid();
    ASSERT_FALSE(sid.empty());
    const std::string target = Path("private.ini"), replacement = Path("private.ini.tmp");
    WriteFileBytes(target, "older");
    WriteFileBytes(replacement, "newer");
    // Only the user and the system, not everyone as the folder gives it.
    ASSERT_TRUE(SetDacl(target, "D:P(A;;FA;;;" + sid + ")(A;;FA;;;SY)"));
    const std::string older = DaclText(target);
    ASSERT_NE(older, DaclText(replacement)) << "the new file must start with the folder's rights";
    ASSERT_TRUE(SetFileAttributesW(W(target).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // Wine keeps no creation time on a Linux file system: checked where kept.
    const FILETIME newYear = NewYear2001();
    FILETIME created = {};
    const bool creationKept = SetCreationTime(target, newYear) &&
                              (created = CreationTime(target), CompareFileTime(&created, &newYear) == 0);

    tarvel::ReplaceCalls calls = tarvel::SystemReplaceCalls();
    calls.replace = [](const std::string&, const std::string&, const std::string&) {
        return tarvel::kWinErrorUnableToMoveReplacement;
    };
    const tarvel::ReplaceOutcome outcome = tarvel::ReplaceWithBackup(replacement, target, target + ".old", calls);
    EXPECT_EQ(outcome.error, 0u);
    EXPECT_FALSE(outcome.keepReplacement);
    EXPECT_EQ(ReadFileBytes(target), "newer");
    EXPECT_EQ(DaclText(target), older);
    EXPECT_NE(GetFileAttributesW(W(target).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    if (creationKept) {
        created = CreationTime(target);
        EXPECT_EQ(CompareFileTime(&created, &newYear), 0);
    }
    EXPECT_EQ(FolderEntries(folder_), Names{"private.ini"});

    // When the security cannot be carried over, the older file stays and the
    // new content is kept under its temporary name.
    WriteFileBytes(replacement, "newest");
    calls.carryOver = [](const std::string&, const std::string&) { return uint32_t{ERROR_ACCESS_DENIED}; };
    const tarvel::ReplaceOutcome refused = tarvel::ReplaceWithBackup(replacement, target, target + ".old", calls);
    EXPECT_EQ(refused.error, tarvel::kWinErrorUnableToMoveReplacement);
    EXPECT_TRUE(refused.keepReplacement);
    EXPECT_EQ(ReadFileBytes(target), "newer");
    EXPECT_EQ(ReadFileBytes(replacement), "newest");
    EXPECT_EQ(DaclText(target), older);
}

// The carry-over alone: an access control list that follows the folder's,
// and one of its own.
TEST_F(WindowsFileReplaceTest, TheCarryOverGivesTheAccessControlListAsItStands)
{
    const std::string sid = UserSid();
    ASSERT_FALSE(sid.empty());
    WriteFileBytes(Path("folder-rights.ini"), "a");
    WriteFileBytes(Path("own-rights.ini"), "b");
    ASSERT_TRUE(SetDacl(Path("own-rights.ini"), "D:P(A;;FA;;;" + sid + ")"));
    for (const char* name : {"folder-rights.ini", "own-rights.ini"}) {
        SCOPED_TRACE(name);
        WriteFileBytes(Path("new.tmp"), "new");
        ASSERT_EQ(tarvel::CarryOverReplacedFile(Path(name), Path("new.tmp")), 0u);
        EXPECT_EQ(DaclText(Path("new.tmp")), DaclText(Path(name)));
        EXPECT_EQ(ReadFileBytes(Path("new.tmp")), "new");
    }
    // A file that is not there gives the system's error.
    EXPECT_EQ(tarvel::CarryOverReplacedFile(Path("none.ini"), Path("new.tmp")), uint32_t{ERROR_FILE_NOT_FOUND});
}

// A file the user made read-only is not replaced; the box gives the system's
// reason. (The POSIX counterpart: AReadOnlyTargetStaysAsItWasAndTheReasonIsTheSystems.)
TEST_F(WindowsFileReplaceTest, AReadOnlyFileIsRefusedWithTheSystemsReason)
{
    WriteFileBytes(Path("report.pdf"), "older");
    ASSERT_TRUE(SetFileAttributesW(W(Path("report.pdf")).c_str(), FILE_ATTRIBUTE_READONLY));
    const tarvel::SaveResult saved = tarvel::SaveFileReplacing(Path("report.pdf"), "newer");
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Error(), std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
    EXPECT_EQ(saved.Reason(), std::system_category().message(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFileBytes(Path("report.pdf")), "older");
    EXPECT_EQ(FolderEntries(folder_), Names{"report.pdf"});
}

} // namespace
