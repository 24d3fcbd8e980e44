#pragma once
// Where the update description is fetched from: the server's address is a setting of Config.ini
// with our own server as its default, and TANKVIEW_UPDATE_URL names another (a test's loopback
// server). The path on the server is fixed.
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace tv::update {

// Our update server: the one place that names it.
inline constexpr const char* kDefaultUpdateServer = "https://update.tankview.example";
inline constexpr core::TextKey kUpdateServerKey{"Options", "UpdateServer", kDefaultUpdateServer};
inline constexpr const char* kUpdateServerVariable = "TANKVIEW_UPDATE_URL";
inline constexpr const char* kDescriptionPath = "/wp-content/products/44/TankviewUpdate.ini";
inline constexpr const char* kDescriptionFileName = "TankviewUpdate.ini";

// "scheme://host[:port]" with the scheme http or https, a trailing "/" dropped; nullopt for
// anything else (a path, user information, another scheme), with the reason in `why`.
std::optional<std::string> NormalizeServer(std::string_view address, std::string* why = nullptr);

// The server to ask, or why none is asked.
struct ServerChoice {
    std::string server;   // empty when refused
    std::string refusal;  // the message naming the address refused and why
};
// The variable's server when it is set, else the setting's when set, else ours. A variable or
// setting that names no server is refused with its message: quietly asking another server
// instead would hide the mistake.
ServerChoice UpdateServer(const core::SettingsFile& settings, const char* variable);

// The update description's address on a server.
std::string DescriptionUrl(const std::string& server);

}  // namespace tv::update
