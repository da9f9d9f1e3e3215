// The monitor page's pure rules: the period, the rows of one DID's answer
// and the CSV lines.
#include "MonitorFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using monitor::ApplyPeriodRule;

// The edit text is parsed as a number and rounded to one decimal. Text that cannot be parsed, or a
// value outside 1 to 9 before rounding, becomes "1.0" and 1000 ms, so 9.04 is refused even though
// it would round to 9.0. ms is the shown value times 1000: "2.36" gives "2.4" and 2400.
TEST(MonitorPeriod, OutsideOneToNineBecomesOneAndOneDecimalIsKept)
{
    struct Case {
        const char* edit;
        const char* shown;
        int32_t ms;
    };
    const Case cases[] = {
        {"0.5", "1.0", 1000},  {"12", "1.0", 1000},   {"2.34", "2.3", 2300}, {"1", "1.0", 1000},
        {"9", "9.0", 9000},    {"9.04", "1.0", 1000}, {"9.1", "1.0", 1000},  {"0.99", "1.0", 1000},
        {"2.36", "2.4", 2400}, {"-3", "1.0", 1000},   {"abc", "1.0", 1000},  {"4.7", "4.7", 4700},
    };
    for (const Case& c : cases) {
        const auto period = ApplyPeriodRule(c.edit);
        ASSERT_TRUE(period.has_value()) << c.edit;
        EXPECT_EQ(period->text, c.shown) << c.edit;
        EXPECT_EQ(period->ms, c.ms) << c.edit;
    }
    // Only an empty edit gives no period at all.
    EXPECT_FALSE(ApplyPeriodRule("").has_value());
}

// At most four hexadecimal digits are accepted. Five digits, a non-hex letter or an empty string
// give no value.
TEST(MonitorDidNumber, HexadecimalDigitsOnly)
{
    EXPECT_EQ(monitor::DidNumberValue("0051"), 0x0051);
    EXPECT_EQ(monitor::DidNumberValue("F186"), 0xF186);
    EXPECT_FALSE(monitor::DidNumberValue("").has_value());
    EXPECT_FALSE(monitor::DidNumberValue("00G1").has_value());
    EXPECT_FALSE(monitor::DidNumberValue("12345").has_value());
}

// Builds a sub-field with every decoding parameter given: position, bit length, scale, offset,
// number of decimals and unit.
_tagMonitorDIDdesc_Sub_ Sub(const char* name, const char* type, int byteIndex, int startBit, int bits, float conversion,
                            float offset, int decimals, const char* unit = "")
{
    _tagMonitorDIDdesc_Sub_ s;
    s.SubDataName = name;
    s.DataType = type;
    s.ByteIndex = byteIndex;
    s.StartBit = startBit;
    s.BitLenth = bits;
    s.Conversion = conversion;
    s.Offset = offset;
    s.DecimalValid = decimals;
    s.Unit = unit;
    return s;
}

// The DID number doubles as its name, so each case is identified only by its number.
_tagMonitorDIDdesc_ Did(const char* number, std::vector<_tagMonitorDIDdesc_Sub_> subs)
{
    _tagMonitorDIDdesc_ d;
    d.DidNumber = number;
    d.name = number;
    d.SubFields = std::move(subs);
    return d;
}

// One decode case: the bytes of a DID answer, the expected Value text of each row in order, and
// whether an unknown data type must be reported.
struct DecodeCase {
    const char* what;
    _tagMonitorDIDdesc_ did;
    std::vector<uint8_t> data;
    std::vector<std::string> values;
    bool unknownType;
};

