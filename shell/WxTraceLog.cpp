#include "WxTraceLog.h"

#include "Log.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

namespace tarvel {

namespace {

constexpr size_t kMostWaiting = 100;

struct UserMessages {
    std::mutex lock;
    std::function<void(const std::string&)> sink;
    std::deque<std::string> waiting;
    bool delivering = false;
};

UserMessages& Messages()
{
    static UserMessages messages;
    return messages;
}

// Hands what waits to the sink, in order, while there is one. A message that
// the sink itself causes is delivered after the one it is showing, never
// inside it.
void Deliver(std::unique_lock<std::mutex>& hold)
{
    UserMessages& m = Messages();
    if (m.delivering)
        return;
    m.delivering = true;
    while (m.sink && !m.waiting.empty()) {
        const std::string next = std::move(m.waiting.front());
        m.waiting.pop_front();
        const std::function<void(const std::string&)> sink = m.sink;
        hold.unlock();
        sink(next);
        hold.lock();
    }
    m.delivering = false;
}

void ShowToUser(const std::string& line)
{
    UserMessages& m = Messages();
    std::unique_lock<std::mutex> hold(m.lock);
    m.waiting.push_back(line);
    while (m.waiting.size() > kMostWaiting)
        m.waiting.pop_front();
    Deliver(hold);
}

void ToStandardError(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

// An error of wx: traced, on standard error and in front of the user.
void ReportError(const std::string& text)
{
    TraceLog("wx: " + text);
    ToStandardError("wx: " + text);
    ShowToUser(text);
}

} // namespace

void WxTraceLog::DoLogTextAtLevel(wxLogLevel level, const wxString& text)
{
    if (level <= wxLOG_Warning)
        ReportError(text.utf8_string());
    else
        TraceLog("wx: " + text.utf8_string());
}

void RouteWxLogToTrace()
{
    if (!dynamic_cast<WxTraceLog*>(wxLog::GetActiveTarget()))
        delete wxLog::SetActiveTarget(new WxTraceLog);
}

void SetWxMessageSink(std::function<void(const std::string&)> sink)
{
    UserMessages& m = Messages();
    std::unique_lock<std::mutex> hold(m.lock);
    m.sink = std::move(sink);
    Deliver(hold);
}

void ReportWxAssertion(const std::string& file, int line, const std::string& function, const std::string& condition,
                       const std::string& message)
{
    std::string text = "wx assertion \"" + condition + "\" failed";
    if (!message.empty())
        text += ": " + message;
    text += " (" + function + ", " + file + ":" + std::to_string(line) + ")";
    ReportError(text);
}

} // namespace tarvel
