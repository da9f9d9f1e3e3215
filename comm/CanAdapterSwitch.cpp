/*
 * Opens, starts, writes to and closes one CAN adapter at a time, sending each call to one of four
 * back-ends that CanBackendOf picks from the adapter's type code. OpenCanDevice validates the
 * adapter and baud rows, closes any adapter already open, fills g_open and then calls the
 * back-end's own open function. It sets CanDeviceOpen to 1 on success, StartCanChannel moves it to
 * 2, and ShutDownOpenAdapter and CloseCanDevice take it back to 0. Opening and starting read the
 * adapter's type, index and channel from g_open, while TransmitCanFrame reads the CanDeviceType,
 * CanDeviceIndex and CanChannel globals. A FineTimerPeriod is held only while an adapter is open.
 */
#include "CanAdapterSwitch.h"

#include "Clock.h"
#include "CanDriverLibraries.h"
#include "DravixBinding.h"
#include "KvaserChannel.h"
#include "Log.h"
#include "TimerResolution.h"
#include "VectorXlDriver.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace tarvel {

// Starts at -1; ResetCanAdapterForTest sets it back to -1, as it does SelectedCanBaud.
std::atomic<int32_t> SelectedCanAdapter{-1};
std::atomic<int32_t> SelectedCanBaud{-1};
// Written by OpenCanDevice; StartCanChannel reads it to pick the Vector bitrate.
std::atomic<int32_t> OpenCanBaudRow{0};
std::atomic<uint32_t> CanDeviceType{0};
std::atomic<uint32_t> CanDeviceIndex{0};
std::atomic<uint32_t> CanChannel{0};
// 0 when closed, 1 after a successful open, 2 after StartCanChannel has started the channel.
std::atomic<int32_t> CanDeviceOpen{0};
// Non-null only between a successful OpenKvaserDevice and the close or reset that drops it;
// Transmit and Start check it before use.
std::unique_ptr<CanlibChannel> KvaserChannel;
// Set by InitVectorDriver; OpenCanDevice's Vector path only reads it and opens nothing itself.
std::atomic<int32_t> VectorDriverReady{0};

// The shipped adapter list, indexed by OpenCanDevice's adapterRow unless a test table replaces it.
const std::array<CanAdapterRow, 4> CanAdapterTable = {{
    {kCanTypeKestrin, "Kestrin@Morvane"},
    {kCanTypeHolvar, "Holvar@Morvane"},
    {kCanTypeKvaser, "Pellix-II@Kvaser"},
    {kCanTypeVector, "VECTOR-XL@Vector"},
}};

// Row 0 is the 500 kbit/s row and row 1 the 125 kbit/s row, which matches StartCanChannel's choice
// for Vector: row 0 gives 500000 and any other row gives 125000.
const std::array<CanBaudRow, 2> CanBaudTable = {{
    {500, 0x00060007, -2, 0x00, 0x1C, {0, 0}},
    {125, 0x001C0011, -4, 0x03, 0x1C, {0, 0}},
}};

// Maps single error bits to texts and ends at the row with a null Text, where CanErrorTexts stops.
const CanErrorTextRow CanErrorTextTable[15] = {
    {0x0001, "CAN控制器内部FIFO溢出"},
    {0x0002, "CAN控制器错误报警"},
    {0x0004, "CAN控制器消极错误"},
    {0x0008, "CAN控制器仲裁丢失"},
    {0x0010, "CAN控制器总线错误"},
    {0x0020, "CAN控制器总线关闭"},
    {0x0100, "设备已经打开"},
    {0x0200, "打开设备错误"},
    {0x0400, "设备没有打开"},
    {0x0800, "缓冲区溢出"},
    {0x1000, "此设备不存在"},
    {0x2000, "装载动态库失败"},
    {0x4000, "执行命令失败错误码"},
    {0x8000, "内存不足"},
    {0, nullptr},
};

