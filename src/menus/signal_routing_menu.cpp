/*
 * Draws the routing diagram and lets the user change its switches. Each redraw paints the fixed
 * diagram, which already shows every switch at value 0. It then overlays one glyph per
 * kSwitchCells entry, chosen by the current CommonConfig field. A typed number goes through
 * applyRoutingEntry, which looks it up in kEntries to get the field and the value to store. The
 * loop then redraws, so the new position shows at once.
 */
#include "menus/signal_routing_menu.h"

#include <array>

#include "menus/menu_engine.h"

namespace qrx {

namespace {

constexpr std::uint8_t kNormal = 0x1F;  // bright white on blue
constexpr std::uint8_t kSwitch = 0x1A;  // bright green on blue

// Rows 3 to 22 with every switch in its 0 position; the switch cells are
// drawn over it.
constexpr std::array<const char*, 20> kDiagram{
    "       │                     │                     │                     │",
    "  ┌────▼────┐           ┌────▼────┐           ┌────▼────┐           ┌────▼────┐",
    "  │  N/M/C  │           │  N/M/C  │           │  N/M/C  │           │  N/M/C  │",
    "  │    0    │           │    1    │           │    2    │           │    3    │",
    "  └────┬────┘           └──────┬──┘           └──────┬──┘           └──────┬──┘",
    "       │                       │                     │                     │",
    "       │                       │                     ├───────5─┐           │",
    "       ├────────1──────────┬───│───────3─────────┬───│───────6─────────┐   │",
    "       │      ┌─2──┘       │   │    ┌──4─┘       │   │    ┌──7─┘       │   │",
    "       │      │            8   9    │           10   11   │           12   13",
    "       │      │            └─┌─┘    │            └─┌─┘    │            └─┌─┘",
    "       │      │              │      │              │      │              │",
    "  ┌────▼────┐ │         ┌────▼────┐ │         ┌────▼────┐ │         ┌────▼────┐",
    "  │   FIR   │ │         │   FIR   │ │         │   FIR   │ │         │   FIR   │",
    "  │    0    │ │         │    1    │ │         │    2    │ │         │    3    │",
    "  └────┬──▲─┘ │         └─┬──┬──▲─┘ │         └────┬──▲─┘ │         └─┬──┬────┘",
    "       │  │14 │           │  │  │15 │              │  │16 │           │  │",
    "       ├──────┘      ┌─17─┘  ├──────┘              ├──────┘           │  │",
    "       │  └────────── ─18───────┴─────────────────────┴───────────────┘  │",
    "       │                     │                     │                     │",
};
// Diagram line i is written at column 1, row 3 + i, which puts rows 3 to 22 on screen; the switch
// cells on rows 10, 13, 20 and 21 fall inside that range.
constexpr int kDiagramFirstRow = 3;

struct SwitchCell {
    int column;
    int row;
    // The CommonConfig field that decides this cell; its current value indexes byValue.
    std::int16_t CommonConfig::*field;
    // Character by value; nullptr or a value past the end draws nothing.
    std::array<const char*, 3> byValue;
};

constexpr std::array<SwitchCell, 9> kSwitchCells{{
    {30, 13, &CommonConfig::fir1Input, {"┌", "┐", nullptr}},
    {52, 13, &CommonConfig::fir2Input, {"┌", "┐", nullptr}},
    {74, 13, &CommonConfig::fir3Input, {"┌", "┐", nullptr}},
    {20, 10, &CommonConfig::cascadeASource, {"─", "┌", nullptr}},
    {42, 10, &CommonConfig::cascadeBSource, {"─", "┌", nullptr}},
    {64, 10, &CommonConfig::cascadeCSource, {"─", "┌", "└"}},
    {33, 20, &CommonConfig::fir1ReturnEnable, {nullptr, "│", nullptr}},
    {55, 20, &CommonConfig::fir2ReturnEnable, {nullptr, "│", nullptr}},
    {22, 21, &CommonConfig::fir0ReturnSource, {nullptr, "─", "┘"}},
}};

// Overlays the switches in the switch colour and switches back to the normal colour at the end, so
// later text is not drawn green. A value that maps to nullptr leaves the diagram's own line in
// place: fir1ReturnEnable 1 draws │ at (33, 20), while 0 draws nothing.
void drawSwitches(Console& console, const CommonConfig& common) {
    console.setTextAttribute(kSwitch);
    for (const SwitchCell& cell : kSwitchCells) {
        int value = common.*cell.field;
        // Negative or too-large values are skipped rather than indexing past the three-entry
        // array.
        if (value < 0 || value >= static_cast<int>(cell.byValue.size())) continue;
        const char* glyph = cell.byValue[static_cast<size_t>(value)];
        if (glyph == nullptr) continue;
        console.moveCursor(cell.column, cell.row);
        console.write(glyph);
    }
    // The lower input of filter engine 0 shows joined for either source.
    if (common.fir0ReturnSource != 0) {
        console.moveCursor(11, 20);
        console.write("│");
    }
    console.setTextAttribute(kNormal);
}

// One numbered routing choice: the field it sets and the value it stores, or for entries 14 to 16
// the value it toggles to.
struct RoutingEntry {
    std::int16_t CommonConfig::*field;
    std::int16_t value;
};

// Entries 1 to 18 (14 to 16 toggle and are handled apart).
constexpr std::array<RoutingEntry, 18> kEntries{{
    {&CommonConfig::cascadeASource, 0},
    {&CommonConfig::cascadeASource, 1},
    {&CommonConfig::cascadeBSource, 0},
    {&CommonConfig::cascadeBSource, 1},
    {&CommonConfig::cascadeCSource, 2},
    {&CommonConfig::cascadeCSource, 0},
    {&CommonConfig::cascadeCSource, 1},
    {&CommonConfig::fir1Input, 1},
    {&CommonConfig::fir1Input, 0},
    {&CommonConfig::fir2Input, 1},
    {&CommonConfig::fir2Input, 0},
    {&CommonConfig::fir3Input, 1},
    {&CommonConfig::fir3Input, 0},
    {&CommonConfig::fir0ReturnSource, 1},
    {&CommonConfig::fir1ReturnEnable, 1},
    {&CommonConfig::fir2ReturnEnable, 1},
    {&CommonConfig::fir0ReturnSource, 2},
    {&CommonConfig::fir0ReturnSource, 1},
}};

}  // namespace

// Entry n uses kEntries[n - 1]. Entries 14 to 16 flip their field between 0 and the table value:
// with fir0ReturnSource at 0, entry 14 sets 1; at 1 or 2, it sets 0. Every other entry stores its
// value outright, so entries 17 and 18 set fir0ReturnSource to 2 or 1 whatever it held before.
bool applyRoutingEntry(CommonConfig& common, int entry) {
    // Checking against the table size of 18 is what makes the result false for 0, for negatives
    // and for 19 and above.
    if (entry < 1 || entry > static_cast<int>(kEntries.size())) return false;
    const RoutingEntry& e = kEntries[static_cast<size_t>(entry - 1)];
    std::int16_t& field = common.*e.field;
    if (entry >= 14 && entry <= 16) {
        field = field == 0 ? e.value : 0;  // toggles
    } else {
        field = e.value;
    }
    return true;
}

// Runs until 0 is entered. Each pass clears and repaints everything, so after a change the diagram
// always shows the stored configuration.
void signalRoutingMenu(Console& console, CommonConfig& common) {
    for (;;) {
        console.clearScreen();
        for (size_t i = 0; i < kDiagram.size(); ++i) {
            console.moveCursor(1, kDiagramFirstRow + static_cast<int>(i));
            console.write(kDiagram[i]);
        }
        drawSwitches(console, common);
        menu::drawLines(console, {{33, 1, " Signal Routing"},
                                  {1, 24, " (0)  Main Menu"},
                                  {1, 25, " ENTER SELECTION:    "}});
        // Puts the cursor just after the prompt text, so the entry echoes there.
        console.moveCursor(19, 25);
        // An entry that yields no number leaves entry empty, and the loop simply redraws.
        auto entry = scanSelection(console.readLine(80));
        // The screen is cleared before acting, so no part of the diagram is left behind when the
        // function returns to its caller.
        console.clearScreen();
        console.moveCursor(5, 5);
        if (!entry) continue;
        if (*entry == 0) return;
        // The false result for an unknown number is ignored; the next pass redraws the diagram
        // unchanged.
        applyRoutingEntry(common, *entry);
    }
}

}  // namespace qrx
