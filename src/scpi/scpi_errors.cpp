/*
 * Maps SCPI error numbers to their standard texts and to the event status register bit of their
 * class, and keeps a bounded first-in, first-out queue of pending errors. pop formats each entry
 * as a SYSTem:ERRor? reply. push cleans and shortens the detail so that every stored entry stays
 * printable and of bounded length. pop on an empty queue returns the "No error" reply.
 */
#include "scpi/scpi_errors.h"

namespace qrx::scpi {

std::string_view errorText(int code) {
    switch (code) {
        case error::kNone: return "No error";
        case error::kCommand: return "Command error";
        case error::kInvalidCharacter: return "Invalid character";
        case error::kSyntax: return "Syntax error";
        case error::kDataType: return "Data type error";
        case error::kParameterNotAllowed: return "Parameter not allowed";
        case error::kMissingParameter: return "Missing parameter";
        case error::kUndefinedHeader: return "Undefined header";
        case error::kHeaderSuffixOutOfRange: return "Header suffix out of range";
        case error::kInvalidStringData: return "Invalid string data";
        case error::kExecution: return "Execution error";
        case error::kSettingsConflict: return "Settings conflict";
        case error::kDataOutOfRange: return "Data out of range";
        case error::kIllegalParameterValue: return "Illegal parameter value";
        case error::kDataStale: return "Data corrupt or stale";
        case error::kHardware: return "Hardware error";
        case error::kMassStorage: return "Mass storage error";
        case error::kFileNameNotFound: return "File name not found";
        case error::kFileName: return "File name error";
        case error::kQueueOverflow: return "Queue overflow";
        case error::kInputBufferOverrun: return "Input buffer overrun";
        case error::kQuery: return "Query error";
        // Any code not listed, positive codes included, gets the generic text.
        default: return "Error";
    }
}

int esrBitOf(int code) {
    // Classes by hundreds: -100 to -199 command, -200 to -299 execution, -300 to -399 device, -400
    // to -499 query. For example, -222 sets the execution error bit, -350 the device error bit,
    // and 0 sets none.
    if (code <= -100 && code > -200) return kEsrCommandError;
    if (code <= -200 && code > -300) return kEsrExecutionError;
    if (code <= -300 && code > -400) return kEsrDeviceError;
    if (code <= -400 && code > -500) return kEsrQueryError;
    return 0;
}

void ErrorQueue::push(int code, std::string_view detail) {
    // When the queue is full, the new error is dropped and the newest entry is overwritten, so the
    // size stays at kCapacity and repeated overflows leave a single overflow entry.
    if (entries_.size() >= kCapacity) {
        entries_.back() = Entry{error::kQueueOverflow, {}};
        return;
    }
    // The detail goes inside a quoted string: its quotes are doubled, and
    // it is kept short so that a hostile line cannot grow the queue.
    std::string text;
    // At most 120 bytes are kept. Bytes outside printable ASCII become '?', so the stored text is
    // at most 240 characters, a length reached only when every byte is a quote.
    for (char c : detail.substr(0, 120)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) c = '?';
        text += c;
        if (c == '"') text += '"';
    }
    entries_.push_back(Entry{code, std::move(text)});
}

std::string ErrorQueue::pop() {
    if (entries_.empty()) return "0,\"No error\"";
    Entry e = std::move(entries_.front());
    entries_.pop_front();
    std::string line = std::to_string(e.code) + ",\"" + std::string(errorText(e.code));
    // Example: code -113 with detail "FOO" gives -113,"Undefined header;FOO".
    if (!e.detail.empty()) line += ";" + e.detail;
    return line + "\"";
}

}  // namespace qrx::scpi
