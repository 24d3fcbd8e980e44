// Replacing a file: what the user set on the old one is kept, a failure changes
// nothing and says which file and why.
#include "core/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/small_filesystem.h"
#include "support/temp_dir.h"

namespace tv::core {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names in a folder, hidden ones too: a temporary file left behind shows here.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileReplacement, AReplacedFileKeepsItsModeAndALinkStaysALink) {
    test::TempDir dir;
    // Mode kept.
    const fs::path shared = dir / "shared.pdf";
    test::WriteFileBytes(shared, "old");
    ASSERT_EQ(::chmod(shared.c_str(), 0640), 0);
    EXPECT_TRUE(FileReplacement(shared).write("new"));
    EXPECT_EQ(test::ReadFileBytes(shared), "new");
    EXPECT_EQ(ModeOf(shared), 0640u);

    // A link is written through: the file it names gets the bytes (and keeps its mode), the
    // link stays; so does a link to a link, and a relative one into another folder.
    fs::create_directory(dir / "elsewhere");
    const fs::path real = dir / "elsewhere" / "real.pdf";
    test::WriteFileBytes(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
    fs::create_symlink("elsewhere/real.pdf", dir / "link.pdf");
    fs::create_symlink("link.pdf", dir / "link2.pdf");
    for (const char* name : {"link.pdf", "link2.pdf"}) {
        SCOPED_TRACE(name);
        FileReplacement file(dir / name);
        EXPECT_EQ(file.target(), dir / "elsewhere" / "real.pdf");
        EXPECT_TRUE(file.write(name));
        EXPECT_TRUE(fs::is_symlink(dir / name));
        EXPECT_EQ(test::ReadFileBytes(real), name);
        EXPECT_EQ(ModeOf(real), 0604u);
    }
    // A dangling link: the file it names is created, as a write through it would.
    fs::create_symlink("elsewhere/new.pdf", dir / "dangling.pdf");
    EXPECT_TRUE(FileReplacement(dir / "dangling.pdf").write("x"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.pdf"));
    EXPECT_EQ(test::ReadFileBytes(dir / "elsewhere" / "new.pdf"), "x");
    // No temporary file anywhere.
    EXPECT_EQ(Names(dir / "elsewhere"), (std::vector<std::string>{"new.pdf", "real.pdf"}));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dangling.pdf", "elsewhere", "link.pdf",
                                                           "link2.pdf", "shared.pdf"}));
}

// A file of the program's own folders: a link in its place gives way to the new file, and the file
// it named, outside the folder, is not touched; a dangling link creates nothing where it points.
TEST(FileReplacement, InTheProgramsOwnFoldersALinkIsReplacedNotFollowed) {
    test::TempDir dir;
    fs::create_directories(dir / "home" / "Tmp");
    const fs::path outside = dir / "outside.ini";
    test::WriteFileBytes(outside, "theirs");
    fs::create_symlink(outside, dir / "home" / "Tmp" / "link.ini");
    fs::create_symlink("../../nowhere.ini", dir / "home" / "Tmp" / "dangling.ini");
    for (const char* name : {"link.ini", "dangling.ini"}) {
        SCOPED_TRACE(name);
        const fs::path own = dir / "home" / "Tmp" / name;
        FileReplacement file(own, LinkAtTarget::kReplaced);
        EXPECT_EQ(file.target(), own);
        EXPECT_TRUE(file.write("ours"));
        EXPECT_FALSE(fs::is_symlink(own));
        EXPECT_EQ(test::ReadFileBytes(own), "ours");
    }
    EXPECT_EQ(test::ReadFileBytes(outside), "theirs");
    EXPECT_FALSE(fs::exists(dir / "nowhere.ini"));
    EXPECT_EQ(Names(dir / "home" / "Tmp"), (std::vector<std::string>{"dangling.ini", "link.ini"}));
}