namespace {

// The Kvaser path names its adapter this way in its texts.
const char* const kKvaserTraceName = "Pellix_II_Kvaser";
// Built from kUdsResponseId; ControlCanInitRecord puts this pair into the ControlCan init record,
// and the Dravix path uses its own pair.
constexpr uint32_t kUdsAcceptCode = kUdsResponseId << 3; // 0xC6D7C858
constexpr uint32_t kUdsAcceptMask = 0x00000007;

// Guards g_rows and g_rowCount, which SetCanAdapterTableForTest swaps while other callers read
// them.
std::mutex g_tableMutex;
const CanAdapterRow* g_rows = nullptr; // null: the shipped table
size_t g_rowCount = 0;

// The view's copy of the open adapter (UI thread only).
OpenAdapterInfo g_open;

// While an adapter is open the system's timers and sleeps run at 1 ms (on
// Windows they would otherwise last a tick of about 15.6 ms): the link's
// separation times, pumped waits and held waits keep their pace. UI thread
// only, as open and close are.
std::unique_ptr<FineTimerPeriod> g_fineTimer;

// Idempotent: a second open keeps the one FineTimerPeriod already held, and a close with none held
// does nothing.
void HoldFineTimer(bool open)
{
    if (open && !g_fineTimer)
        g_fineTimer = std::make_unique<FineTimerPeriod>();
    else if (!open)
        g_fineTimer.reset();
}

// The format attribute lets GCC and Clang check each call's arguments against the printf string.
std::string Format(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
std::string Format(const char* fmt, ...)
{
    // Two passes: the first measures the output with a null buffer, the second writes it.
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    // The measuring pass uses up its va_list, so it works on a copy and leaves ap for the writing
    // pass.
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    // A zero or negative count (empty output or an encoding error) returns an empty string.
    if (n > 0) {
        // One extra byte holds vsnprintf's terminator; the resize below drops it, so "ID=0x%X"
        // with 0x7E0 gives a size of 8, not 9.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[0], out.size(), fmt, ap);
        out.resize(static_cast<size_t>(n));
    }
    va_end(ap);
    return out;
}

// Points into g_open.name, so the pointer holds only until the next open or reset replaces that
// string.
const char* Name() { return g_open.name.c_str(); }

// Guards every CanBaudTable index in this file: -1 and 2 are rejected, 0 and 1 pass.
bool ValidBaudRow(int32_t row) { return row >= 0 && static_cast<size_t>(row) < CanBaudTable.size(); }

CanInitConfig ControlCanInitRecord(int32_t baudRow)
{
    CanInitConfig cfg{};
    cfg.AccCode = kUdsAcceptCode;
    cfg.AccMask = kUdsAcceptMask;
    // baudRow must already have passed ValidBaudRow; the caller checks it first.
    cfg.Timing0 = CanBaudTable[static_cast<size_t>(baudRow)].Timing0;
    cfg.Timing1 = CanBaudTable[static_cast<size_t>(baudRow)].Timing1;
    return cfg;
}

void TraceBoardInfo(const CanBoardInfo& info)
{
    // The strings come from the device: bound them in case it filled every byte.
    const std::string serial(info.str_Serial_Num, strnlen(info.str_Serial_Num, sizeof info.str_Serial_Num));
    const std::string hwType(info.str_hw_Type, strnlen(info.str_hw_Type, sizeof info.str_hw_Type));
    TraceLog(Format("Message:device\"%s\"<hw:%x,fw:%x,dr:%x,in:%x;irq_Num:%u;can_Num:%u;Serial:%s;hw_Type:%s>",
                    Name(), info.hw_Version, info.fw_Version, info.dr_Version, info.in_Version, info.irq_Num,
                    info.can_Num, serial.c_str(), hwType.c_str()));
}

} // namespace

const CanAdapterRow* CanAdapterRows()
{
    // The lock covers only reading the pointer; the rows it returns stay in the caller's hands.
    std::lock_guard<std::mutex> lock(g_tableMutex);
    return g_rows ? g_rows : CanAdapterTable.data();
}

size_t CanAdapterRowCount()
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    return g_rows ? g_rowCount : CanAdapterTable.size();
}

