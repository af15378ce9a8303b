// The seven lines starting with '%' that open data.imp and sweep.imp: what
// was captured, from which set, when, at what rate. Readers of .imp files
// skip seven header lines, so the count never changes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace qrx {

inline constexpr int kCaptureHeaderLines = 7;

// Writes `lines` (each without its '%' and line end, at most seven), then
// "% comment" up to seven lines.
void writeCaptureHeader(std::FILE* out, const std::vector<std::string>& lines);

// "date: 2026-12-16 20:55:00 UTC".
std::string captureDateLine(std::time_t when);

}  // namespace qrx
