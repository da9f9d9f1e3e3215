#include "WriteSession.h"

#include "ShellGlobals.h"
#include "UdsEngine.h"
#include "UdsServices.h"

namespace {

// Language rows of the boxes.
constexpr int kRowErrorCaption = 76;
constexpr int kRowSecurityFailed = 86;
constexpr int kRowSessionFailed = 87;

// A step the program itself refused never reached the ECU: the program says
// why, the page names no failure.
void TellStepFailed(const tarvel::PageContext& context, int textRow)
{
    if (!tarvel::TellLinkRefusal())
        context.prompter.Show(context.texts.Text(textRow), context.texts.Text(kRowErrorCaption),
                              tarvel::MsgIcon::None, tarvel::MsgButtons::Ok);
}

// Every wait pumps events: the user may have disconnected meanwhile.
bool LinkGone()
{
    return EcuConnected.load() != 1;
}

} // namespace

bool EnterWriteSession(const tarvel::PageContext& context)
{
    if (tarvel::UdsDiagnosticSessionControl(0x03) != 1) {
        TellStepFailed(context, kRowSessionFailed);
        return false;
    }
    if (LinkGone())
        return false;
    if (tarvel::UdsSecurityAccess() != 1) {
        TellStepFailed(context, kRowSecurityFailed);
        return false;
    }
    return !LinkGone();
}
