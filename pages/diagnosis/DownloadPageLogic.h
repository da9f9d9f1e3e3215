// What the program-download page decides, apart from its window: loading the
// ECU software file (Open File), the checks before a download (Start
// Download), Cancel, the connection message's list lines, and the page's
// start-up and clean-up. The page window forwards its buttons and the
// connection message here and shows DownloadPageState.
#pragma once

#include "DownloadPageState.h"
#include "PageHostTable.h"
#include "PageLogic.h"
#include "ShowingPace.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The page's fixed texts (the page does not follow the language).
extern const char* const kDownloadBusyOpenText;  // Open File while a download runs
extern const char* const kNoFilesOpenedText;
extern const char* const kNotH86Text;
extern const char* const kCantOpenText;          // followed by the path
extern const char* const kFileLoadedText;
extern const char* const kNoH86FileText;         // Start Download without a file
extern const char* const kDownloadBusyStartText; // Start Download while blocks are sent
extern const char* const kDownloadAbortedText;   // Cancel
extern const char* const kEcuDisconnectedText;
extern const char* const kEcuConnectedText;
extern const char* const kDownloadingText;

enum class StartDownloadOutcome {
    NotConnected, // the not-connected box was shown
    NoFile,       // no file loaded: box
    Running,      // blocks are being sent: list line
    LinkBusy,     // the program could not give the link to the download: box, nothing sent
    Closing,      // the program closes meanwhile: nothing sent, nothing shown
    Ready,        // every check passed; the sequence runs from here
};

class DownloadPageLogic : public tarvel::PageLogic {
public:
    static constexpr int kTab = tarvel::TabProgramDownload;
    // While blocks go out, their progress shows at the pace the eye needs,
    // not after every block: showing it takes the window's thread, and the
    // next block waits for it. A progress held back shows at most this long
    // after the one shown before it; the full bar and everything else (a
    // line, the bar back at 0, Cancel) show at once.
    static constexpr uint32_t kProgressShowMs = 100;

    // The page's start-up, while the view creates its pages: Cancel is
    // disabled and the UDS link is reset (time-out, both sides, block length).
    explicit DownloadPageLogic(const tarvel::PageContext& context);
    // The page's clean-up: the stop flag is raised, a running download gets
    // 20 ms to see it, then the UDS buffers are emptied.
    ~DownloadPageLogic() override;

    const DownloadPageState& State() const { return state_; }

    // "Open File": chooses, checks, reads and publishes an ECU software file.
    // A file that is refused, or a cancelled choice, leaves the previously
    // loaded image, its versions and FileLoaded as they were.
    void OnOpenFile();
    // "Start Download": the checks before the sequence; the download sequence
    // itself runs from SetDownloadSequence's callback once they pass.
    StartDownloadOutcome OnStartDownload();
    // "Cancel": stops a running download between two blocks.
    void OnCancel();
    // The connection message, sent by connect, disconnect and the navigation
    // guards while a download runs: one list line.
    void OnConnectionChanged();
    // The main window is about to close: while a download runs the user is
    // asked first (the ECU is left without valid software); once agreed the
    // download ends at its next check without a box.
    bool MayClose() override;
    // The user agreed to close the program during a download.
    bool ClosingProgram() const { return closingProgram_; }

    // Where the download sequence plugs in: called by OnStartDownload once
    // every check passed. The page starts with the UDS programming sequence
    // (DownloadSequence.h); null stops Start Download after the checks.
    void SetDownloadSequence(std::function<void(DownloadPageLogic&)> sequence) { sequence_ = std::move(sequence); }

    // For the download sequence: the list, the progress display, Cancel.
    void AppendMessage(const std::string& line);
    // The state holds the progress at once; the page shows it at the pace
    // above (kProgressShowMs).
    void SetProgress(int position, int range, const std::string& percentText);
    void ResetProgress();
    void EnableCancel(bool enabled);
    // True while the sequence runs (its waits pump events into this page).
    bool SequenceRunning() const { return sequenceRunning_; }
    // While the ECU restarts with its new software: the download itself is
    // over, so the program closes without its question.
    void SetAwaitingRestart(bool awaiting) { awaitingRestart_ = awaiting; }
    // Once the sequence has ended and only tells its end (its line, its box,
    // the pages reading the new software): nothing of the download runs, so
    // the program closes without its question.
    void SetSequenceEnded() { sequenceEnded_ = true; }
    // The download succeeded and the restarted ECU answered. Should the link
    // be lost within kNotBackWindowMs after this, the list says that the ECU
    // did not come back from its restart.
    void NoteDownloadSucceeded();
    static constexpr uint64_t kNotBackWindowMs = 10000;

private:
    void Box(int textRow);
    // Tells the page to show the state, the progress held back included.
    void Show() { pace_.Now(); }
    // Start Download's last step: waits for the link, then runs the sequence.
    StartDownloadOutcome StartWhenTheLinkIsFree();

    DownloadPageState state_;
    std::function<void(DownloadPageLogic&)> sequence_;
    bool sequenceRunning_ = false;
    // Start Download waits for the link: a second click meanwhile is refused
    // as during the download.
    bool starting_ = false;
    bool closingProgram_ = false;
    bool awaitingRestart_ = false;
    bool sequenceEnded_ = false;
    bool succeeded_ = false;
    uint64_t succeededAtMs_ = 0;
    tarvel::ShowingPace pace_;
};

// How a software file's version shows in the message list: its characters
// (the four bytes are character codes, trailing zeros dropped), the bytes in
// hexadecimal when they are not all printable, and empty when all four are 0.
std::string SoftwareVersionText(const std::vector<uint8_t>& version);
