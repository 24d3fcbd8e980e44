#include "update/server.h"

#include <cctype>

namespace tv::update {

std::optional<std::string> NormalizeServer(std::string_view address) {
    std::string_view rest;
    if (address.rfind("https://", 0) == 0)
        rest = address.substr(8);
    else if (address.rfind("http://", 0) == 0)
        rest = address.substr(7);
    else
        return std::nullopt;
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.empty()) return std::nullopt;
    const size_t colon = rest.rfind(':');
    const std::string_view host = rest.substr(0, std::min(colon, rest.size()));
    if (host.empty()) return std::nullopt;
    for (const char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return std::nullopt;
    if (colon != std::string_view::npos) {
        const std::string_view port = rest.substr(colon + 1);
        if (port.empty() || port.size() > 5) return std::nullopt;
        for (const char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return std::string(address.substr(0, address.size() - (address.back() == '/' ? 1 : 0)));
}

std::string UpdateServer(const core::SettingsFile& settings, const char* variable) {
    if (variable && *variable)
        if (auto s = NormalizeServer(variable)) return *s;
    if (auto s = NormalizeServer(settings.read(kUpdateServerKey))) return *s;
    return kDefaultUpdateServer;
}

std::string DescriptionUrl(const std::string& server) {
    return server + kDescriptionPath;
}

}  // namespace tv::update
