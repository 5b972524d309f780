#include "imaging/backends/gstreamer/DescriptionSize.h"


namespace qon {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// One word of the description, quoted parts kept as they are.
std::size_t wordEnd(std::string_view text, std::size_t at)
{
    while (at < text.size() && !isSpace(text[at]) && text[at] != '!' && text[at] != '(' && text[at] != ')') {
        if (text[at] == '"' || text[at] == '\'') {
            const char quote = text[at++];
            while (at < text.size() && text[at] != quote)
                at += text[at] == '\\' ? 2 : 1;
        }
        ++at;
    }
    return at;
}

// Whether the word makes an element: an element name, caps or a URI do; an assignment
// (name=value) and a reference (name. or name.pad) do not.
bool makesElement(std::string_view word)
{
    const std::size_t key = word.find_first_of("=,");
    const std::string_view head = word.substr(0, key);
    if (head.find('/') != std::string_view::npos) // caps (video/x-raw,...) or a URI (file:///...)
        return true;
    return key == std::string_view::npos && head.find('.') == std::string_view::npos;
}

} // namespace

std::size_t describedElementCount(std::string_view description)
{
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < description.size()) {
        const char c = description[at];
        if (isSpace(c) || c == '!' || c == ')') {
            ++at;
            continue;
        }
        if (c == '(') { // a bin
            ++count;
            ++at;
            continue;
        }
        std::size_t end = wordEnd(description, at);
        // "name = value": the spaces around '=' still make one assignment.
        std::size_t next = end;
        while (next < description.size() && isSpace(description[next]))
            ++next;
        const bool assigns = description[end - 1] == '=';
        if (assigns || (next < description.size() && description[next] == '=')) {
            next += assigns ? 0 : 1;
            while (next < description.size() && isSpace(description[next]))
                ++next;
            end = wordEnd(description, next);
        } else if (makesElement(description.substr(at, end - at))) {
            ++count;
        }
        at = end;
    }
    return count;
}

} // namespace qon