void SetCanAdapterTableForTest(const CanAdapterRow* rows, size_t count)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    // Only the pointer is kept, not a copy, so a test's rows must outlive every use; null brings
    // back the shipped table.
    g_rows = rows;
    g_rowCount = rows ? count : 0;
}

// Returned by value, so a caller keeps a snapshot that a later open does not change.
OpenAdapterInfo OpenAdapterCopy() { return g_open; }

// Returns the text unchanged.
std::string AnsiToCString(const std::string& text) { return text; }

CanBackend CanBackendOf(uint32_t typeCode)
{
    switch (typeCode) {
    case kCanTypeKestrin:
    case kCanTypeHolvar:
        return CanBackend::ControlCan;
    case kCanTypeKvaser:
        return CanBackend::Kvaser;
    case kCanTypeVector:
        return CanBackend::Vector;
    // Any type code not listed, 0 included, goes to the Dravix back-end.
    default:
        return CanBackend::Dravix;
    }
}

std::string CanErrorTexts(uint32_t errCode)
{
    std::string out;
    // Appends every text whose bit is set in errCode: 0x0021 gives two texts, for bits 0x0001 and
    // 0x0020, each after a ';', and 0 gives an empty string.
    for (const CanErrorTextRow* row = CanErrorTextTable; row->Text; ++row)
        if (errCode & row->Bit)
            out += std::string(";") + row->Text;
    return out;
}

int InitVectorDriver()
{
    const int status = GetVectorCanFunctions().InitDriver();
    // Only XL_SUCCESS marks the driver ready; the raw status is still returned so the caller can
    // report it.
    VectorDriverReady = status == XL_SUCCESS ? 1 : 0;
    return status;
}

int32_t OpenCanDevice(int32_t adapterRow, uint32_t deviceIndex, uint32_t channel, int32_t baudRow,
                      uint32_t filterFlag, uint32_t filterStart, uint32_t filterEnd)
{
    // An out-of-range row would index past the tables; refuse before any
    // adapter is touched.
    const size_t rowCount = CanAdapterRowCount();
    // Checked before the open adapter is closed, so a bad request leaves the current adapter open.
    if (adapterRow < 0 || static_cast<size_t>(adapterRow) >= rowCount || !ValidBaudRow(baudRow)) {
        TraceLog(Format("Error: open device: adapter row %d or baud row %d out of range", adapterRow, baudRow));
        return 0;
    }
    // Opening over an open adapter would leak its handle and leave the old
    // channel on the bus: close it first.
    if (CanDeviceOpen > 0)
        CloseCanDevice();

    // Stored before the back-end is chosen, so StartCanChannel sees the baud row even for Vector,
    // which opens nothing here.
    OpenCanBaudRow = baudRow;
    // Copied by value, so the row no longer depends on the table after this line.
    const CanAdapterRow row = CanAdapterRows()[adapterRow];
    g_open.type = row.TypeCode;
    g_open.name = AnsiToCString(row.DisplayName ? row.DisplayName : "");

    int32_t result = 0;
    switch (CanBackendOf(row.TypeCode)) {
    case CanBackend::ControlCan:
        result = OpenControlCanDevice(deviceIndex, channel, baudRow, filterFlag, filterStart, filterEnd);
        break;
    case CanBackend::Kvaser:
        result = OpenKvaserDevice(deviceIndex, channel, baudRow);
        break;
    case CanBackend::Vector:
        SayCanDriver(GetVectorCanFunctions().DriverLine());
        // Success here depends only on an earlier InitVectorDriver call.
        result = VectorDriverReady == 1 ? 1 : 0;
        break;
    case CanBackend::Dravix:
        result = OpenAdapterDllDevice(deviceIndex, channel, baudRow, filterFlag, filterStart, filterEnd);
        break;
    }
    // Any result other than 1 counts as closed, even if a back-end sets CanDeviceOpen itself, as
    // OpenKvaserDevice does.
    CanDeviceOpen = result == 1 ? 1 : 0;
    HoldFineTimer(result == 1);
    return result;
}

