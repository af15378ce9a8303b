#include "diag/pin_tests.h"

#include <array>
#include <cstdint>

namespace qrx {
namespace {

// One step of the marching one: the pin that goes high, its printed line and
// the word for chip register 0xF800 on each model (0: the model has no such
// step).
struct MarchingStep {
    const char* line;
    std::uint32_t qrxWord;
    std::uint32_t qrvWord;
};

// Marching words: a base value (pin override on; on QRV7431 the SD2 pins
// show the NCOs instead) with one pin bit added.
constexpr std::array<MarchingStep, 15> kMarching = {{
    {"  SERCLK  (J6-3, 7, 11, 15)\n", 0x20010001, 0x200100F0},
    {"  SYNCD   (J6-4)\n", 0x02010001, 0x020100F0},
    {"  SD1D    (J6-5)\n", 0x00210001, 0x002100F0},
    {"  SD2D    (J6-6)\n", 0x00030001, 0},
    {"  SYNCC   (J6-8) \n", 0x04010001, 0x040100F0},
    {"  SD1C    (J6-9)\n", 0x00410001, 0x004100F0},
    {"  SD2C    (J6-10)\n", 0x00050001, 0},
    {"  SYNCB   (J6-12) \n", 0x08010001, 0x080100F0},
    {"  SD1B    (J6-13)\n", 0x00810001, 0x008100F0},
    {"  SD2B    (J6-14)\n", 0x00090001, 0},
    {"  SYNCA   (J6-16) \n", 0x10010001, 0x100100F0},
    {"  SD1A    (J6-17)\n", 0x01010001, 0x010100F0},
    {"  SD2A    (J6-18)\n", 0x00110001, 0},
    {"  Intrpt  (TP4-13) \n", 0x80010001, 0x800100F0},
    {"  SyncO   (J10-1, 3, 5, 7)\n", 0x40010001, 0x400100F0},
}};

constexpr std::uint16_t kChipModeRegister = 0xF800;
constexpr std::uint16_t kSerialClock = 0xF803;
constexpr std::uint32_t kSerialClockHalf = 2;

// Level detector set to sample-monitor mode on one input: its result holds
// the raw input word in the high half.
constexpr std::uint16_t kDetectorInput = 0xF804;
constexpr std::uint16_t kDetectorMode = 0xF805;
constexpr std::uint16_t kDetectorResult = 0xF806;
constexpr std::uint32_t kSampleMonitor = 0x10000;
constexpr std::array<std::uint32_t, 4> kInputSource = {0x0000, 0x2000, 0x4000, 0x6000};
constexpr int kPinStateRegister = 19;

// On QRV7431 each channel's NCO drives its SD2 pin: frequency words of
// 1/2, 1/4, 1/8 and 1/16 of the clock, made active by the 0xF006 strobe.
constexpr std::array<std::uint16_t, 4> kNcoWordAddress = {0x0005, 0x1005, 0x2005, 0x3005};
constexpr std::array<std::uint32_t, 4> kNcoWord = {0x80000000, 0x40000000, 0x20000000, 0x10000000};
constexpr std::uint16_t kAllNcoStrobe = 0xF006;

constexpr char kMonitorHeader[] = " Ain  Bin  Cin  Din  RSTb ENIA ENIB ENIC ENID SyncI";
constexpr char kMonitorValues[] =
    " %04hX %04hX %04hX %04hX  %hi    %hi    %hi    %hi    %hi    %hi     ";

int pinBit(std::uint16_t pins, int bit) {
    return (pins >> bit) & 1;
}

}  // namespace

void runInputPinMonitor(DiagTarget& target) {
    Console& console = target.console;
    console.printAt(2, 4, "Press any key to return\n");
    while (!console.keyAvailable()) {
        std::array<std::uint16_t, 4> samples{};
        for (std::size_t input = 0; input < samples.size(); ++input) {
            target.writeChip(kDetectorInput, kInputSource[input]);
            target.writeChip(kDetectorMode, kSampleMonitor);
            target.writeChip(kDetectorResult, 0);
            target.writeBoard(BoardAccess::kRegChipReadAddress, kDetectorResult);
            console.sleepMs(1);
            samples[input] = target.readBoard(BoardAccess::kRegChipHigh);
        }
        const std::uint16_t pins = target.readBoard(kPinStateRegister);
        console.printAt(5, 5, kMonitorHeader);
        console.printAt(5, 7, kMonitorValues, samples[0], samples[1], samples[2], samples[3],
                        pinBit(pins, 11), pinBit(pins, 10), pinBit(pins, 9), pinBit(pins, 8),
                        pinBit(pins, 7), pinBit(pins, 6));
    }
    takeKey(console);
}

void runMarchingOne(DiagTarget& target) {
    Console& console = target.console;
    console.printAt(5, 5, "Press any key to return \n");
    console.print(" Marching Order\n");
    const bool qrv = target.isQrv();
    for (const MarchingStep& step : kMarching) {
        if ((qrv ? step.qrvWord : step.qrxWord) != 0) console.print("%s", step.line);
    }
    if (qrv) {
        console.print("\n");
        console.print("  SD2A = CLK / 2\n");
        console.print("  SD2B = CLK / 4\n");
        console.print("  SD2C = CLK / 8\n");
        console.print("  SD2D = CLK / 16\n");
    }

    target.writeChip(kSerialClock, kSerialClockHalf);
    if (qrv) {
        for (std::size_t ch = 0; ch < kNcoWord.size(); ++ch) {
            target.writeChip(kNcoWordAddress[ch], kNcoWord[ch]);
            console.sleepMs(1);
        }
        target.writeChip(kAllNcoStrobe, 0);
        console.sleepMs(1);
    }
    while (!console.keyAvailable()) {
        for (const MarchingStep& step : kMarching) {
            const std::uint32_t word = qrv ? step.qrvWord : step.qrxWord;
            if (word == 0) continue;
            target.writeChip(kChipModeRegister, word);
            console.sleepMs(1);
        }
    }
    takeKey(console);
}

}  // namespace qrx