TEST(FileReplacement, TargetsThatMayNotBeReplacedAreRefusedAndKept) {
    test::TempDir dir;
    const fs::path readOnly = dir / "read-only.xlsx";
    test::WriteFileBytes(readOnly, "mine");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const fs::path folder = dir / "folder.xlsx";
    fs::create_directory(folder);
    const fs::path pipe = dir / "pipe.xlsx";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const fs::path linkToReadOnly = dir / "link.xlsx";
    fs::create_symlink("read-only.xlsx", linkToReadOnly);
    fs::create_symlink("loop.xlsx", dir / "loop.xlsx");

    struct Case {
        fs::path target;
        int error;
        const char* reason;
    } cases[] = {
        {readOnly, kReadOnlyTarget, "файл только для чтения"},
        {linkToReadOnly, kReadOnlyTarget, "файл только для чтения"},
        {folder, EISDIR, "это папка"},
        {pipe, kNotARegularFile, "это не обычный файл"},
        {dir / "loop.xlsx", ELOOP, "слишком много символических ссылок"},
        {dir / "нет" / "a.xlsx", ENOENT, "нет такой папки или файла"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        FileReplacement file(c.target);
        EXPECT_FALSE(file.write("new"));
        EXPECT_EQ(file.error().error, c.error);
        // The file the user named, and why, in the user's words.
        EXPECT_EQ(FileErrorText(file.error()), "Файл «" + c.target.string() + "»: " + c.reason);
    }
    EXPECT_EQ(test::ReadFileBytes(readOnly), "mine");
    EXPECT_EQ(ModeOf(readOnly), 0444u);
    EXPECT_TRUE(fs::is_symlink(linkToReadOnly));
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder.xlsx", "link.xlsx", "loop.xlsx",
                                                           "pipe.xlsx", "read-only.xlsx"}));

    // Nothing to write is not a file.
    FileReplacement empty(dir / "empty.xlsx");
    EXPECT_FALSE(empty.write(""));
    EXPECT_EQ(empty.error().error, kNothingWritten);
    EXPECT_FALSE(fs::exists(dir / "empty.xlsx"));
}

// No output the user names takes the place of the program's data, however the name reaches
// there: directly, relatively, through a link at the file or a link among the folders above it.
TEST(FileReplacement, NoNameOfTheUsersReplacesAFileOfTheProgramsData) {
    test::TempDir dir;
    const fs::path data = dir / "home" / "Data";
    fs::create_directories(data / "Sensors");
    test::WriteFileBytes(data / "Base.db", "main database");
    test::WriteFileBytes(data / "Sensors" / "FS000042.db", "sensor file");
    fs::create_symlink(data / "Base.db", dir / "report.xlsx");
    fs::create_directory_symlink(data, dir / "shortcut");
    SetProtectedDataFolder(data);
    const fs::path cwd = fs::current_path();
    fs::current_path(dir / "home");
    const fs::path targets[] = {
        data / "Base.db",
        "Data/Base.db",
        "./Data/Sensors/../Base.db",
        data / "Sensors" / "FS000042.db",
        dir / "report.xlsx",
        dir / "shortcut" / "Sensors" / "FS000042.db",
        data / "Sensors" / "FS000043.db",  // a new file would be taken for a sensor's
    };
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        FileReplacement file(target);
        EXPECT_FALSE(file.write("PK\x03\x04 a workbook"));
        EXPECT_EQ(file.error().error, kProgramDataFile);
        EXPECT_EQ(FileErrorText(file.error()), "Файл «" + target.string() +
                                                   "»: это файл данных программы, его нельзя "
                                                   "перезаписать");
    }
    // The program's own record in its data folder, and any file outside it, are written.
    FileReplacement own(data / "AnnouncedDrains.txt", LinkAtTarget::kReplaced,
                        TargetOwner::kProgram);
    EXPECT_TRUE(own.write("drains"));
    FileReplacement beside(dir / "home" / "Base.db.xlsx");
    EXPECT_TRUE(beside.write("workbook"));
    fs::current_path(cwd);
    SetProtectedDataFolder({});

    EXPECT_EQ(test::ReadFileBytes(data / "Base.db"), "main database");
    EXPECT_EQ(test::ReadFileBytes(data / "Sensors" / "FS000042.db"), "sensor file");
    EXPECT_FALSE(fs::exists(data / "Sensors" / "FS000043.db"));
    EXPECT_EQ(Names(data / "Sensors"), std::vector<std::string>{"FS000042.db"});
}

TEST(FileReplacement, AFullDiskLeavesTheOldFileAndNoPartOfTheNewOne) {
    test::SmallFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const fs::path target = disk / "отчёт.ods";
    test::WriteFileBytes(target, "good");
    disk.fill();
    {
        FileReplacement file(target);
        EXPECT_FALSE(file.write(std::string(64 * 1024, 'n')));
        EXPECT_EQ(file.error().error, ENOSPC);
        EXPECT_EQ(FileErrorText(file.error()),
                  "Файл «" + target.string() + "»: нет места на устройстве");
    }
    EXPECT_EQ(test::ReadFileBytes(target), "good");
    EXPECT_EQ(Names(disk.path()), (std::vector<std::string>{"filler", "отчёт.ods"}));
}

}  // namespace
}  // namespace tv::core
