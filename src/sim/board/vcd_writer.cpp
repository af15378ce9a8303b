/*
 * Writes a Value Change Dump through one FILE. addSignal registers signals and derives each
 * identifier from its index. begin writes the header, the scopes and the initial values. change
 * appends a time stamp and a value only when the value, masked to the signal's width, differs from
 * the last one. end closes with an optional comment and a final time. All text goes through put,
 * which counts bytes against the budget and stops for good once a change would pass it.
 */
#include "sim/board/vcd_writer.h"

#include <utility>

namespace qrx::sim {

namespace {

// Identifiers are short strings of the printable characters '!' to '~'.
std::string identifier(unsigned index) {
    // Base-94 digits, least significant first: index 0 is "!" and index 94 is "!" followed by a
    // double quote.
    std::string id;
    do {
        id += static_cast<char>('!' + index % 94);
        index /= 94;
    } while (index > 0);
    return id;
}

}  // namespace

VcdWriter::VcdWriter(std::FILE* out, std::string timescale, std::uint64_t byteLimit)
    : out_(out), timescale_(std::move(timescale)), limit_(byteLimit) {}

unsigned VcdWriter::addSignal(const std::string& scope, const std::string& name, unsigned width) {
    auto index = static_cast<unsigned>(signals_.size());
    signals_.push_back({scope, name, identifier(index), width});
    values_.push_back(0);
    return index;
}

std::string VcdWriter::valueText(unsigned signal, std::uint32_t value) const {
    const Signal& s = signals_[signal];
    if (s.width == 1) return (value & 1u ? "1" : "0") + s.id + "\n";
    std::string bits = "b";
    // Only bits width-1 down to 0 are printed, so a 4-bit signal with value 5 gives "b0101".
    for (int b = static_cast<int>(s.width) - 1; b >= 0; --b) bits += (value >> b) & 1u ? '1' : '0';
    return bits + " " + s.id + "\n";
}

bool VcdWriter::put(const std::string& text, bool closing) {
    // full_ is sticky: once one text is refused, every later non-closing text is refused as well,
    // so the dump never skips a change and then goes on.
    if (full_ && !closing) return false;
    if (!closing && bytes_ + text.size() > limit_) {
        full_ = true;
        return false;
    }
    // bytes_ grows even when the write fails; the failure only sets failed_ for writeFailed().
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) failed_ = true;
    bytes_ += text.size();
    return true;
}

void VcdWriter::begin(std::uint64_t time) {
    std::string head =
        "$version qrx-eval simulated board $end\n$timescale " + timescale_ + " $end\n";
    std::string scope;
    for (const Signal& s : signals_) {
        // A scope opens whenever it differs from the previous signal's, so signals of one module
        // are grouped only when they were added one after another.
        if (s.scope != scope) {
            if (!scope.empty()) head += "$upscope $end\n";
            head += "$scope module " + s.scope + " $end\n";
            scope = s.scope;
        }
        head += "$var wire " + std::to_string(s.width) + " " + s.id + " " + s.name;
        if (s.width > 1) head += " [" + std::to_string(s.width - 1) + ":0]";
        head += " $end\n";
    }
    if (!scope.empty()) head += "$upscope $end\n";
    head += "$enddefinitions $end\n#" + std::to_string(time) + "\n$dumpvars\n";
    for (unsigned i = 0; i < signals_.size(); ++i) head += valueText(i, values_[i]);
    head += "$end\n";
    // Setting lastTime_ to the header time lets a change at that same time follow without a second
    // time stamp. If the header alone passes the budget, put writes none of it and sets full_, and
    // every change then returns false.
    began_ = true;
    timeWritten_ = true;
    lastTime_ = time;
    put(head);
}

bool VcdWriter::change(std::uint64_t time, unsigned signal, std::uint32_t value) {
    if (!began_ || ended_ || full_) return false;
    const Signal& s = signals_[signal];
    // Keeps the low width bits, e.g. width 4 turns 0x13 into 3, so a value that differs only in
    // higher bits counts as unchanged.
    if (s.width < 32) value &= (1u << s.width) - 1;
    if (value == values_[signal]) return true;
    std::string text;
    if (!timeWritten_ || time != lastTime_) text = "#" + std::to_string(time) + "\n";
    text += valueText(signal, value);
    if (!put(text)) return false;
    // Stored only after put succeeds, so a refused change leaves the recorded value and time as
    // they were.
    values_[signal] = value;
    lastTime_ = time;
    timeWritten_ = true;
    return true;
}

void VcdWriter::end(std::uint64_t time, const std::string& note) {
    if (!began_ || ended_) return;
    ended_ = true;
    std::string text;
    if (!note.empty()) text += "$comment " + note + " $end\n";
    // A final time stamp is added only when it is later than the last one written.
    if (time > lastTime_) text += "#" + std::to_string(time) + "\n";
    put(text, true);  // a few bytes past the budget at most
}

}  // namespace qrx::sim