int32_t OpenControlCanDevice(uint32_t deviceIndex, uint32_t channel, int32_t baudRow, uint32_t filterFlag,
                             uint32_t filterStart, uint32_t filterEnd)
{
    if (!ValidBaudRow(baudRow))
        return 0;
    const uint32_t type = g_open.type;
    // Both maker-branded types get the filled record: type 20 also carries
    // its bit rate by reference code, but an unfilled record would hand the
    // library an undefined acceptance filter and timing.
    CanInitConfig cfg = ControlCanInitRecord(baudRow);
    // Recorded before the open is tried, so a failed open still leaves g_open naming the index and
    // channel that were tried.
    g_open.index = deviceIndex;
    g_open.channel = channel;
    // The vendor's library when it is installed, else the stand-in; with
    // neither (or an incomplete library) every call below fails.
    ChooseControlCanDriver();

    TraceLog(Format("Prompt: open device\"%s\"DevType:%d,DevIndex:%d;Channel:%d!", Name(), static_cast<int>(type),
                    static_cast<int>(deviceIndex), static_cast<int>(channel)));
    // From here on, each step that fails closes the device again before returning 0, so a failed
    // open leaves nothing held.
    if (ControlCan().VCI_OpenDevice(type, deviceIndex, 0) != 1) {
        TraceLog(Format("Error: open device\"%s\"%d,%d; failed！", Name(), static_cast<int>(type),
                        static_cast<int>(deviceIndex)));
        return 0;
    }
    // Only the Kestrin type sets its bit rate by reference code, before InitCAN; Holvar relies on
    // the timing in the init record.
    if (type == kCanTypeKestrin) {
        uint32_t reference = CanBaudTable[static_cast<size_t>(baudRow)].ReferenceCode;
        if (ControlCan().VCI_SetReference(type, deviceIndex, channel, 0, &reference) != 1) {
            TraceLog(Format("Warning:\"%s\" DevType:%d,m_dwDeviceInd:%d,Channel:%d;BaudRate:%d;Error setting baud "
                            "rate, failed to open device!",
                            Name(), static_cast<int>(type), static_cast<int>(deviceIndex), static_cast<int>(channel),
                            static_cast<int>(CanBaudTable[static_cast<size_t>(baudRow)].Kbps)));
            ControlCan().VCI_CloseDevice(type, deviceIndex);
            return 0;
        }
    }
    if (ControlCan().VCI_InitCAN(type, deviceIndex, channel, &cfg) != 1) {
        TraceLog(Format("Error: initializes device\"%s\" DevType:%d,m_dwDeviceInd:%d,Channel:%d!", Name(),
                        static_cast<int>(type), static_cast<int>(deviceIndex), static_cast<int>(channel)));
        ControlCan().VCI_CloseDevice(type, deviceIndex);
        return 0;
    }
    // Any nonzero filterFlag turns on the filter here, while the Dravix path below needs exactly
    // 1.
    if (filterFlag != 0) {
        CanFilterRecord entry{1, filterStart, filterEnd};
        // Checked after InitCAN, so an inverted range still closes the device that was already
        // opened.
        if (filterEnd < filterStart) {
            TraceLog(Format("Error: filter range start ID(0x%x)It shouldn't be greater than the end ID(0x%x)!",
                            filterStart, filterEnd));
            ControlCan().VCI_CloseDevice(type, deviceIndex);
            return 0;
        }
        if (ControlCan().VCI_SetReference(type, deviceIndex, channel, 1, &entry) != 1) {
            TraceLog("Error: failed to populate filter entry!");
            ControlCan().VCI_CloseDevice(type, deviceIndex);
            return 0;
        }
        // Reference 1 loads the range and reference 2 makes the table take effect; the order has
        // to stay as it is.
        if (ControlCan().VCI_SetReference(type, deviceIndex, channel, 2, nullptr) != 1) {
            TraceLog("Error: failed to validate the filter table!");
            ControlCan().VCI_CloseDevice(type, deviceIndex);
            return 0;
        }
    }
    // From here on, failures only show up in the trace and do not fail the open.
    CanBoardInfo info{};
    ControlCan().VCI_ReadBoardInfo(type, deviceIndex, &info);
    TraceBoardInfo(info);
    CanErrorInfo err{};
    ControlCan().VCI_ReadErrInfo(type, deviceIndex, channel, &err);
    TraceLog(Format("Message:device\"%s\"[%d,%d]的%d CAN Channel;ErrCode:%u!", Name(), static_cast<int>(type),
                    static_cast<int>(deviceIndex), static_cast<int>(channel), err.ErrCode));
    TraceLog(Format("Message:open device\"%s\" successfully！", Name()));
    return 1;
}

