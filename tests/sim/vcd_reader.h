// Reads a Value Change Dump back for the tests: the signals by name, each
// with its values in time order (the initial value first).
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qrx::sim::testing {

struct VcdRecord {
    std::string timescale;
    std::map<std::string, unsigned> widths;  // by signal name
    // Per signal name: (time, value as 0/1 digits), in file order.
    std::map<std::string, std::vector<std::pair<std::uint64_t, std::string>>> changes;
    std::vector<std::uint64_t> times;  // every #time line
    std::vector<std::string> comments;
    bool headerEnded = false;

    // The value at `time` (after the changes made at it); "" before any.
    std::string valueAt(const std::string& name, std::uint64_t time) const {
        std::string v;
        auto it = changes.find(name);
        if (it == changes.end()) return v;
        for (const auto& [t, value] : it->second) {
            if (t > time) break;
            v = value;
        }
        return v;
    }
};

inline VcdRecord readVcd(const std::string& text) {
    VcdRecord r;
    std::map<std::string, std::string> names;  // id -> name
    std::istringstream in(text);
    std::string word;
    std::uint64_t now = 0;
    while (in >> word) {
        if (word == "$timescale") {
            in >> r.timescale;
        } else if (word == "$var") {
            std::string type, id, name;
            unsigned width = 0;
            in >> type >> width >> id >> name;
            names[id] = name;
            r.widths[name] = width;
        } else if (word == "$enddefinitions") {
            r.headerEnded = true;
        } else if (word == "$comment") {
            std::string text, w;
            while (in >> w && w != "$end") text += (text.empty() ? "" : " ") + w;
            r.comments.push_back(text);
            continue;
        } else if (word[0] == '#') {
            now = std::stoull(word.substr(1));
            r.times.push_back(now);
        } else if (word[0] == 'b') {
            std::string id;
            in >> id;
            r.changes[names[id]].emplace_back(now, word.substr(1));
        } else if ((word[0] == '0' || word[0] == '1') && names.count(word.substr(1))) {
            r.changes[names[word.substr(1)]].emplace_back(now, word.substr(0, 1));
        }
    }
    return r;
}

}  // namespace qrx::sim::testing
