#pragma once
// The administrator's password in front of the object, settings, import and backup commands:
// asked once per run, or chosen at the first prompt while the factory password is in place.
#include <filesystem>
#include <optional>
#include <string>

#include "core/prompt.h"
#include "store/paths.h"

namespace tv::window {

// The administrator password input box: nullopt when cancelled.
class PasswordInput {
  public:
    virtual ~PasswordInput() = default;
    virtual std::optional<std::string> askPassword(const std::string& caption,
                                                   const std::string& prompt) = 0;
};

// Which action asks for the administrator: the settings have error codes of their own.
enum class AdminAction { kObjects, kSettings };

class AdminAccess {
  public:
    AdminAccess(std::filesystem::path mainDatabase, core::Prompt& prompt)
        : mainDatabase_(std::move(mainDatabase)), prompt_(prompt) {}

    bool unlocked() const { return unlocked_; }
    // True once the password was given (or chosen); messages say why not.
    bool requestUnlock(AdminAction action, PasswordInput& input);

  private:
    // Nobody knows the factory password: the user chooses the administrator's instead.
    bool choosePassword(PasswordInput& input);
    bool checkPassword(AdminAction action, PasswordInput& input);

    std::filesystem::path mainDatabase_;
    core::Prompt& prompt_;
    bool unlocked_ = false;
};

}  // namespace tv::window
