/*
 * Tests RadioLink against a scripted device on a pty. Each test starts a PtyPeer whose script
 * turns a request into reply pieces, opens the link on the peer's path, and checks what
 * readReaderInfo or exchange returns. The reply cases cover sequence matching, status bytes,
 * checksums, noise before a frame and split delivery. The other link tests cover the wrapping
 * sequence counter, stop requests, an unplugged reader and purged input. The SerialPorts tests
 * point TANKVIEW_PORTS at a colon-separated list and check what ListSerialPorts, ProbeSerialPort
 * and SurveySerialPorts report; when the test runs as root, AsOrdinaryUser runs the probes as an
 * unprivileged user.
 */
#include "radio/link.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>

#include "pty_peer.h"
#include "radio/serial_port.h"
#include "support/temp_dir.h"

namespace tv::radio {
namespace {

using test::Bytes;
using test::FrameBytes;
using test::PtyPeer;
using test::Reply;

TEST(RadioLink, ReadsTheReaderIdentity) {
    PtyPeer peer([](const Bytes& req) {
        // An identity request carries no payload: start byte, length, sequence, command and
        // checksum make five bytes, with the sequence at index 2 and the command at index 3.
        EXPECT_EQ(req.size(), 5u);
        EXPECT_EQ(req[3], kCmdReaderIdentity);
        // Serial 0x00ABCDEF, kind 5, minor 7, major 1; the version text is built as major.minor,
        // which gives "1.7" below.
        return test::IdentityReply(req, 0x00ABCDEF, 5, 7, 1);
    });
    RadioLink link;
    ASSERT_TRUE(link.readReaderInfo(peer.path()));
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(link.readerSerial(), 0x00ABCDEFu);
    EXPECT_EQ(link.readerVersion(), "1.7");
}

TEST(RadioLink, AnotherDeviceKindLeavesTheIdentityAsItWas) {
    // The kind is atomic because the script runs on the peer's thread while the test changes it.
    // The first answer has kind 5 and serial 11; after the change the answer has kind 4 and serial
    // 22, and the link must keep 11.
    std::atomic<int> kind{5};
    PtyPeer peer([&](const Bytes& req) {
        return test::IdentityReply(req, kind == 5 ? 11 : 22, static_cast<uint8_t>(kind.load()));
    });
    RadioLink link;
    ASSERT_TRUE(link.readReaderInfo(peer.path()));
    kind = 4;
    EXPECT_FALSE(link.readReaderInfo(peer.path()));
    EXPECT_EQ(link.readerSerial(), 11u);
    EXPECT_EQ(link.readerVersion(), "1.7");
}

// How the receiver treats what comes back, one case per kind of reply.
TEST(RadioLink, AcceptanceOfReplies) {
    struct Case {
        const char* name;
        std::function<Reply(const Bytes&)> reply;
        bool answered;
    };
    // Every accepted answer must carry this payload; it is compared with answer.payload() after
    // the exchange.
    const Bytes ok{1, 2, 3};
    // r[2] is the request's sequence byte, so FrameBytes(r[2], …) echoes it. Status 0x81 answers,
    // 0x82 answers with a failure, and 0x80 is no answer.
    const Case cases[] = {
        {"plain answer", [&](const Bytes& r) { return Reply{{{FrameBytes(r[2], 0x81, ok)}}}; },
         true},
        {"failure status ends the wait",
         [&](const Bytes& r) { return Reply{{{FrameBytes(r[2], 0x82, ok)}}}; }, true},
        {"status 0x80 is not an answer",
         [&](const Bytes& r) { return Reply{{{FrameBytes(r[2], 0x80, ok)}}}; }, false},
        {"previous sequence number",
         [&](const Bytes& r) { return Reply{{{FrameBytes(r[2] - 1, 0x81, ok)}}}; }, false},
        {"corrupted checksum",
         [&](const Bytes& r) {
             auto b = FrameBytes(r[2], 0x81, ok);
             // Flipping bits of the trailing checksum byte leaves a well-formed frame whose
             // checksum no longer matches.
             b.back() ^= 0x55;
             return Reply{{{b}}};
         },
         false},
        {"garbage before the frame",
         [&](const Bytes& r) {
             auto b = FrameBytes(r[2], 0x81, ok);
             // CheckChunk rejects a chunk that does not begin with the start byte, but the link's
             // receiver must skip the leading zero and find the frame behind it.
             b.insert(b.begin(), 0x00);
             return Reply{{{b}}};
         },
         true},
        {"a start byte in the noise that announces a long frame",
         [&](const Bytes& r) {
             auto b = FrameBytes(r[2], 0x81, ok);
             // A start byte followed by a length of 0xF0 that the bytes after it never fill. The
             // receiver must not wait for that frame; it has to find the real one that follows.
             b.insert(b.begin(), {0x10, 0xF0, 0x00});
             return Reply{{{b}}};
         },
         true},
        {"a 0x80 frame and the answer in one chunk",
         [&](const Bytes& r) {
             auto b = FrameBytes(r[2], 0x80, {});
             const auto a = FrameBytes(r[2], 0x81, ok);
             b.insert(b.end(), a.begin(), a.end());
             return Reply{{{b}}};
         },
         true},
        {"a late answer to the request before, then this one",
         [&](const Bytes& r) {
             // r[2] - 1 is converted to uint8_t, so a request with sequence 0x00 gets a late
             // answer numbered 0xFF.
             auto b = FrameBytes(r[2] - 1, 0x81, ok);
             const auto a = FrameBytes(r[2], 0x81, ok);
             b.insert(b.end(), a.begin(), a.end());
             return Reply{{{b}}};
         },
         true},
        {"delivered in three pieces",
         [&](const Bytes& r) {
             auto b = FrameBytes(r[2], 0x81, ok);
             // The 8-byte frame (5 bytes of framing and 3 of payload) arrives in pieces of 2, 3
             // and 3 bytes, the last two after 1 ms pauses.
             return Reply{{{Bytes(b.begin(), b.begin() + 2)},
                           {Bytes(b.begin() + 2, b.begin() + 5), 1},
                           {Bytes(b.begin() + 5, b.end()), 1}}};
         },
         true},
        {"halves 40 ms apart, as a slow USB adapter hands them over",
         [&](const Bytes& r) {
             auto b = FrameBytes(r[2], 0x81, ok);
             // Two 4-byte halves, the second 40 ms later, well inside the 300 ms limit the
             // exchange below is given.
             return Reply{{{Bytes(b.begin(), b.begin() + 4)}, {Bytes(b.begin() + 4, b.end()), 40}}};
         },
         true},
    };
    for (const auto& c : cases) {
        PtyPeer peer(c.reply);
        RadioLink link;
        ASSERT_TRUE(link.openReaderPort(peer.path()));
        Frame answer;
        // Command 0x05 with the one-byte payload {9} and a 300 ms limit; answer is filled only
        // when an answer is accepted.
        EXPECT_EQ(link.exchange(0x05, Bytes{9}, 300, true, answer), c.answered) << c.name;
        if (c.answered) {
            EXPECT_EQ(Bytes(answer.payload().begin(), answer.payload().end()), ok) << c.name;
        }
    }
}

// After setSequence(0xFE), the three requests carry 0xFF, 0x00 and 0x01: each request uses the
// next value, modulo 256.
TEST(RadioLink, SequenceCounterWrapsAndIsEchoed) {
    std::mutex m;  // the device runs on its own thread
    std::vector<uint8_t> seen;
    PtyPeer peer([&](const Bytes& r) {
        std::lock_guard lock(m);
        seen.push_back(r[2]);
        return Reply{{{FrameBytes(r[2], 0x81, {})}}};
    });
    RadioLink link;
    ASSERT_TRUE(link.openReaderPort(peer.path()));
    link.setSequence(0xFE);
    Frame a;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(link.exchange(0x01, {}, 300, false, a));
    // Taken after the exchanges so that the last push_back on the peer thread is visible here.
    std::lock_guard lock(m);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0xFF, 0x00, 0x01}));
}

