// The reader window against the simulated reader: the reader's identity, a firmware file
// examined when chosen, and the transfer after which the reader answers with the new version.
#include "window/reader_window_model.h"

#include <gtest/gtest.h>

#include "sim/firmware.h"
#include "support/in_english.h"
#include "support/scripted_prompt.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"

namespace tv::window {
namespace {

// Each test starts a simulated reader and reads the reader's identity through the radio link once,
// before any model is built on that link.
class ReaderWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.error();
        ASSERT_TRUE(link_.readReaderInfo(sim_.path()));
    }
    // Writes the bytes as a file in the temporary folder and returns its full path, ready for
    // chooseFile.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        test::WriteFileBytes(dir_ / name, std::string(bytes.begin(), bytes.end()));
        return (dir_ / name).string();
    }
    test::SimPort sim_{sim::Fleet{}, 45000.0};
    radio::RadioLink link_;
    test::TempDir dir_;
    test::ScriptedPrompt prompt_;
};

TEST_F(ReaderWindow, FirmwareFileLoadsAndTheNewVersionIsShown) {
    // The serial and version shown match the simulated reader's own, taken from the identity read
    // in SetUp.
    ReaderWindowModel m(link_, nullptr, sim_.path(), prompt_);
    EXPECT_EQ(m.serialText(), std::to_string(sim_.reader().serial()));
    EXPECT_EQ(m.versionText(), sim_.reader().version());
    EXPECT_FALSE(m.updateEnabled());  // nothing to send before a file is chosen
    // A well-formed firmware file with version 7.3 enables the update and names its version.
    ASSERT_TRUE(m.chooseFile(write("new.bin", sim::BuildFirmwareFile(7, 3, 9000, 11))));
    EXPECT_TRUE(m.updateEnabled());
    EXPECT_EQ(m.fileVersionText(), "Версия файла прошивки: 7.3");
    std::vector<int> progress;
    // pressUpdate hands each progress percentage to the callback and returns whether the reader
    // took the file.
    EXPECT_TRUE(m.pressUpdate([&](int p) { progress.push_back(p); }));
    // After the transfer the model shows the version the reader now answers with.
    EXPECT_EQ(m.versionText(), "7.3");
    EXPECT_EQ(progress.back(), 100);  // full beside the success, not back at 0 %
    EXPECT_EQ(prompt_.lines(),
              (std::vector<std::string>{"Сообщение|Обновление прошивки выполнено успешно"}));
}

// The label of the file's version is English from the window's first showing, before any file.
TEST_F(ReaderWindow, InEnglishTheFileVersionIsLabelledBeforeAndAfterAFileIsChosen) {
    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    ReaderWindowModel m(link_, nullptr, sim_.path(), prompt_);
    EXPECT_EQ(m.fileVersionText(), "Firmware file version:");
    ASSERT_TRUE(m.chooseFile(write("new.bin", sim::BuildFirmwareFile(7, 3, 9000, 11))));
    EXPECT_EQ(m.fileVersionText(), "Firmware file version: 7.3");
    // A file that cannot be read takes the version off, leaving the bare label.
    EXPECT_FALSE(m.chooseFile((dir_ / "missing.bin").string()));
    EXPECT_EQ(m.fileVersionText(), "Firmware file version:");
}

TEST_F(ReaderWindow, AReaderThatKeepsItsVersionRefusedTheFile) {
    // This reader is built here with refuseFirmware set, because the fixture's reader accepts
    // files.
    sim::Fleet refusing;
    refusing.device.refuseFirmware = true;
    test::SimPort sim(refusing, 45000.0);
    ASSERT_TRUE(sim.ready()) << sim.error();
    radio::RadioLink link;
    ASSERT_TRUE(link.readReaderInfo(sim.path()));
    ReaderWindowModel m(link, nullptr, sim.path(), prompt_);
    const std::string before = m.versionText();
    ASSERT_TRUE(m.chooseFile(write("new.bin", sim::BuildFirmwareFile(7, 3, 9000, 11))));
    std::vector<int> progress;
    EXPECT_FALSE(m.pressUpdate([&](int p) { progress.push_back(p); }));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0);  // nothing taken: the bar is emptied
    // The old version stays shown and is quoted in the error message.
    EXPECT_EQ(m.versionText(), before);
    EXPECT_EQ(prompt_.lines(),
              (std::vector<std::string>{"Ошибка|Ошибка обновления прошивки: радиосчитыватель не "
                                        "принял файл прошивки, его версия осталась " +
                                        before}));
}

TEST_F(ReaderWindow, FileErrorsStopBeforeAnythingIsSent) {
    ReaderWindowModel m(link_, nullptr, sim_.path(), prompt_);
    // A correct file cut down to its first 4000 bytes must be refused as damaged.
    auto cut = sim::BuildFirmwareFile(7, 3, 9000, 11);
    cut.resize(4000);
    // Built with a fifth argument, this file is refused as not for this device.
    EXPECT_FALSE(m.chooseFile(write("other.bin", sim::BuildFirmwareFile(7, 3, 900, 11, 4))));
    EXPECT_FALSE(m.chooseFile(write("cut.bin", cut)));
    // pressUpdate examines the file again, reports the same damage and sends nothing.
    EXPECT_FALSE(m.pressUpdate({}));
    // A path set directly, without chooseFile, is first opened when the update is pressed, and a
    // missing file fails there.
    m.setFilePath((dir_ / "missing.bin").string());
    EXPECT_FALSE(m.pressUpdate({}));
    EXPECT_EQ(prompt_.lines(),
              (std::vector<std::string>{
                  "Ошибка|Файл прошивки не для этого устройства", "Ошибка|Файл прошивки поврежден",
                  "Ошибка|Файл прошивки поврежден", "Ошибка|Ошибка открытия файла прошивки"}));
    EXPECT_EQ(m.versionText(), sim_.reader().version());
    EXPECT_EQ(sim_.server().stats().requests, 1u);  // the identity request of SetUp only
}

}  // namespace
}  // namespace tv::window