int32_t OpenAdapterDllDevice(uint32_t deviceIndex, uint32_t channel, int32_t baudRow, uint32_t filterFlag,
                             uint32_t filterStart, uint32_t filterEnd)
{
    if (!ValidBaudRow(baudRow))
        return 0;
    const uint32_t type = g_open.type;
    CanInitConfig cfg{};
    cfg.AccCode = 0;
    // An accept-all pair, unlike the UDS acceptance code and mask used on the ControlCan path.
    cfg.AccMask = 0x00FFFFFF;
    cfg.Timing0 = CanBaudTable[static_cast<size_t>(baudRow)].Timing0;
    cfg.Timing1 = CanBaudTable[static_cast<size_t>(baudRow)].Timing1;
    g_open.index = deviceIndex;
    g_open.channel = channel;

    TraceLog(Format("Prompt: open device\"%s\"DevType:%d,DevIndex:%d;Channel:%d!", Name(), static_cast<int>(type),
                    static_cast<int>(deviceIndex), static_cast<int>(channel)));
    const DravixApi* dv = GetDravix();
    const bool opened = dv && dv->OpenDevice(type, deviceIndex, 0) == 1;
    // Which library, and which USB layer it found for the device: the
    // adapter, or the simulated one.
    SayCanDriver(DravixDriverLine(deviceIndex));
    if (!opened) {
        TraceLog(Format("Error: open device\"%s\"%d,%d; failed!", Name(), static_cast<int>(type),
                        static_cast<int>(deviceIndex)));
        return 0;
    }
    if (dv->InitCAN(type, deviceIndex, channel, &cfg) != 1) {
        CanErrorInfo err{};
        dv->ReadErrInfo(type, deviceIndex, channel, &err);
        TraceLog(Format("Error: initializes device\"%s\"[%d,%d] %d CAN Channel;ErrCode:%u!", Name(),
                        static_cast<int>(type), static_cast<int>(deviceIndex), static_cast<int>(channel),
                        err.ErrCode));
        // Each failure after OpenDevice closes the device, as on the ControlCan path.
        dv->CloseDevice(type, deviceIndex);
        return 0;
    }
    if (filterFlag == 1) {
        CanFilterRecord entry{1, filterStart, filterEnd};
        if (filterEnd < filterStart) {
            TraceLog(Format("Error: filter range start ID(0x%x)It shouldn't be greater than the end ID(0x%x)!",
                            filterStart, filterEnd));
            dv->CloseDevice(type, deviceIndex);
            return 0;
        }
        if (dv->SetReference(type, deviceIndex, channel, 1, &entry) != 1) {
            TraceLog("Error: failed to populate filter entry!");
            dv->CloseDevice(type, deviceIndex);
            return 0;
        }
        if (dv->SetReference(type, deviceIndex, channel, 2, nullptr) != 1) {
            TraceLog("Error: failed to validate the filter table!");
            dv->CloseDevice(type, deviceIndex);
            return 0;
        }
    }
    CanBoardInfo info{};
    dv->ReadBoardInfo(type, deviceIndex, &info);
    TraceBoardInfo(info);
    CanErrorInfo err{};
    dv->ReadErrInfo(type, deviceIndex, channel, &err);
    TraceLog(Format("Message:device\"%s\"[%d,%d] %d CAN Channel;ErrCode:%u!", Name(), static_cast<int>(type),
                    static_cast<int>(deviceIndex), static_cast<int>(channel), err.ErrCode));
    TraceLog(Format("Message:open device\"%s\" successfully！", Name()));
    return 1;
}

