// The Data Flow page's rows in every language, as the page shows them with
// every identifier checked: the shipped definition files, through the page's
// logic and its worker, against the simulated ECU. No two rows read alike
// (the two modulators' left and right brake pressures among them), and no
// two columns of a recording do.
#include "ABSMonitorLogic.h"

#include "CanAdapterGlobals.h"
#include "CanAdapterSwitch.h"
#include "DiagnosisGlobals.h"
#include "MonitorFormat.h"
#include "PageHostTable.h"
#include "ShellGlobals.h"
#include "UdsEngine.h"

#include "MonitorTestLink.h"
#include "PageBench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kLanguages[] = {"Chinese", "English", "Russian", "Spanish", "Portuguese"};

class MonitorRowNames : public ::testing::TestWithParam<int> {
protected:
    MonitorRowNames() : bench(GetParam()) {}

    void TearDown() override
    {
        if (logic)
            logic->Stop();
    }

    void OpenLink() { tarvel_test::OpenMonitorLink(); }

    bool RunUntil(const std::function<bool()>& done) { return tarvel_test::RunUiWorkUntil(bench, done); }

    tarvel_test::PageBench bench;
    ABSMonitorLogic* logic = nullptr;
};

TEST_P(MonitorRowNames, NoTwoRowsOfThePageReadAlike)
{
    logic = dynamic_cast<ABSMonitorLogic*>(bench.pages.Logic(tarvel::TabMonitor));
    ASSERT_NE(logic, nullptr);
    logic->OnReloadDefinitions();
    ASSERT_FALSE(MonitorDidList.empty());
    size_t subFields = 0;
    for (const auto& did : MonitorDidList)
        subFields += did.SubFields.size();

    OpenLink();
    logic->OnSelectAll(true);
    logic->OnDisplay();
    ASSERT_TRUE(RunUntil([&] { return logic->State().rows.size() == subFields; }));
    logic->OnDisplay();
    const std::vector<_tagFillMonitordesc_> rows = logic->State().rows;

    std::map<std::string, size_t> rowOf;
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto [seen, added] = rowOf.emplace(rows[r].SubDataName, r + 1);
        EXPECT_TRUE(added) << "rows " << seen->second << " and " << r + 1 << " both read \"" << rows[r].SubDataName
                           << "\"";
    }
    std::istringstream header(monitor::CsvHeaderLine(rows));
    std::map<std::string, size_t> columnOf;
    size_t column = 0;
    for (std::string cell; std::getline(header, cell, ',');) {
        if (cell == "\n")
            break;
        ++column;
        const auto [seen, added] = columnOf.emplace(cell, column);
        EXPECT_TRUE(added) << "columns " << seen->second << " and " << column << " both read \"" << cell << "\"";
    }
    EXPECT_EQ(column, rows.size());

    // The end-of-line pages still find the pressures by their own names.
    for (const auto& did : MonitorDidList)
        if (did.DidNumber == "0052" || did.DidNumber == "0053") {
            ASSERT_EQ(did.SubFields.size(), 2u) << did.DidNumber;
            EXPECT_EQ(did.SubFields[0].SubDataName, bench.Context().texts.Text(404)) << did.DidNumber;
            EXPECT_EQ(did.SubFields[1].SubDataName, bench.Context().texts.Text(405)) << did.DidNumber;
        }
}

INSTANTIATE_TEST_SUITE_P(Languages, MonitorRowNames, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int>& info) { return kLanguages[info.param]; });

} // namespace
