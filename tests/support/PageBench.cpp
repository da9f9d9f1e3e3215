/*
 * Wires the bench into the program's globals. The constructor installs its file chooser, timer
 * factory and CAN port, selects the language and loads its texts, puts the simulated ECU on buses
 * 0 and 1, and builds the connection controller. The destructor takes these out again, closing the
 * CAN device if it is still open. Requests are tracked by a count: ClearRequests remembers how
 * many the ECU has received, and Requests asks the ECU for those after it.
 */
#include "PageBench.h"

#include "LanguageTable.h"
#include "NavigationModel.h"
#include "PageLogicSet.h"
#include "ShellGlobals.h"

#include "AdapterSwitchPort.h"
#include "CanAdapterGlobals.h"
#include "CanAdapterSwitch.h"
#include "UdsServices.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarvel_test {

std::string DataFolder()
{
    return TARVEL_TEST_DATA_DIR;
}

PageBench::PageBench(int language)
{
    tarvel::SetFileChooser(&files);
    tarvel::SetShellTimerFactory(&timers);
    tarvel::SetCanPort(&port);
    LanguageIndex = language;
    tarvel::SetUdsLanguageSource([] { return LanguageIndex; });
    // Throws, so no test runs on a bench without its texts.
    if (!LoadLanguageConfig())
        throw std::runtime_error("the bench cannot load LanguageConfig.xml from " + DataFolder());
    ecu = std::make_unique<sim::SimEcu>(clock);
    ecu->AttachTo(world.Bus(0));
    ecu->AttachTo(world.Bus(1));
    controller = std::make_unique<tarvel::ConnectionController>(pages, timers);
    tarvel::SetPageWorkStopHandler([this] { tarvel::StopPageWork(pages); });
}

PageBench::~PageBench()
{
    tarvel::SetPageWorkStopHandler(nullptr);
    controller.reset();
    if (tarvel::CanDeviceOpen > 0)
        tarvel::CloseCanDevice();
    tarvel::SetCanPort(nullptr);
    tarvel::SetShellTimerFactory(nullptr);
    tarvel::SetFileChooser(nullptr);
    ecu.reset();
    LanguageTable.clear();
}

bool PageBench::Connect(int baudRow)
{
    tarvel::SelectedCanAdapter = 0;
    tarvel::SelectedCanBaud = baudRow;
    controller->OnConnectCan();
    // Cleared after connecting, so the connection probe is left out of Requests().
    ClearRequests();
    return EcuConnected.load() == 1;
}

void PageBench::Disconnect()
{
    controller->OnDisconnectCan();
}

std::vector<std::vector<uint8_t>> PageBench::Requests() const
{
    const uint64_t received = ecu->RequestCount();
    std::vector<std::vector<uint8_t>> since = ecu->RequestsSince(requestsSeen_);
    // Fewer returned than received means the ECU's bounded record has dropped the older ones.
    if (since.size() < received - requestsSeen_)
        ADD_FAILURE() << "the ECU's record holds only the last " << since.size() << " of the "
                      << received - requestsSeen_ << " requests since the bench was cleared";
    return since;
}

void PageBench::ClearRequests()
{
    requestsSeen_ = ecu->RequestCount();
}

} // namespace tarvel_test