int32_t OpenKvaserDevice(uint32_t deviceIndex, uint32_t channel, int32_t baudRow)
{
    if (!ValidBaudRow(baudRow))
        return 0;
    // Drops any earlier channel and marks the adapter closed before the driver is chosen, so a
    // failure below leaves no stale channel behind.
    CanDeviceOpen = 0;
    KvaserChannel.reset();
    const CanDriverChoice driver = ChooseCanlibDriver();
    // Any other kind of driver returns 0 without logging.
    if (driver.kind != CanDriverKind::Vendor && driver.kind != CanDriverKind::Standin)
        return 0;
    KvaserChannel = std::make_unique<CanlibChannel>();
    TraceLog(Format("Prompt:open device\"%s\"DevIndex:%d;Channel:%d!", kKvaserTraceName,
                    static_cast<int>(deviceIndex), static_cast<int>(channel)));

    // Logs the library's text for the status, then drops the channel, so every failure path leaves
    // KvaserChannel null and returns 0.
    auto fail = [&](int status, const char* templ) {
        char text[128] = {};
        CanlibChannel::GetErrorText(status, text, sizeof text);
        // Ends the buffer with a terminator whatever GetErrorText wrote into it.
        text[sizeof text - 1] = '\0';
        TraceLog(Format(templ, kKvaserTraceName, static_cast<int>(deviceIndex), static_cast<int>(channel), status,
                        text));
        KvaserChannel.reset();
        return 0;
    };

    // Any handle CANlib gives back is usable; only a negative result is an
    // error (the first handle is 0, but a later one need not be).
    int status = KvaserChannel->Open(static_cast<int>(channel), 8);
    if (status < 0)
        return fail(status, "Error:device\"%s\"[%d]  %d CAN channel;ErrCode:%d;%s");
    uint32_t timerScale = 100;
    status = KvaserChannel->IoCtl(6, &timerScale, 4);
    // From here on, only zero counts as success.
    if (status != 0)
        return fail(status, "Error:device\"%s\"[%d]的 %d CAN channel;ErrCode:%d：%s");
    status = KvaserChannel->SetBusParams(CanBaudTable[static_cast<size_t>(baudRow)].CanlibBitrate, 0, 0, 0, 0, 0);
    if (status != 0)
        return fail(status, "Error:device\"%s\"[%d]  %d CAN channel;ErrCode:%d：%s");
    TraceLog(Format("Message:open device\"%s\"  successfully！", kKvaserTraceName));
    CanDeviceOpen = 1;
    return 1;
}

