// xmllint, the host's XML checker, on an exported file (HostTool.h): from a
// Windows test program under Wine it is the Linux host's xmllint that reads
// the file the program wrote.
#pragma once

#include "HostTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline ::testing::AssertionResult XmllintAcceptsFile(const std::filesystem::path& file)
{
    const tarvel_test::HostToolRun run =
        tarvel_test::RunHostTool({"xmllint", "--noout", tarvel_test::HostPath(file.u8string())}, true);
    if (!run.why.empty())
        return ::testing::AssertionFailure() << "xmllint could not be run: " << run.why;
    if (run.exitCode != 0)
        return ::testing::AssertionFailure() << "xmllint refuses " << file.u8string() << " (exit " << run.exitCode
                                             << "): " << run.output;
    return ::testing::AssertionSuccess();
}