// Multi-byte fields are read least significant byte first. D0 07 is 2000, which times 0.01 gives
// 20.0. 41 is 65, and the offset -40 gives 25. E0 2E is 12000, times 0.001 exactly 12.0, which
// shows "-" for 0051 only. 0x3710 = 14096 gives 14.096, which shows "-" for 0054. DF 2E is 11999,
// which rounds to "12.00". For 0092 the raw 0x1A13 is shown in lowercase hex, with its scale and
// offset ignored.
TEST(MonitorRows, DecodeLeastSignificantByteFirstWithTheMonitorsSpecials)
{
    const DecodeCase cases[] = {
        {"scaled, lsb first",
         Did("0050", {Sub("c", "Unsigned", 0, 0, 16, 0.01f, 0, 1), Sub("d", "Unsigned", 2, 0, 16, 0.01f, 0, 1)}),
         {0xD0, 0x07, 0xDB, 0x07},
         {"20.0", "20.1"},
         false},
        {"offset and decimals",
         Did("0056", {Sub("v", "Unsigned", 0, 0, 16, 0.01f, 0, 2), Sub("t", "Unsigned", 2, 0, 8, 1, -40, 0)}),
         {0x6A, 0x09, 0x41},
         {"24.10", "25"},
         false},
        {"0051 at 12.0 shows -",
         Did("0051", {Sub("p", "Unsigned", 0, 0, 16, 0.001f, 0, 2)}),
         {0xE0, 0x2E},
         {"-"},
         false},
        {"0051 below 12.0",
         Did("0051", {Sub("p", "Unsigned", 0, 0, 16, 0.001f, 0, 2)}),
         {0xDF, 0x2E},
         {"12.00"},
         false},
        {"0054 above 12.0 shows -",
         Did("0054", {Sub("p", "Unsigned", 0, 0, 16, 0.001f, 0, 2)}),
         {0x10, 0x27 + 0x10},
         {"-"},
         false},
        {"0053 is not special",
         Did("0053", {Sub("p", "Unsigned", 0, 0, 16, 0.001f, 0, 2)}),
         {0xE0, 0x2E},
         {"12.00"},
         false},
        {"0092 raw hexadecimal",
         Did("0092", {Sub("s", "Unsigned", 0, 0, 16, 0.5f, 3, 2)}),
         {0x13, 0x1A},
         {"1a13"},
         false},
        {"F186 raw hexadecimal", Did("F186", {Sub("s", "Unsigned", 0, 0, 8, 1, 0, 0)}), {0x03}, {"3"}, false},
        {"bit fields",
         Did("0057", {Sub("a", "Unsigned", 0, 0, 1, 1, 0, 0), Sub("b", "Unsigned", 0, 1, 1, 1, 0, 0),
                      Sub("c", "Unsigned", 0, 2, 1, 1, 0, 0)}),
         {0x03},
         {"1", "1", "0"},
         false},
        {"field past the data is empty",
         Did("0052", {Sub("l", "Unsigned", 0, 0, 16, 0.001f, 0, 2), Sub("r", "Unsigned", 2, 0, 16, 0.001f, 0, 2)}),
         {0x9E, 0x07, 0x94},
         {"1.95", ""},
         false},
        {"unknown type is empty and noted",
         Did("0050", {Sub("x", "Float", 0, 0, 16, 1, 0, 0), Sub("y", "Unsigned", 0, 0, 8, 1, 0, 0)}),
         {0x01, 0x02},
         {"", "1"},
         true},
        {"BCD1 is unknown to the monitor", Did("0050", {Sub("x", "BCD1", 0, 0, 8, 1, 0, 0)}), {0x12}, {""}, true},
        {"short BCD is empty", Did("0050", {Sub("x", "BCD", 0, 0, 16, 1, 0, 0)}), {0x12, 0x34}, {""}, false},
        {"BCD", Did("0050", {Sub("x", "BCD", 0, 0, 32, 1, 0, 0)}), {0x12, 0x34, 0xAB, 0x0C}, {"1234AB0C"}, false},
        {"ASCII", Did("0050", {Sub("x", "ASCII", 0, 0, 24, 1, 0, 0)}), {'A', 'B', 'C'}, {"ABC"}, false},
    };
    for (const DecodeCase& c : cases) {
        std::vector<_tagFillMonitordesc_> rows;
        bool unknown = false;
        // Every row must also be numbered from 1 and carry its sub-field's name. Only an
        // undecodable type sets the unknown flag; a BCD field too short for its digits is just
        // left empty.
        monitor::AppendDidRows(c.did, c.data.data(), c.data.size(), rows, unknown);
        ASSERT_EQ(rows.size(), c.values.size()) << c.what;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].Value, c.values[i]) << c.what << " row " << i;
            EXPECT_EQ(rows[i].Number, std::to_string(i + 1)) << c.what;
            EXPECT_EQ(rows[i].SubDataName, c.did.SubFields[i].SubDataName) << c.what;
        }
        EXPECT_EQ(unknown, c.unknownType) << c.what;
    }
}

// With no data, every sub-field still gets a row with its name and unit and an empty value. The
// rows are appended after the one the vector already holds.
TEST(MonitorRows, AFailedReadKeepsEveryRowWithAnEmptyValue)
{
    const auto did = Did("0052", {Sub("Left", "Unsigned", 0, 0, 16, 0.001f, 0, 2, "bar"),
                                  Sub("Right", "Unsigned", 2, 0, 16, 0.001f, 0, 2, "bar")});
    std::vector<_tagFillMonitordesc_> rows(1);
    bool unknown = false;
    monitor::AppendDidRows(did, nullptr, 0, rows, unknown);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].SubDataName, "Left");
    EXPECT_EQ(rows[2].Unit, "bar");
    EXPECT_EQ(rows[1].Value, "");
    EXPECT_EQ(rows[2].Value, "");
}