int32_t StartCanChannel()
{
    // Only state 1 may start: starting twice or starting a closed adapter returns 0 and leaves the
    // state as it was.
    if (CanDeviceOpen != 1)
        return 0;
    const uint32_t type = g_open.type;
    const uint32_t index = g_open.index;
    const uint32_t channel = g_open.channel;
    bool ok = false;
    switch (CanBackendOf(type)) {
    case CanBackend::Dravix: {
        const DravixApi* dv = GetDravix();
        ok = dv && dv->StartCAN(type, index, channel) == 1;
        break;
    }
    case CanBackend::Kvaser:
        if (KvaserChannel) {
            KvaserChannel->IoCtl(10, nullptr, 0);
            // Neither IoCtl result is checked; only BusOn decides success.
            KvaserChannel->IoCtl(11, nullptr, 0);
            ok = KvaserChannel->BusOn() == 0;
        }
        break;
    case CanBackend::Vector:
        ok = GetVectorCanFunctions().ActivateWithBitrate(OpenCanBaudRow == 0 ? 500000u : 125000u) == XL_SUCCESS;
        break;
    case CanBackend::ControlCan:
        ok = ControlCan().VCI_StartCAN(type, index, channel) == 1;
        break;
    }
    if (ok) {
        TraceLog(Format("Message: device\"%s\"[%d,%d], %d channel started successfully！", Name(),
                        static_cast<int>(type), static_cast<int>(index), static_cast<int>(channel)));
        // State 2 means started; ShutDownOpenAdapter treats it like 1.
        CanDeviceOpen = 2;
        return 1;
    }
    TraceLog(Format("Message: device\"%s\"[%d,%d], %d Channel startup failed！", Name(), static_cast<int>(type),
                    static_cast<int>(index), static_cast<int>(channel)));
    return 0;
}

int32_t TransmitCanFrame(uint32_t id, int32_t length, std::vector<uint8_t> data, const std::string& caption,
                         uint8_t extended)
{
    // Every frame goes out with a 29-bit identifier, whatever the caller asked.
    extended = 1;
    // Clamped to 0..8; e.g. length 12 with 3 bytes of data copies 3 bytes.
    if (length > 8)
        length = 8;
    if (length < 0)
        length = 0;
    // Never read past what the caller actually handed over.
    const size_t take = std::min(static_cast<size_t>(length), data.size());

    // Zero-initialised and always sent as 8 bytes, so bytes not copied go out as zeros: a 2-byte
    // request carries 6 zero bytes.
    CanFrameRecord frame{};
    frame.ID = id;
    frame.ExternFlag = 1;
    frame.DataLen = 8;
    if (take > 0)
        std::memcpy(frame.Data, data.data(), take);

    // Reads the globals, not g_open, so whatever set CanDeviceType, CanDeviceIndex and CanChannel
    // decides the target.
    const uint32_t type = CanDeviceType;
    const uint32_t index = CanDeviceIndex;
    const uint32_t channel = CanChannel;
    bool ok = false;
    switch (CanBackendOf(type)) {
    case CanBackend::ControlCan:
        // Sets reference 3 before each send, but only for Kestrin; the Dravix path below does the
        // same for every type.
        if (type == kCanTypeKestrin) {
            uint32_t value = 10;
            ControlCan().VCI_SetReference(type, index, channel, 3, &value);
        }
        ok = ControlCan().VCI_Transmit(type, index, channel, &frame, 1) == 1;
        break;
    case CanBackend::Kvaser:
        // With no channel open nothing can be sent; saying so keeps the
        // ISO-TP layer from waiting for an answer to a frame never sent.
        if (KvaserChannel)
            ok = KvaserChannel->Write(static_cast<long>(id), frame.Data, 8, extended ? 4u : 2u) == 0;
        break;
    case CanBackend::Vector: {
        XLevent ev;
        std::memset(&ev, 0, sizeof ev);
        ev.tag = XL_TRANSMIT_MSG;
        // extended is 1 here too, so the identifier always carries XL_CAN_EXT_MSG_ID.
        ev.tagData.msg.id = extended ? (id | XL_CAN_EXT_MSG_ID) : id;
        ev.tagData.msg.flags = 0;
        ev.tagData.msg.dlc = 8;
        std::memcpy(ev.tagData.msg.data, frame.Data, 8);
        ok = GetVectorCanFunctions().Transmit(&ev, 1) == XL_SUCCESS;
        break;
    }
    case CanBackend::Dravix:
        if (const DravixApi* dv = GetDravix()) {
            uint32_t value = 10;
            dv->SetReference(type, index, channel, 3, &value);
            ok = dv->Transmit(type, index, channel, &frame, 1) == 1;
        }
        break;
    }

    // The trace line holds the caption, the identifier and all 8 data bytes, followed by either
    // the success or the failure suffix.
    std::string text = caption + Format(" ID=0x%X;", id);
    for (int i = 0; i < 8; ++i)
        text += Format("0x%X ", frame.Data[i]);
    if (ok) {
        text += ";写入成功";
        text += Format(";Device Type:%d;Channel:%d", static_cast<int>(type), static_cast<int>(channel));
        TraceLog(text);
        return 1;
    }
    CanErrorInfo err{};
    // Only ControlCan and Dravix have an error record; Kvaser and Vector failures log ErrCode
    // 0x0000 with no error texts.
    switch (CanBackendOf(type)) {
    case CanBackend::ControlCan:
        ControlCan().VCI_ReadErrInfo(type, index, channel, &err);
        break;
    case CanBackend::Dravix:
        if (const DravixApi* dv = GetDravix())
            dv->ReadErrInfo(type, index, channel, &err);
        break;
    default:
        break;
    }
    text += "，写入失败";
    text += Format(";Device Type:%d;DeviceInd:%d;Channel:%d;ErrCode:0x%04x", static_cast<int>(type),
                   static_cast<int>(index), static_cast<int>(channel), err.ErrCode);
    text += CanErrorTexts(err.ErrCode);
    TraceLog(text);
    return 0;
}