// The device never answers, and a second thread calls requestStop after 50 ms while exchange waits
// with a 60-second limit.
TEST(RadioLink, StopEndsAPendingWaitAtOnce) {
    PtyPeer peer([](const Bytes&) { return Reply{}; });  // never answers
    RadioLink link;
    ASSERT_TRUE(link.openReaderPort(peer.path()));
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        link.requestStop();
    });
    const auto t0 = std::chrono::steady_clock::now();
    Frame a;
    EXPECT_FALSE(link.exchange(0x01, {}, 60'000, true, a));
    // Not a timing claim: without the stop the call would take the whole minute.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    // A command that ignores the stop flag still needs a real answer: a stop is not one.
    EXPECT_FALSE(link.readReaderInfo(peer.path()));
}

// The reader is identified first, so the link is open and known when the pty goes away under it.
TEST(RadioLink, UnpluggedReaderFailsCommandsPromptly) {
    PtyPeer peer([](const Bytes& r) { return test::IdentityReply(r, 5); });
    RadioLink link;
    ASSERT_TRUE(link.readReaderInfo(peer.path()));
    peer.unplug();
    const auto t0 = std::chrono::steady_clock::now();
    Frame a;
    EXPECT_FALSE(link.exchange(0x01, {}, 60'000, true, a));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    // The hang-up must show as a lost port, not just as a missing answer.
    EXPECT_TRUE(link.portLost());
    link.closeReaderPort();
    EXPECT_FALSE(link.isOpen());
    link.closeReaderPort();  // closing a closed link only resets the state
    // The peer's pty is closed, so opening its path again fails.
    EXPECT_FALSE(link.readReaderInfo(peer.path()));
}

TEST(RadioLink, PurgedInputIsNotALostReader) {
    // Line noise keeps the receiver waking while every request purges the input, so the receiver
    // is often woken for bytes that are gone when it reads. That is no lost reader.
    PtyPeer peer([](const Bytes& r) { return Reply{{{FrameBytes(r[2], 0x81, {}), 1}}}; });
    RadioLink link;
    ASSERT_TRUE(link.openReaderPort(peer.path()));
    // Writes one zero byte every 50 µs until it is stopped, so input keeps arriving while requests
    // purge it.
    std::jthread noise([&](std::stop_token st) {
        while (!st.stop_requested()) {
            peer.writeRaw({0x00});
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    Frame a;
    // Up to 300 short exchanges with a 20 ms limit. Their results are ignored; only portLost
    // matters, and the loop stops at the first loss.
    for (int i = 0; i < 300 && !link.portLost(); ++i) link.exchange(0x01, {}, 20, false, a);
    noise.request_stop();
    noise.join();
    EXPECT_FALSE(link.portLost());
    // Once the noise has stopped, the same link must still complete an exchange.
    EXPECT_TRUE(link.exchange(0x01, {}, 500, false, a));
}

TEST(SerialPorts, ListsConfiguredPortsThatAreFree) {
    PtyPeer a([](const Bytes&) { return Reply{}; });
    PtyPeer b([](const Bytes&) { return Reply{}; });
    // The middle entry names a path that does not exist; it must not appear in the list.
    const std::string list = a.path() + ":/dev/does-not-exist:" + b.path();
    ::setenv("TANKVIEW_PORTS", list.c_str(), 1);
    auto ports = ListSerialPorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(), a.path()), ports.end());
    EXPECT_NE(std::find(ports.begin(), ports.end(), b.path()), ports.end());
    EXPECT_EQ(std::find(ports.begin(), ports.end(), "/dev/does-not-exist"), ports.end());

    RadioLink link;  // a port we hold is not listed
    ASSERT_TRUE(link.openReaderPort(a.path()));
    ports = ListSerialPorts();
    EXPECT_EQ(std::find(ports.begin(), ports.end(), a.path()), ports.end());
    EXPECT_NE(std::find(ports.begin(), ports.end(), b.path()), ports.end());
    RadioLink second;  // nor can it be opened twice
    EXPECT_FALSE(second.openReaderPort(a.path()));
    ::unsetenv("TANKVIEW_PORTS");
}

// Runs `probe` as a user without special rights and returns what it wrote. Root opens any device
// whatever its mode, so as root the probe runs in a child that has become "nobody"; nullopt when
// that cannot be done here.
std::optional<std::string> AsOrdinaryUser(const std::function<std::string()>& probe) {
    // Without root the probe runs in this process, because the device modes already apply to it.
    if (::geteuid() != 0) return probe();
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    // The result travels back through a pipe, because the child's memory is not shared with the
    // parent.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const gid_t nogroup = 65534;
        // setgroups and setgid need root rights, so they come before setuid drops them. _exit with
        // a nonzero code lets the parent return nullopt without running this process's exit
        // handlers in the child.
        if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(77);
        const std::string text = probe();
        const bool written = ::write(out[1], text.data(), text.size()) == ssize_t(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    // read returns 0 at end of file, once the child has exited and its write end is closed; the
    // parent closed its own copy just before.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that failed to change user, failed to write, or ended abnormally yields nullopt,
    // which the test below turns into a skip.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

TEST(SerialPorts, ADeviceClosedToTheUserIsDeniedNotMissing) {
    tv::test::TempDir dir;
    // The file made mode 0 must count as denied; the plain 0666 file must be unusable, like a path
    // that does not exist.
    const std::string closed = (dir / "ttyUSB0").string(), file = (dir / "plain").string();
    tv::test::WriteFileBytes(closed, "");
    tv::test::WriteFileBytes(file, "");
    ::chmod(closed.c_str(), 0);
    ::chmod(file.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0755);
    // Two ptys open to everybody, one of them held by us. Their slave ends stay open: a pty whose
    // last slave descriptor closed is hung up and answers nothing more.
    int freeMaster = -1, freeSlave = -1, heldMaster = -1, heldSlave = -1;
    char freeName[256] = {}, heldName[256] = {};
    ASSERT_EQ(::openpty(&freeMaster, &freeSlave, freeName, nullptr, nullptr), 0);
    ASSERT_EQ(::openpty(&heldMaster, &heldSlave, heldName, nullptr, nullptr), 0);
    ::chmod(freeName, 0666);
    ::chmod(heldName, 0666);
    RadioLink holder;
    // Because this link holds the pty, the probe must report it as unusable even though its mode
    // is 0666.
    ASSERT_TRUE(holder.openReaderPort(heldName));

    struct Case {
        std::string path;
        PortAccess access;
    } cases[] = {{closed, PortAccess::kDenied},
                 {freeName, PortAccess::kFree},
                 {heldName, PortAccess::kUnusable},
                 {file, PortAccess::kUnusable},
                 {(dir / "missing").string(), PortAccess::kUnusable}};
    std::string list;
    // Each path is followed by a colon, so the list ends with one.
    for (const Case& c : cases) list += c.path + ":";
    ::setenv("TANKVIEW_PORTS", list.c_str(), 1);
    const auto seen = AsOrdinaryUser([&] {
        std::string text;
        // Each probe result becomes one digit, '0' plus the PortAccess value; the survey lines
        // follow that prefix.
        for (const Case& c : cases) text += char('0' + int(ProbeSerialPort(c.path)));
        const PortSurvey survey = SurveySerialPorts();
        for (const auto& p : survey.free) text += "\nfree " + p;
        for (const auto& p : survey.denied) text += "\ndenied " + p;
        return text;
    });
    ::unsetenv("TANKVIEW_PORTS");
    // Cleanup comes before the possible skip, so the environment, the held port and the pty
    // descriptors never outlive the test.
    holder.closeReaderPort();
    for (int fd : {freeMaster, freeSlave, heldMaster, heldSlave}) ::close(fd);
    if (!seen) GTEST_SKIP() << "running as root without the right to become another user";

    std::string expected;
    for (const Case& c : cases) expected += char('0' + int(c.access));
    // Only the digit prefix is compared; the survey lines after it are checked with find.
    EXPECT_EQ(seen->substr(0, expected.size()), expected) << "0 free, 1 denied, 2 unusable";
    // The configured ports as the search sees them (the machine's own may come first).
    EXPECT_NE(seen->find("\nfree " + std::string(freeName)), std::string::npos) << *seen;
    EXPECT_NE(seen->find("\ndenied " + closed), std::string::npos) << *seen;
    // The held pty and the plain file must be listed neither as free nor as denied.
    EXPECT_EQ(seen->find(heldName), std::string::npos) << *seen;
    EXPECT_EQ(seen->find(file), std::string::npos) << *seen;
}

}  // namespace
}  // namespace tv::radio
