#include "platform/crontab.h"

#include "core/datetime.h"
#include "core/translation.h"
#include "platform/command.h"

namespace tv::platform {
namespace {

// The tag of the lines that earlier versions wrote, one line for every folder.
const std::string kBareTag = std::string(" # ") + kTaskTag;

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' ||
                             line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Shell text as cron must be given it: every % as \%, which cron hands on as % (a bare % would end
// the command, and cron would feed the rest to its standard input). Empty with `refused` set when
// cron cannot hand the text on unchanged: a line break, or an odd run of backslashes before a %
// (cron takes the last of them with the % and cuts there).
std::string CronText(std::string_view shell, std::string* refused) {
    std::string out;
    size_t backslashes = 0;
    for (char c : shell) {
        if (c == '\n' || c == '\r') {
            *refused = core::Translate(
                "команда задания содержит перевод строки, а строка crontab не может его "
                "содержать");
            return {};
        }
        if (c == '%') {
            if (backslashes % 2 == 1) {
                *refused = core::Translate(
                    "в команде задания перед знаком % стоит обратная косая черта, а cron "
                    "разрезает команду на таком знаке");
                return {};
            }
            out += '\\';
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
        out += c;
    }
    return out;
}

bool IsTaskLine(std::string_view line, const std::filesystem::path& folder) {
    line = WithoutLineEnd(line);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') return false;  // a comment
    if (EndsWith(line, TaskTag(folder))) return true;
    // An earlier version's line: the folder it reads is the one after --home.
    if (!EndsWith(line, kBareTag)) return false;
    std::string refused;
    const std::string quoted = CronText(ShellQuote(folder.string()), &refused);
    return refused.empty() && line.find(" --home " + quoted + " ") != std::string_view::npos;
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

std::string TaskTag(const std::filesystem::path& programFolder) {
    // A quoted word holds no odd run of backslashes, so only a line break is refused here: such a
    // folder has no line (its command is refused too), and its tag, line break and all, matches
    // none.
    const std::string quoted = ShellQuote(programFolder.string());
    std::string refused;
    const std::string tag = CronText(quoted, &refused);
    return kBareTag + " " + (refused.empty() ? tag : quoted);
}

std::optional<std::string> FindTaskLine(std::string_view crontab,
                                        const std::filesystem::path& programFolder) {
    for (std::string_view line : Lines(crontab)) {
        if (!IsTaskLine(line, programFolder)) continue;
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        return std::string(line);
    }
    return std::nullopt;
}

std::string WithTaskLine(std::string_view crontab, const std::filesystem::path& programFolder,
                         const std::optional<std::string>& line) {
    std::string out;
    for (std::string_view l : Lines(crontab))
        if (!IsTaskLine(l, programFolder)) out += l;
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
        else if (c == '\\')
            out += "'\\\\'";
        else
            out += c;
    }
    return out + "'";
}

std::string CrontabRefusal(const NamedValues& values) {
    for (const auto& [what, value] : values) {
        if (value.find('\n') != std::string::npos)
            return core::TranslateFormat(
                "{} содержит перевод строки, а строка crontab не может его содержать", what);
        if (value.find('\r') != std::string::npos)
            return core::TranslateFormat(
                "{} содержит возврат каретки, а строка crontab не может его содержать", what);
    }
    return {};
}

CronLine TaskLine(const core::Settings& s, int leadMinutes, std::string_view command,
                  const std::filesystem::path& programFolder) {
    CronLine result;
    const std::string escaped = CronText(command, &result.refused);
    if (!result.refused.empty()) return result;
    const std::string tag = TaskTag(programFolder);
    if (escaped.size() + tag.size() > kCronCommandMax) {
        result.refused = core::TranslateFormat(
            "команда задания длиннее {} байт, и cron обрезал бы её", kCronCommandMax);
        return result;
    }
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
    result.line = std::to_string(start % 60) + " " + std::to_string(start / 60) + " " + dayOfMonth +
                  " * " + dayOfWeek + " " + escaped + tag;
    return result;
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

int Crontab::setTaskLine(const std::filesystem::path& programFolder,
                         const std::optional<std::string>& line,
                         std::optional<std::string>* replaced) const {
    std::string current;
    if (const int rc = read(current); rc != 0) return rc;
    const std::string wanted = WithTaskLine(current, programFolder, line);
    if (wanted == current) return 0;
    if (const int rc = write(wanted); rc != 0) return rc;
    if (replaced) *replaced = std::move(current);
    return 0;
}

std::string SchedulerFailureText(SchedulerStep step, const SchedulerOutcome& outcome) {
    std::string text;
    switch (step) {
        case SchedulerStep::kRead:
            text = core::Translate("Невозможно прочитать задания планировщика");
            break;
        case SchedulerStep::kDelete:
            text = core::Translate("Невозможно удалить задание из планировщика");
            break;
        case SchedulerStep::kAdd:
            text = core::Translate("Невозможно добавить задание в планировщик");
            break;
        case SchedulerStep::kRestore:
            text = core::Translate("Невозможно вернуть прежнее задание планировщика");
            break;
    }
    if (!outcome.refused.empty()) return text + ": " + outcome.refused;
    // RunCommand's code for a program that is not on PATH.
    if (outcome.code == 127)
        return text + core::Translate(
                          ": в системе нет команды crontab (её устанавливает пакет cron). Код "
                          "ошибки: 127");
    return text + core::TranslateFormat(" (команда crontab). Код ошибки: {}", outcome.code);
}

}  // namespace tv::platform