namespace {

// Shuts the open back-end down (no wait).
void ShutDownOpenAdapter()
{
    // Does nothing unless an adapter was opened (state 1 or 2); it uses the type, index and
    // channel recorded in g_open.
    if (CanDeviceOpen <= 0)
        return;
    const uint32_t type = g_open.type;
    const uint32_t index = g_open.index;
    const uint32_t channel = g_open.channel;
    switch (CanBackendOf(type)) {
    case CanBackend::ControlCan:
        ControlCan().VCI_ResetCAN(type, index, channel);
        ControlCan().VCI_ClearBuffer(type, index, channel);
        ControlCan().VCI_CloseDevice(type, index);
        break;
    case CanBackend::Kvaser:
        // Dropping the channel object is the whole close for Kvaser; no reset or buffer clear is
        // done.
        KvaserChannel.reset();
        break;
    case CanBackend::Vector:
        GetVectorCanFunctions().Deactivate();
        break;
    case CanBackend::Dravix:
        if (const DravixApi* dv = GetDravix()) {
            dv->ResetCAN(type, index, channel);
            dv->ClearBuffer(type, index, channel);
            dv->CloseDevice(type, index);
        }
        break;
    }
    TraceLog(Format("Message:Close%s device successfully！", Name()));
}

} // namespace

int32_t CloseCanDevice()
{
    // Lets frames still in the adapter's queue go out before it is reset.
    GetClock().SleepMs(500);
    // Runs after the pause even when nothing is open, in which case it does nothing and only the
    // flags below change.
    ShutDownOpenAdapter();
    CanDeviceOpen = 0;
    HoldFineTimer(false);
    // Always 1, even when no adapter was open.
    return 1;
}

void ResetCanAdapterForTest()
{
    // Runs before the driver libraries are reset, because the shutdown still calls into them;
    // unlike CloseCanDevice it does not pause first.
    ShutDownOpenAdapter();
    ResetCanDriverLibrariesForTest();
    KvaserChannel.reset();
    g_open = OpenAdapterInfo{};
    SelectedCanAdapter = -1;
    SelectedCanBaud = -1;
    OpenCanBaudRow = 0;
    CanDeviceType = 0;
    CanDeviceIndex = 0;
    CanChannel = 0;
    CanDeviceOpen = 0;
    // Drops the fine timer period as a real close does, so the next test starts without one.
    HoldFineTimer(false);
    VectorDriverReady = 0;
}

} // namespace tarvel
