// SCPI's error numbers and texts, and the queue SYSTem:ERRor? drains.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace qrx::scpi {

namespace error {
inline constexpr int kNone = 0;
inline constexpr int kCommand = -100;
inline constexpr int kInvalidCharacter = -101;
inline constexpr int kSyntax = -102;
inline constexpr int kDataType = -104;
inline constexpr int kParameterNotAllowed = -108;
inline constexpr int kMissingParameter = -109;
inline constexpr int kUndefinedHeader = -113;
inline constexpr int kHeaderSuffixOutOfRange = -114;
inline constexpr int kInvalidStringData = -151;
inline constexpr int kExecution = -200;
inline constexpr int kSettingsConflict = -221;
inline constexpr int kDataOutOfRange = -222;
inline constexpr int kIllegalParameterValue = -224;
inline constexpr int kDataStale = -230;
inline constexpr int kHardware = -240;
inline constexpr int kFileName = -257;
inline constexpr int kFileNameNotFound = -256;
inline constexpr int kMassStorage = -250;
inline constexpr int kQueueOverflow = -350;
inline constexpr int kInputBufferOverrun = -363;
inline constexpr int kQuery = -400;
}  // namespace error

// The standard text of an error number ("Undefined header"), or "Error".
std::string_view errorText(int code);

// IEEE 488.2 event status register bits that errors set.
inline constexpr int kEsrOperationComplete = 1 << 0;
inline constexpr int kEsrQueryError = 1 << 2;
inline constexpr int kEsrDeviceError = 1 << 3;
inline constexpr int kEsrExecutionError = 1 << 4;
inline constexpr int kEsrCommandError = 1 << 5;

// The bit an error number sets.
int esrBitOf(int code);

// Oldest first; full, the newest entry becomes "Queue overflow".
class ErrorQueue {
  public:
    static constexpr std::size_t kCapacity = 16;

    // `detail` follows the text after a ';', as SCPI allows.
    void push(int code, std::string_view detail = {});
    // `code,"text[;detail]"`; `0,"No error"` when empty.
    std::string pop();
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        int code;
        std::string detail;
    };
    std::deque<Entry> entries_;
};

}  // namespace qrx::scpi
