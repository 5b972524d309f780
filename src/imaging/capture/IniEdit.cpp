#include "imaging/capture/IniEdit.h"

#include "imaging/core/AsciiCase.h"

#include <algorithm>

namespace qon {
namespace {

std::string_view trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

struct Line {
    std::string text; // without its end
    std::string end;  // "\n", "\r\n" or empty for a last line without one
};

std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    while (!text.empty()) {
        const std::size_t at = text.find('\n');
        std::string_view body = text.substr(0, at);
        std::string end;
        if (at != std::string_view::npos) {
            end = "\n";
            if (!body.empty() && body.back() == '\r') {
                body.remove_suffix(1);
                end = "\r\n";
            }
        }
        lines.push_back({std::string(body), end});
        text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
    }
    return lines;
}

// The section a header line opens, if it is one.
std::optional<std::string> sectionOf(std::string_view line)
{
    const std::string_view t = trimmed(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return std::nullopt;
    return std::string(trimmed(t.substr(1, t.size() - 2)));
}

// For a Key=Value line: where the value starts, where it ends (a comment after white space
// follows), and the key.
struct KeyLine {
    std::string key;
    std::size_t valueFrom = 0;
    std::size_t valueTo = 0;
};

std::optional<KeyLine> keyLineOf(std::string_view line)
{
    const std::string_view t = trimmed(line);
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return std::nullopt;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    KeyLine k;
    k.key = std::string(trimmed(line.substr(0, eq)));
    k.valueFrom = eq + 1;
    k.valueTo = line.size();
    for (std::size_t i = eq + 1; i < line.size(); ++i) {
        if ((line[i] == ';' || line[i] == '#') && i > eq + 1 && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
            k.valueTo = i;
            break;
        }
    }
    return k;
}

} // namespace

std::string withChanges(std::string_view text, const std::vector<IniChange>& changes)
{
    std::vector<Line> lines = splitLines(text);
    const std::string newline = lines.empty() || lines.front().end.empty() ? "\n" : lines.front().end;
    std::vector<bool> done(changes.size(), false);
    std::vector<Line> out;
    // Per section seen: where in `out` its last line that is not blank lies.
    std::vector<std::pair<std::string, std::size_t>> sectionEnds;
    std::string section;
    for (Line& line : lines) {
        if (const auto opened = sectionOf(line.text)) {
            section = *opened;
            out.push_back(std::move(line));
            sectionEnds.emplace_back(section, out.size() - 1);
            continue;
        }
        bool removed = false;
        if (const auto k = keyLineOf(line.text)) {
            for (std::size_t i = 0; i < changes.size(); ++i) {
                const IniChange& c = changes[i];
                if (!equalsIgnoringAsciiCase(c.section, section) || !equalsIgnoringAsciiCase(c.key, k->key))
                    continue;
                done[i] = true;
                if (!c.value) {
                    removed = true;
                    break;
                }
                // The comment keeps its column when the new value fits before it.
                const std::size_t room = k->valueTo - k->valueFrom;
                std::string value = *c.value;
                if (k->valueTo < line.text.size() && value.size() < room)
                    value.append(room - value.size(), ' ');
                else if (k->valueTo < line.text.size())
                    value += ' ';
                line.text = line.text.substr(0, k->valueFrom) + value + line.text.substr(k->valueTo);
            }
        }
        if (removed)
            continue;
        // A comment after a section's keys may as well belong to the next section.
        const bool key = keyLineOf(line.text).has_value();
        out.push_back(std::move(line));
        if (key && !sectionEnds.empty())
            sectionEnds.back().second = out.size() - 1;
    }
    if (!out.empty() && out.back().end.empty())
        out.back().end = newline;

    // New keys of sections the file has, after each one's last line; then new sections.
    std::vector<std::pair<std::size_t, Line>> inserts;
    std::vector<std::string> newSections;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const IniChange& c = changes[i];
        if (done[i] || !c.value)
            continue;
        const auto found = std::find_if(sectionEnds.rbegin(), sectionEnds.rend(),
                                        [&](const auto& s) { return equalsIgnoringAsciiCase(s.first, c.section); });
        if (found != sectionEnds.rend()) {
            inserts.emplace_back(found->second + 1, Line{c.key + '=' + *c.value, newline});
        } else if (std::none_of(newSections.begin(), newSections.end(),
                                [&](const std::string& s) { return equalsIgnoringAsciiCase(s, c.section); })) {
            newSections.push_back(c.section);
        }
    }
    // From the back, so earlier places stay where they are; keys of one place keep their order.
    std::stable_sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < inserts.size();) {
        std::size_t j = i;
        while (j < inserts.size() && inserts[j].first == inserts[i].first)
            ++j;
        std::vector<Line> group;
        for (std::size_t k = i; k < j; ++k)
            group.push_back(inserts[k].second);
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(inserts[i].first), group.begin(), group.end());
        i = j;
    }
    for (const std::string& name : newSections) {
        out.push_back({"", newline});
        out.push_back({'[' + name + ']', newline});
        for (const IniChange& c : changes) {
            if (c.value && equalsIgnoringAsciiCase(c.section, name))
                out.push_back({c.key + '=' + *c.value, newline});
        }
    }

    std::string result;
    for (const Line& line : out)
        result += line.text + line.end;
    return result;
}

} // namespace qon
