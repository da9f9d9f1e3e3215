// wx's own messages (an image it cannot load, a file it cannot open) go to
// the program's trace, never to a box of wx's: the program tells the user what
// matters in its own boxes, and a missing picture is skipped (and logged).
// Errors and warnings also go to standard error, so a test's log shows them.
#pragma once

#include <wx/log.h>

namespace tarvel {

class WxTraceLog : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override;
};

// Makes WxTraceLog wx's log target (once per process is enough; again is harmless).
void RouteWxLogToTrace();

} // namespace tarvel
