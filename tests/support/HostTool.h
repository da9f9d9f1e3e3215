// Runs a command-line tool of the machine the tests run on (poppler's
// pdftotext, qpdf, xmllint, ...) on a file a test wrote, the same way from a
// Linux test program and from a Windows test program under Wine.
//
//   Linux          the tool is started directly.
//   Wine           the tool is the Linux host's: Wine starts a Linux program
//                  by its path, but hands it no pipe and gives back no exit
//                  status, so a small shell bridge (/bin/sh on the host)
//                  runs the tool and writes its output and then its exit
//                  status into files of a fresh temporary folder, which the
//                  test program waits for. File names given to the tool must
//                  be the host's names of the files (HostPath).
//   Windows        the tool is a Windows program found on PATH.
#pragma once

#include <string>
#include <vector>

namespace tarvel_test {

struct HostToolRun {
    int exitCode = -1;  // -1 when the tool could not be run
    std::string output; // its standard output (with its standard error when asked)
    std::string why;    // why it could not be run; empty when it ran
};

// Runs argv[0] (found on the host's PATH) with the other arguments, none of
// them expanded by a shell.
HostToolRun RunHostTool(const std::vector<std::string>& argv, bool withStandardError = false);

// The name under which the tool sees the file `path` (UTF-8): under Wine the
// Linux path of that Windows path (the file need not exist yet), elsewhere
// `path` itself.
std::string HostPath(const std::string& path);

// Empty when `tool` can be run; otherwise why not, naming the tool.
std::string HostToolMissing(const std::string& tool);

// True for a Windows program running under Wine.
bool UnderWine();

// True where the host's tools belong to the test setup (scripts/install-deps.sh
// installs them on Linux, and a Windows program under Wine uses the Linux
// host's): a missing tool is then a fault of the setup, not a reason to skip.
bool HostToolsExpected();

} // namespace tarvel_test

// For a test (or its SetUp) that needs the host's `tool` (a C string): fails
// where the host's tools are expected and it is missing, else skips naming it.
// (GoogleTest's macros, from the test's own includes.)
#define TARVEL_NEEDS_HOST_TOOL(tool)                                           \
    do {                                                                       \
        const std::string tarvelToolMissing = ::tarvel_test::HostToolMissing(tool); \
        if (!tarvelToolMissing.empty()) {                                      \
            if (::tarvel_test::HostToolsExpected())                            \
                FAIL() << tarvelToolMissing;                                   \
            GTEST_SKIP() << tarvelToolMissing;                                 \
        }                                                                      \
    } while (false)
