/*
 * Writes the seven '%' header lines that open capture files, truncating a longer list and padding
 * a shorter one with "% comment", and formats the UTC date line that goes in them.
 */
#include "measure/capture_header.h"

namespace qrx {

void writeCaptureHeader(std::FILE* out, const std::vector<std::string>& lines) {
    int written = 0;
    for (const std::string& line : lines) {
        if (written == kCaptureHeaderLines) break;
        std::fprintf(out, "%% %s\n", line.c_str());
        ++written;
    }
    for (; written < kCaptureHeaderLines; ++written) std::fprintf(out, "%% comment\n");
}

std::string captureDateLine(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[48];
    std::strftime(text, sizeof text, "date: %Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

}  // namespace qrx
