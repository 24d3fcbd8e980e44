/*
 * Decides which update server is asked and where its description lies. UpdateServer takes the
 * environment variable first, then the raw setting, then kDefaultUpdateServer, and checks either
 * of the first two with NormalizeServer. NormalizeServer accepts only a lower-case http or https
 * scheme, a host of letters, digits, dots and hyphens, and an optional port of up to five digits.
 * A refused address gives an empty server with a translated message naming its source, and
 * DescriptionUrl appends the fixed path to an accepted server.
 */
#include "update/server.h"

#include <cctype>

#include "core/translation.h"
#include "update/description.h"

namespace tv::update {

std::optional<std::string> NormalizeServer(std::string_view address, std::string* why) {
    auto refuse = [&](const char* reason) -> std::optional<std::string> {
        if (why) *why = core::Translate(reason);
        return std::nullopt;
    };
    std::string_view rest;
    if (address.rfind("https://", 0) == 0)
        rest = address.substr(8);
    else if (address.rfind("http://", 0) == 0)
        rest = address.substr(7);
    else
        return refuse(core::TranslateLater("адрес должен начинаться с http:// или https://"));
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.find_first_of("/?#") != std::string_view::npos)
        return refuse(core::TranslateLater(
            "адрес сервера не может содержать путь: путь к описанию обновлений на "
            "сервере постоянный"));
    if (rest.find('@') != std::string_view::npos)
        return refuse(core::TranslateLater("адрес сервера не может содержать имя пользователя"));
    // The last ':' splits off the port, so an IPv6 literal such as "[::1]" fails the
    // host-character test.
    const size_t colon = rest.rfind(':');
    const std::string_view host = rest.substr(0, std::min(colon, rest.size()));
    if (host.empty()) return refuse(core::TranslateLater("в адресе нет имени сервера"));
    for (const char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return refuse(core::TranslateLater("имя сервера содержит недопустимые знаки"));
    if (colon != std::string_view::npos) {
        const std::string_view port = rest.substr(colon + 1);
        bool digits = !port.empty() && port.size() <= 5;
        for (const char c : port) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (!digits) return refuse(core::TranslateLater("неверный номер порта"));
    }
    // The address is non-empty here, since it began with a scheme. The original text is returned
    // minus its trailing '/'.
    return std::string(address.substr(0, address.size() - (address.back() == '/' ? 1 : 0)));
}

ServerChoice UpdateServer(const core::SettingsFile& settings, const char* variable) {
    auto choose = [](std::string_view address, const std::string& source) {
        std::string why;
        if (auto s = NormalizeServer(address, &why)) return ServerChoice{*s, {}};
        return ServerChoice{{},
                            core::TranslateFormat("Адрес сервера обновлений {} отклонён ({}): {}.",
                                                  source, PrintableText(address), why)};
    };
    // An empty variable counts as unset and falls through to the setting.
    if (variable && *variable)
        return choose(variable,
                      core::TranslateFormat("из переменной окружения {}", kUpdateServerVariable));
    if (const auto set = settings.readRaw(kUpdateServerKey.section, kUpdateServerKey.key);
        set && !set->empty())
        return choose(*set, core::TranslateFormat("из параметра {} раздела {} файла {}",
                                                  kUpdateServerKey.key, kUpdateServerKey.section,
                                                  settings.path().filename().string()));
    // The default is returned without passing through NormalizeServer.
    return {kDefaultUpdateServer, {}};
}

std::string DescriptionUrl(const std::string& server) {
    // The server carries no trailing '/' and the path begins with one, so they join with a single
    // slash.
    return server + kDescriptionPath;
}

}  // namespace tv::update
