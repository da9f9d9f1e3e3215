// Loads a shared library by name at run time and looks up its entry points
// (dlopen/dlsym on Linux, LoadLibraryW/GetProcAddress on Windows). Used for
// the vendor driver libraries that are optional at run time: the XL driver,
// ControlCAN, CANlib, the CH375 driver and the Dravix adapter library. A
// plain name is looked for first in the program folder, then where the
// system looks; a name with a folder is loaded as given.
//
// A library that is there but cannot be loaded is told apart from one that
// is not there: a library built for the other word size (a 32-bit DLL in a
// 64-bit program) can never load, and the caller must say so rather than
// carry on as if no library were installed.
#pragma once

#include <string>
#include <vector>

namespace tarvel {

// Why the last open found no usable library.
enum class LibraryLoadFailure {
    None,         // the library is open
    NotFound,     // no file under any of the names
    OtherBitness, // a file is there, built for the other word size
    Unloadable,   // a file is there, but the system refused it (see Error)
};

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // `name` is the library's base name ("vxlapi" → libvxlapi.so / vxlapi.dll)
    // or a path to the file. False when it cannot be loaded.
    bool Open(const std::string& name);
    // Tries each exact file name in turn ("libcanlib.so.1", "canlib32.dll"),
    // each first in the program folder, then where the system looks (a name
    // with a folder is loaded as given). False when none loads.
    bool OpenFirstOf(const std::vector<std::string>& fileNames);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    // Null when the library is not open or lacks the name.
    void* Symbol(const char* name) const;
    // Why the last Open failed (empty after success).
    const std::string& Error() const { return error_; }
    // What the last failed Open met; None after success.
    LibraryLoadFailure Failure() const { return failure_; }
    // The file that was there but did not load (OtherBitness, Unloadable),
    // and its word size in bits (0 when it cannot be told).
    const std::string& FailedPath() const { return failedPath_; }
    int FailedBits() const { return failedBits_; }
    // The file the open library was loaded from (empty when not open).
    std::string Path() const;

    static std::string FileNameFor(const std::string& baseName);
    // The folder of the running executable, without a trailing separator.
    static std::string ProgramFolder();
    // The word size this program was built for: 32 or 64.
    static int ProgramBits() { return static_cast<int>(sizeof(void*) * 8); }
    // The word size a library or program file was built for, read from its
    // header (Windows PE or ELF): 32 or 64, 0 when the file cannot be read or
    // is neither.
    static int FileBits(const std::string& path);
    // The same, from the first bytes of such a file.
    static int HeaderBits(const unsigned char* bytes, size_t size);
    // Where an open of that exact file name would find it, first in the
    // program folder, then where the system looks (as far as that can be
    // told without loading it; on Linux only the program folder); empty when
    // it is not there.
    static std::string Find(const std::string& fileName);
    // The file of a library this process has already loaded under that file
    // name (by whichever module loaded it); empty when none is loaded.
    static std::string LoadedPath(const std::string& fileName);

private:
    bool OpenCandidates(const std::vector<std::string>& paths);
    void NoteFailure(const std::string& candidate, const std::string& why);

    void* handle_ = nullptr;
    std::string error_;
    LibraryLoadFailure failure_ = LibraryLoadFailure::None;
    std::string failedPath_;
    int failedBits_ = 0;
};

// "a 32-bit library" / "a 64-bit library" / "a library of another word size".
std::string LibraryBitsText(int bits);

} // namespace tarvel
