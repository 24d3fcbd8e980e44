/*
 * Guards administrator commands with a password and remembers a success for the rest of the
 * object's life. requestUnlock asks the store whether the factory password is still set: if so,
 * the user chooses a new password (asked twice, checked, then saved); otherwise the answer is
 * hashed and compared in the main database. Failures are shown through the prompt, and only a
 * success unlocks.
 */
#include "window/admin_access.h"

#include "core/digest.h"
#include "core/translation.h"
#include "store/main_db.h"

namespace tv::window {
namespace {

using core::PromptIcon;

constexpr const char* kError = core::TranslateLater("Ошибка");

}  // namespace

bool AdminAccess::requestUnlock(AdminAction action, PasswordInput& input) {
    // Once unlocked, no further prompt is shown for any action.
    if (unlocked_) return true;
    // Only a result of exactly 1 leads to choosing a password; any other value goes to the normal
    // check.
    const bool unlocked = store::FactoryPasswordInPlace(mainDatabase_) == 1
                              ? choosePassword(input)
                              : checkPassword(action, input);
    unlocked_ = unlocked;
    return unlocked;
}

bool AdminAccess::choosePassword(PasswordInput& input) {
    const auto first = input.askPassword(core::Translate("Пароль администратора"),
                                         core::Translate("Задайте пароль администратора"));
    // Cancelling or an empty first entry ends the attempt without a message.
    if (!first || first->empty()) return false;
    const auto again = input.askPassword(core::Translate("Пароль администратора"),
                                         core::Translate("Повторите пароль"));
    if (!again) return false;
    // The two entries are compared and judged by the store; a non-empty fault text is shown as a
    // warning and nothing is saved.
    if (const std::string fault = store::NewPasswordFault(*first, *again); !fault.empty()) {
        prompt_.message(PromptIcon::kWarning, core::Translate("Внимание"), fault);
        return false;
    }
    const store::PasswordChangeResult rc =
        store::ChangeAdminPassword(mainDatabase_, *first, true);
    if (rc != store::PasswordChangeResult::kOk) {
        // A database failure shows code 101; any other failed change shows code 21.
        prompt_.message(
            PromptIcon::kError, core::Translate(kError),
            rc == store::PasswordChangeResult::kDatabaseFailed
                ? core::Translate("Ошибка SQL. Пароль не изменен. Код ошибки: 101")
                : core::Translate(
                      "Ошибка при изменении пароля. Пароль не изменен. Код ошибки: 21"));
        return false;
    }
    return true;
}

bool AdminAccess::checkPassword(AdminAction action, PasswordInput& input) {
    const auto answer =
        input.askPassword(core::Translate("Ввод пароля"), core::Translate("Введите пароль"));
    if (!answer || answer->empty()) return false;
    // Settings report codes 23 and 24, and every other action reports 25 and 26, so the message
    // tells which command asked.
    const bool settings = action == AdminAction::kSettings;
    const std::string digest = core::PasswordDigest(*answer);
    // A digest of any length other than 32 is treated as a failed computation, and the database is
    // not queried.
    if (digest.size() != 32) {
        prompt_.message(PromptIcon::kError, core::Translate(kError),
                        core::TranslateFormat("Ошибка при проверке пароля.\nКод ошибки: {}",
                                              settings ? 23 : 25));
        return false;
    }
    // A negative result is a database error, 0 is a wrong password, and a positive value is a
    // match.
    const int match = store::CheckAdminPassword(mainDatabase_, digest);
    if (match < 0) {
        prompt_.message(PromptIcon::kError, core::Translate(kError),
                        core::TranslateFormat("Ошибка при проверке пароля.\nКод ошибки: {}",
                                              settings ? 24 : 26));
        return false;
    }
    if (match == 0) {
        prompt_.message(PromptIcon::kInformation, core::Translate(kError),
                        core::Translate("Неверный пароль"));
        return false;
    }
    return true;
}

}  // namespace tv::window
