#include "WxTraceLog.h"

#include "Log.h"

#include <cstdio>

namespace tarvel {

void WxTraceLog::DoLogTextAtLevel(wxLogLevel level, const wxString& text)
{
    const std::string line = "wx: " + text.utf8_string();
    TraceLog(line);
    if (level <= wxLOG_Warning) {
        std::fputs((line + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
}

void RouteWxLogToTrace()
{
    if (!dynamic_cast<WxTraceLog*>(wxLog::GetActiveTarget()))
        delete wxLog::SetActiveTarget(new WxTraceLog);
}

} // namespace tarvel
