// For test programs that start wx themselves: wx's messages go to the test's
// log and a wx assertion fails the test, so no run ever stops on a box of wx's.
#pragma once

#include <gtest/gtest.h>
#include <wx/log.h>

namespace tarvel_test {

inline void SendWxMessagesToTestLog()
{
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
        ADD_FAILURE() << "wx assertion " << cond << " " << msg << " in " << func << " at " << file << ":" << line;
    });
}

} // namespace tarvel_test
