// The administrator's password: asked once per run, chosen while the factory one is in place.
#include "window/admin_access.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/digest.h"
#include "store/main_db.h"
#include "support/scripted_prompt.h"
#include "window/window_fixture.h"

namespace tv::window {
namespace {

// Answers are handed out in order; std::nullopt stands for a cancelled prompt, and once the queue
// is empty every call returns std::nullopt. Each call records its caption and prompt.
struct ScriptedPassword : PasswordInput {
    std::optional<std::string> askPassword(const std::string& caption,
                                           const std::string& prompt) override {
        asked.push_back(caption + "|" + prompt);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> asked;
};

// Members are built in the order they are declared, so the folder and the prompt exist before
// access is made from the folder's main database path and the prompt.
struct Admin {
    explicit Admin(std::vector<std::string> names = {"Автобус"})
        : folder(std::move(names)), access(folder.paths.mainDatabase(), prompt) {}
    test::WindowFolder folder;
    test::ScriptedPrompt prompt;
    AdminAccess access;
};

TEST(AdminAccess, AdministratorUnlocksOncePerRun) {
    Admin w;
    ASSERT_EQ(store::ChangeAdminPassword(w.folder.paths.mainDatabase(), "секрет", true), store::PasswordChangeResult::kOk);
    ScriptedPassword input;
    // The answers in order: cancelled, empty, wrong, and right.
    input.answers = {std::nullopt, std::string(), "неверно", "секрет"};
    EXPECT_FALSE(w.access.requestUnlock(AdminAction::kObjects, input));  // cancelled
    EXPECT_FALSE(w.access.requestUnlock(AdminAction::kObjects, input));  // empty
    // A cancelled or empty answer shows no message; only a wrong password gets the error.
    EXPECT_TRUE(w.prompt.lines().empty());
    EXPECT_FALSE(w.access.requestUnlock(AdminAction::kObjects, input));
    EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{"Ошибка|Неверный пароль"}));
    EXPECT_EQ(w.prompt.shown.back().icon, core::PromptIcon::kInformation);
    EXPECT_TRUE(w.access.requestUnlock(AdminAction::kObjects, input));
    // Once unlocked, another action asks nothing more, so there are still only four questions.
    EXPECT_TRUE(w.access.requestUnlock(AdminAction::kSettings, input));
    EXPECT_EQ(input.asked.size(), 4u);
    EXPECT_EQ(input.asked[0], "Ввод пароля|Введите пароль");
}

TEST(AdminAccess, TheFirstPromptChoosesTheAdministratorPassword) {
    Admin w;
    const auto db = w.folder.paths.mainDatabase();
    ScriptedPassword input;
    // Cancelled, then two different texts: the factory digest stays.
    input.answers = {std::nullopt, std::string("один"), std::string("два")};
    EXPECT_FALSE(w.access.requestUnlock(AdminAction::kObjects, input));
    EXPECT_FALSE(w.access.requestUnlock(AdminAction::kObjects, input));
    EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{"Внимание|Пароли не совпадают"}));
    EXPECT_EQ(store::FactoryPasswordInPlace(db), 1);
    EXPECT_FALSE(w.access.unlocked());
    // Two matching entries replace the factory password and unlock access in the same call.
    input.answers = {std::string("секрет"), std::string("секрет")};
    EXPECT_TRUE(w.access.requestUnlock(AdminAction::kObjects, input));
    EXPECT_EQ(input.asked.back(), "Пароль администратора|Повторите пароль");
    EXPECT_EQ(store::FactoryPasswordInPlace(db), 0);
    EXPECT_EQ(store::CheckAdminPassword(db, core::PasswordDigest("секрет")), 1);
    EXPECT_TRUE(w.access.unlocked());
}

TEST(AdminAccess, APasswordThatCannotBeCheckedNamesItsAction) {
    for (const auto& [action, text] :
         {std::pair{AdminAction::kObjects, "Ошибка|Ошибка при проверке пароля.\nКод ошибки: 26"},
          std::pair{AdminAction::kSettings,
                    "Ошибка|Ошибка при проверке пароля.\nКод ошибки: 24"}}) {
        Admin w(std::vector<std::string>{});
        // With the main database gone, the password cannot be checked, and the error code in the
        // message depends on the action.
        std::filesystem::remove(w.folder.paths.mainDatabase());
        ScriptedPassword input;
        input.answers = {"секрет"};
        EXPECT_FALSE(w.access.requestUnlock(action, input));
        EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{text}));
        EXPECT_FALSE(w.access.unlocked());
    }
}

}  // namespace
}  // namespace tv::window
