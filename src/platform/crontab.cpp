#include "platform/crontab.h"

#include "core/datetime.h"
#include "platform/command.h"

namespace tv::platform {
namespace {

const std::string kTagSuffix = std::string(" # ") + kTaskTag;

bool IsTaskLine(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' ||
                             line.back() == '\n'))
        line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') return false;  // a comment
    return line.size() >= kTagSuffix.size() &&
           line.substr(line.size() - kTagSuffix.size()) == kTagSuffix;
}

// Lines with their line feeds, so that joining them gives the text back.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t len = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, len));
        text.remove_prefix(len);
    }
    return lines;
}

}  // namespace

std::optional<std::string> FindTaskLine(std::string_view crontab) {
    for (std::string_view line : Lines(crontab)) {
        if (!IsTaskLine(line)) continue;
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        return std::string(line);
    }
    return std::nullopt;
}

std::string WithTaskLine(std::string_view crontab, const std::optional<std::string>& line) {
    std::string out;
    for (std::string_view l : Lines(crontab))
        if (!IsTaskLine(l)) out += l;
    if (line) {
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += *line;
        out += '\n';
    }
    return out;
}

std::string ShellQuote(std::string_view word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string TaskLine(const core::Settings& s, int leadMinutes, std::string_view command) {
    const core::DateTimeFields at = core::DecodeDateTime(s.time);
    int start = at.hour * 60 + at.minute - leadMinutes;
    const bool eveningBefore = start < 0;
    if (eveningBefore) start += 24 * 60;
    std::string dayOfMonth = "*", dayOfWeek = "*";
    if (s.cycle == 1 && s.ofWeek >= 1 && s.ofWeek <= 7) {
        // cron counts from Sunday 0; the settings from Monday 1.
        const int day = eveningBefore ? s.ofWeek - 1 : s.ofWeek;
        dayOfWeek = std::to_string(day % 7);
    } else if (s.cycle == 2 && !eveningBefore) {
        dayOfMonth = s.day >= 1 && s.day <= 28 ? std::to_string(s.day) : "28-31";
    }
    // cron reads % in a command as a line feed.
    std::string escaped;
    for (char c : command) {
        if (c == '%') escaped += '\\';
        escaped += c;
    }
    return std::to_string(start % 60) + " " + std::to_string(start / 60) + " " + dayOfMonth +
           " * " + dayOfWeek + " " + escaped + kTagSuffix;
}

int Crontab::read(std::string& text) const {
    text.clear();
    const CommandResult r = RunCommand({command_, "-l"});
    if (r.code == 0) {
        text = r.out;
        return 0;
    }
    // A user who never had a crontab: cron's own words for it.
    if (r.code == 1 && r.err.find("no crontab for") != std::string::npos) return 0;
    return r.code;
}

int Crontab::write(std::string_view text) const {
    if (text.empty()) {
        const CommandResult r = RunCommand({command_, "-r"});
        return r.code == 1 && r.err.find("no crontab for") != std::string::npos ? 0 : r.code;
    }
    return RunCommand({command_, "-"}, text).code;
}

int Crontab::setTaskLine(const std::optional<std::string>& line) const {
    std::string current;
    if (const int rc = read(current); rc != 0) return rc;
    const std::string wanted = WithTaskLine(current, line);
    if (wanted == current) return 0;
    return write(wanted);
}

}  // namespace tv::platform