TEST(MonitorCsv, PlainCellsStayAsTheyAreOthersAreQuotedAndLongOnesCut)
{
    EXPECT_EQ(monitor::CsvCell("20.5"), "20.5");
    EXPECT_EQ(monitor::CsvCell(""), "");
    EXPECT_EQ(monitor::CsvCell("bar-Brake Pressure Left"), "bar-Brake Pressure Left");
    EXPECT_EQ(monitor::CsvCell("a,b"), "\"a,b\"");
    EXPECT_EQ(monitor::CsvCell("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(monitor::CsvCell("two\nlines"), "\"two\nlines\"");
    // Cells longer than 255 bytes are cut to 255 bytes.
    EXPECT_EQ(monitor::CsvCell(std::string(300, 'x')), std::string(255, 'x'));
    // A cut never splits a character: 254 bytes and a two-byte letter.
    const std::string text = std::string(254, 'x') + "\xD0\x96" + "tail";
    // A 255-byte cut would end inside the two-byte letter at bytes 254 and 255, so the cut backs
    // off to 254 bytes.
    EXPECT_EQ(monitor::CsvCell(text), std::string(254, 'x'));
}

TEST(MonitorCsv, HeaderAndValueLinesEndEveryCellWithAComma)
{
    std::vector<_tagFillMonitordesc_> rows = {{"1", "Demand Pressure", "2.00", "bar"},
                                              {"1", "Temp, inside", "25", "degC"}};
    // Each header cell is the unit, "-" and the name, quoted when it holds a comma. Every cell,
    // the last one included, is followed by a comma, and the line ends with a newline, so an empty
    // row list gives just "\n".
    EXPECT_EQ(monitor::CsvHeaderLine(rows), "bar-Demand Pressure,\"degC-Temp, inside\",\n");
    EXPECT_EQ(monitor::CsvValueLine(rows), "2.00,25,\n");
    EXPECT_EQ(monitor::CsvValueLine({}), "\n");
}

} // namespace

namespace {

// Only the number, the name and the sub-field names are set, which is all the renaming cases need.
_tagMonitorDIDdesc_ Identifier(const char* number, const char* name, std::vector<const char*> subFields)
{
    _tagMonitorDIDdesc_ did;
    did.DidNumber = number;
    did.name = name;
    for (const char* sub : subFields) {
        _tagMonitorDIDdesc_Sub_ field;
        field.SubDataName = sub;
        did.SubFields.push_back(field);
    }
    return did;
}

// A sub-field name that two identifiers share reads with the part of its
// identifier's name that tells the two apart; every other name stays.
TEST(MonitorRows, ARepeatedNameGetsThePartOfItsIdentifiersNameThatTellsItApart)
{
    struct Case {
        const char* what;
        std::vector<_tagMonitorDIDdesc_> definitions;
        std::vector<std::vector<std::string>> rows;
    };
    const Case cases[] = {
        {"the word before the number that differs",
         {Identifier("0051", "Demand Pressure", {"Demand Pressure"}),
          Identifier("0052", "Brake Pressures Modulator 1", {"Brake Pressure Left", "Brake Pressure Right"}),
          Identifier("0053", "Brake Pressures Modulator 2", {"Brake Pressure Left", "Brake Pressure Right"})},
         {{"Demand Pressure"},
          {"Brake Pressure Left (Modulator 1)", "Brake Pressure Right (Modulator 1)"},
          {"Brake Pressure Left (Modulator 2)", "Brake Pressure Right (Modulator 2)"}}},
        {"Russian",
         {Identifier("0052", "Давления модулятора 1", {"Тормозное давление слева"}),
          Identifier("0053", "Давления модулятора 2", {"Тормозное давление слева"})},
         {{"Тормозное давление слева (модулятора 1)"}, {"Тормозное давление слева (модулятора 2)"}}},
        {"names without spaces, and names that differ from their first word, stay whole",
         {Identifier("0052", "调节器1制动压力", {"左侧制动压力"}), Identifier("0053", "调节器2制动压力", {"左侧制动压力"}),
          Identifier("0060", "Front axle", {"Speed"}), Identifier("0061", "Rear axle", {"Speed"})},
         {{"左侧制动压力 (调节器1制动压力)"}, {"左侧制动压力 (调节器2制动压力)"}, {"Speed (Front axle)"}, {"Speed (Rear axle)"}}},
        {"three holders: each from the word before where it parts from the one most like it",
         {Identifier("0070", "Valve A 1", {"Current"}), Identifier("0071", "Valve A 2", {"Current"}),
          Identifier("0072", "Valve B 1", {"Current"}), Identifier("0073", "Valve", {"Current"})},
         {{"Current (A 1)"}, {"Current (A 2)"}, {"Current (Valve B 1)"}, {"Current (Valve)"}}},
        {"the same identifier name twice: the identifier's number",
         {Identifier("0080", "Pressures", {"Left"}), Identifier("0081", "Pressures", {"Left"})},
         {{"Left (0080)"}, {"Left (0081)"}}},
    };
    // Each identifier keeps its own name; only the sub-field names change. "Valve A 1" is most
    // like "Valve A 2" and parts from it at the third word, so it gets "A 1". "Valve B 1" parts
    // from "Valve A 1" at the second word, so it gets "Valve B 1". "Front axle" and "Rear axle"
    // differ at their first word, which has no word before it, so both stay whole.
    for (const Case& c : cases) {
        const std::vector<_tagMonitorDIDdesc_> named = monitor::WithRowNames(c.definitions);
        ASSERT_EQ(named.size(), c.rows.size()) << c.what;
        for (size_t d = 0; d < named.size(); ++d) {
            EXPECT_EQ(named[d].name, c.definitions[d].name) << c.what;
            std::vector<std::string> rows;
            for (const auto& sub : named[d].SubFields)
                rows.push_back(sub.SubDataName);
            EXPECT_EQ(rows, c.rows[d]) << c.what << ", identifier " << d;
        }
    }
}

} // namespace
